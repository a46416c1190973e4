#pragma once
// Lists held as one text with ";" between the items, and splitting a text at a separator character.
#include "foundation/StringList.h"

#include <string>
#include <string_view>

// True when ";" + item + ";" occurs in ";" + list + ";" (exact, case-sensitive).
bool isInSemicolonList(std::string_view item, std::string_view list);
// Appends the first item of text (leading ";" dropped, cut before the next ";"); nothing when it is empty.
void appendToSemicolonList(std::string& list, std::string_view text);
// Appends a non-empty item the list does not hold yet; true when appended.
bool addToSemicolonListOnce(std::string& list, std::string_view item);
// Removes every occurrence of the item (";" inside the item dropped first); no ";" is left at either end.
void removeFromSemicolonList(std::string& list, std::string_view item);

// item := rest up to the first ";", rest := what follows; without ";" the item takes all. Loop while rest is
// not empty.
void nextSemicolonItem(std::string& item, std::string& rest);
// The same with any separator.
void cutAtChar(std::string& head, std::string& rest, char ch);
void cutAtDot(std::string& head, std::string& rest);
void cutAtCharW(std::u16string& head, std::u16string& rest, char16_t ch);
// Item n (from 0) of the text split at ch; empty when there are fewer items.
std::string getNthItem(int n, char ch, std::string_view text);

// Fills the list inside one update bracket; empty items between two ";" become empty lines, a trailing ";" adds
// nothing.
void semicolonListToStrings(std::string_view list, TStringList& strings);
// The lines joined with ";".
std::string stringsToSemicolonList(const TStringList& strings);
