#pragma once
// The texts of the KWD import (section "ImportKwdUnit"), translated, "#13#" turned into a line break.
#include <string>
#include <string_view>

std::string KwdText(int n);
std::string KwdTextParam(int n, std::string_view s);
std::string KwdTextParam(int n, std::string_view s1, std::string_view s2);
