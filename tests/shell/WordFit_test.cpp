// Fitting words into lines, measured here as one unit per character.
#include "shell/WordFit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<std::string> lines(std::string_view text, int room)
{
    const TTextWidthFn width = [](std::string_view s) { return static_cast<int>(s.size()); };
    std::vector<std::string> out;
    do
        out.push_back(takeFittingLine(text, room, width));
    while (!text.empty());
    return out;
}

} // namespace

TEST(WordFit, LinesBreakAtSpacesToFitTheRoom)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        int room;
        Lines expected;
    };
    const Case cases[] = {
        {"Bitte Schlüssel zurückgeben", 12, {"Bitte", "Schlüssel", "zurückgeben"}},
        {"ab cd ef", 5, {"ab cd", "ef"}},
        {"ab cd ef", 8, {"ab cd ef"}},
        {"Überbreiteswort kurz", 4, {"Überbreiteswort", "kurz"}}, // a word wider than the room keeps its line
        {"a  b", 3, {"a ", "b"}},                                 // the empty word costs a space
        {"a  b", 4, {"a  b"}},
        {"", 10, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines(c.text, c.room), c.expected) << c.text << " / " << c.room;
}
