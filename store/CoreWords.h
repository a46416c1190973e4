#pragma once
// The small word tables that handovers, stock, lists and history show, filled in the UI language by
// InitCoreWords: handover action names, key-type abbreviations, the locking-system names, endpoint words, and the
// client's own words for persons and departments.
#include "foundation/LngStrRec.h"

#include <array>
#include <cstdint>
#include <string>

// Index 0 "-"; 1..12 handover actions (1 order .. 7 not damaged); 15..23 key-type abbreviations 1..9;
// 25..524 locking-system names 1..500.
constexpr int kCoreWordCount = 525;
constexpr int kKeyTypeWordBase = 14;   // abbreviation of key type t is CoreWords[kKeyTypeWordBase + t]
constexpr int kKeySystemWordBase = 24; // name of locking system n is CoreWords[kKeySystemWordBase + n]
constexpr int kKeySystemSlots = 500;
extern std::array<std::string, kCoreWordCount> CoreWords;

extern std::string ShowAllWord;
extern std::string ShowAllWordUpper;
extern std::string OfWord;
extern TLngStrRec PersonTerm;
extern TLngStrRec DepartmentTerm;
// Indexed by the endpoint status of a handover (0 unknown .. 7 key ring).
extern std::array<std::string, 8> EndpointWords;

// The raw settings "PersonsTerm" and "PersonsDeptTerm" (German), handed over by the shell before InitCoreWords.
extern std::string PersonsTermSetting;
extern std::string PersonsDeptTermSetting;

// Fills the globals above; run again after the UI language or the person and department settings change.
void InitCoreWords();

// The state word of a numbered key piece (1 "geliefert" .. 6 "wiedergefunden"); empty for other states.
std::string KeyStateWord(int state);
// The handover action that leads to a holding at this endpoint: holder and key ring 2 (issue), lost 5, retired 4.
int ActionOfCopyState(int endpointStatus);
