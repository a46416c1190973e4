/*
 * Checks the rules for paths and file names: what counts as absolute, which characters and lengths
 * are valid, and how texts are turned into usable names. Strings are passed as UTF-8, but length
 * limits count characters and not bytes, which several cases pin with umlauts and an emoji. The
 * tables hold input beside expected output, so a new rule is best added as another row.
 */
#include "foundation/FileNames.h"

#include <gtest/gtest.h>

namespace
{

TEST(FileNames, AbsolutePathsStartAtTheRoot)
{
    EXPECT_TRUE(isAbsolutePath("/home/u/x.txt"));
    EXPECT_TRUE(isAbsolutePathW("/"));
    EXPECT_TRUE(startsWithDriveOrUnc("/srv"));
    // Only a leading "/" makes a path absolute; drive letters and double backslashes count as
    // relative.
    for (const char* path : {"", "relative/x", "C:\\Data", "\\\\server\\share", "./x"})
        EXPECT_FALSE(isAbsolutePath(path)) << path;
}

TEST(FileNames, FileNamePartLimits)
{
    EXPECT_FALSE(isValidFileNamePart(""));
    EXPECT_TRUE(isValidFileNamePart(std::string(255, 'a')));
    EXPECT_FALSE(isValidFileNamePart(std::string(256, 'a')));
    // 255 characters of two bytes each are still 255 characters.
    std::string umlauts;
    // Builds 255 characters in 510 bytes, which a limit counted in bytes would refuse.
    for (int i = 0; i < 255; ++i)
        umlauts += "\xC3\xA4";
    EXPECT_TRUE(isValidFileNamePart(umlauts));
    // Covers separators, wildcards, quotes, the colon and a control character; each is invalid on
    // its own.
    for (const char* bad : {"a/b", "a*", "a?", "a\"", "a<", "a>", "a|", "a\\b", "c:d", "tab\there"})
        EXPECT_FALSE(isValidFileNamePart(bad)) << bad;
    EXPECT_TRUE(isValidFileNamePart("Quittung 2025-01-31 {A}.pdf"));
}

TEST(FileNames, FullFileNames)
{
    EXPECT_TRUE(isValidFullFileName("/data/Kunde: Müller/Data.cvd")); // a colon is fine in a folder here
    EXPECT_TRUE(isValidFullFileNameA("/x.txt"));
    // Nothing follows the last slash, so there is no file name.
    EXPECT_FALSE(isValidFullFileName("/data/"));
    EXPECT_FALSE(isValidFullFileName("data/x.txt"));
    EXPECT_FALSE(isValidFullFileName("/da*ta/x.txt"));
    EXPECT_FALSE(isValidFullFileName("/data/x?.txt"));
    EXPECT_FALSE(isValidFolderPart(""));
}

TEST(FileNames, CharacterSetTests)
{
    EXPECT_TRUE(containsCharOf("abc", "xc"));
    EXPECT_FALSE(containsCharOf("abc", "xyz"));
    // The two bytes of the sharp s are compared as one character. The literal is split because the
    // following "e" would be read as another hex digit.
    EXPECT_TRUE(containsCharOf("Stra\xC3\x9F"
                               "e",
                               "\xC3\x9F"));
    EXPECT_TRUE(hasCharNotIn("abc", "ab"));
    EXPECT_FALSE(hasCharNotIn("abba", "ab"));
    // An empty text has no character outside the set.
    EXPECT_FALSE(hasCharNotIn("", "ab"));
}

TEST(FileNames, MakeAbsolutePath)
{
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    // Exactly one slash joins the parts: it is added after "/data", and a leading backslash of the
    // path is dropped. An absolute path, an empty path or an empty base leaves the path as it was.
    const Case cases[] = {
        {"/data", "Docs/x.pdf", "/data/Docs/x.pdf"},
        {"/data/", "\\Docs/x.pdf", "/data/Docs/x.pdf"},
        {"/data/", "/abs/x.pdf", "/abs/x.pdf"},
        {"", "Docs/x.pdf", "Docs/x.pdf"},
        {"/data", "", ""},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        makeAbsolutePath(c.base, path);
        EXPECT_EQ(path, c.expected) << c.base << " + " << c.path;
    }
}

TEST(FileNames, TextToFileNameUsesLookAlikes)
{
    struct Case {
        const char* text;
        int max;
        const char* expected;
    };
    // A maximum of 0 means no limit. Forbidden characters become similar-looking ones, for example
    // the colon U+02D0 and the question mark U+FE56; opening and closing quotes both become
    // U+201C.
    const Case cases[] = {
        {"  Frage: wer?  ", 0, "Frage\xCB\x90 wer\xEF\xB9\x96"},
        {"a/b\\c", 0,
         "a\xE2\x81\x84"
         "b\xE2\x88\x96"
         "c"},
        {"\"x\" *<y>| ", 0,
         "\xE2\x80\x9C"
         "x\xE2\x80\x9C \xEF\xB9\xA1\xEF\xB9\xA4y\xEF\xB9\xA5\xE2\xBC\x81"},
        {"a\t\tb", 0, "a b"},
        {"a    b", 0, "a  b"},           // one pass: four blanks become two
        {"abc def", 4, "abc"},           // cut, then trailing blank dropped
        {"ab\xF0\x9F\x94\x91", 3, "ab"}, // the key emoji needs two units: a cut inside the pair keeps it out
        {"ab\xF0\x9F\x94\x91", 4, "ab\xF0\x9F\x94\x91"},
    };
    for (const Case& c : cases) {
        // The old content must be replaced, not extended.
        std::string result = "old";
        textToFileName(result, c.text, c.max);
        EXPECT_EQ(result, c.expected) << c.text;
    }
}

TEST(FileNames, ReplaceInvalidCharacters)
{
    std::string name = "a:b/c.txt";
    EXPECT_TRUE(replaceInvalidFileNameChars(name, U'_', 0));
    EXPECT_EQ(name, "a_b_c.txt");

    name = "a:b\x01"
           "c";
    // Replacement 0 deletes invalid characters, here the colon and the control character.
    EXPECT_TRUE(replaceInvalidFileNameCharsW(name, 0, 0));
    EXPECT_EQ(name, "abc");

    name = "\xC3\xA4\xC3\xB6\xC3\xBC.txt";
    // No character is invalid, yet the result is true because the name was cut: three umlauts, six
    // bytes, fit the limit of 3.
    EXPECT_TRUE(replaceInvalidFileNameChars(name, U'_', 3));
    EXPECT_EQ(name, "\xC3\xA4\xC3\xB6\xC3\xBC");

    name = "ok.txt";
    // Six characters stay below the limit of 10, and false reports that nothing changed.
    EXPECT_FALSE(replaceInvalidFileNameChars(name, U'_', 10));
    EXPECT_EQ(name, "ok.txt");

    name = "a?b";
    // The replacement may lie outside ASCII; U+2044 takes three bytes in the result.
    EXPECT_TRUE(replaceInvalidFileNameChars(name, 0x2044, 0));
    EXPECT_EQ(name, "a\xE2\x81\x84"
                    "b");
}

} // namespace
