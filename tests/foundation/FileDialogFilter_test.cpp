// The program's "|"-separated file-dialog filters in Qt's form.
#include "foundation/FileDialogFilter.h"

#include <gtest/gtest.h>

TEST(FileDialogFilter, PairsBecomeQtFilters)
{
    // Blanks at the ends go and runs shrink to one, ";" between patterns becomes a blank, patterns
    // already in the name are not repeated, and a last name without patterns is dropped.
    const struct {
        std::string filter;
        const char* expected;
    } cases[] = {
        {"Pictures|*.jp*;*.bmp|JPEG|*.jp*", "Pictures (*.jp* *.bmp);;JPEG (*.jp*)"},
        {"KWD  (*.kwd)|*.kwd|all files|*.*", "KWD (*.kwd);;all files (*.*)"},
        {"  Text   file |*.txt", "Text file (*.txt)"},
        {"Bilder|*.png|without patterns", "Bilder (*.png)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtNameFilter(c.filter).toStdString(), c.expected) << c.filter;
}
