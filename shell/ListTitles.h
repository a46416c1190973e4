#pragma once
// The name a list's document goes by: what the "save as" of the window after the PDF proposes.
#include <string>
#include <string_view>

// The list's name, a blank and today's date as the user reads dates ("Schlüssel 14.12.2026").
std::string DatedListTitle(std::string_view name);
