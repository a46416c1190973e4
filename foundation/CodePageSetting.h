#pragma once
// The ANSI code page as a program setting: the code page of the text files that carry no byte-order mark (the
// client database among them). All workstations of a data folder must agree on it.
#include <string_view>

constexpr std::string_view kCodePageSetting = "CodePage";

// Sets gAnsiCodePage from the setting kCodePageSetting, a Windows code page number ("1250"); without a value,
// Windows-1252. A value that is no such number, or names a page this program cannot convert or that cannot serve
// as the ANSI code page (UTF-7, UTF-16), is refused: Windows-1252 stays, the user is told and the answer is false.
bool applyCodePageSetting();
