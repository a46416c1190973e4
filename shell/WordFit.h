#pragma once
// Fitting words into a line of a given width: the first word always starts the line, further words (each with
// the single space before it) follow while they fit. A run of spaces gives empty words that cost a space each.
#include <functional>
#include <string>
#include <string_view>

using TTextWidthFn = std::function<int(std::string_view text)>;

// The next line taken from the front of rest; rest keeps what is left after the space that ended the line.
std::string takeFittingLine(std::string_view& rest, int room, const TTextWidthFn& width);
