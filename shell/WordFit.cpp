/*
 * Breaks text into lines greedily: a caller repeats takeFittingLine until rest is empty, and the
 * width is the sum of the separately measured words.
 */
#include "shell/WordFit.h"

std::string takeFittingLine(std::string_view& rest, int room, const TTextWidthFn& width)
{
    std::size_t space = rest.find(' ');
    std::string line(rest.substr(0, space));
    if (space == std::string_view::npos) {
        rest = {};
        return line;
    }
    rest.remove_prefix(space + 1);
    int lineWidth = width(line);
    while (true) {
        space = rest.find(' ');
        const std::string candidate = " " + std::string(rest.substr(0, space));
        const int candidateWidth = width(candidate);
        // Nothing was cut from rest for this word yet, so the next call starts with it.
        if (lineWidth + candidateWidth > room)
            return line; // the word goes back; the space before it ended the line
        line += candidate;
        lineWidth += candidateWidth;
        if (space == std::string_view::npos) {
            rest = {};
            return line;
        }
        rest.remove_prefix(space + 1);
    }
}
