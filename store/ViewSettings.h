#pragma once
// Small settings that some views share: the set of item kinds that some views show, and the form-template files
// of documents.
#include <array>
#include <cstdint>
#include <string>

constexpr std::size_t kSomeViewsMax = 7;
// Item kinds, one byte each, at most 7.
extern std::string SomeViewsSet;
// value -1 only asks, 1 adds the kind, 0 removes it; a change is stored at once as the client setting
// "SomeViews". Answers whether the kind is in the set afterwards.
bool SetSomeView(int kind, int value);
// Adds an absent kind, removes a present one; answers the new membership.
bool ToggleSomeView(int kind);

// Form templates of documents, slots 0 to 5.
extern std::array<std::string, 6> FormTemplateFiles;
// Fills each empty slot 1..5 from the settings FormTemplate1..5 of the scope, made absolute against the folder of
// the program settings file; only when that file has an absolute name.
void LoadFormTemplateNames(int scope);
// The template for a handover action and record kind; empty when the slot is empty or the file does not exist.
std::string FormTemplateFile(int action, int kind);

class TMiniDB;
// The item kind whose page shows first after login: the setting "stic" (the logged-in user's, else the database's);
// 4 (keys) without an open database or when the value is missing, 0 or no number.
std::int32_t getDbSettingStic(TMiniDB* db);
