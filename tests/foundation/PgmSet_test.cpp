/*
 * Checks the program-wide settings record and the text helpers around it: the data path and user
 * name placeholders, the quoting of command line arguments, and the values filled in at start.
 * Several helpers read global state, so the fixtures set the data path or the user name for one
 * test and put it back in TearDown. Tables supply the input and the expected text for the single
 * conversions, and a round trip ties both directions of the data path placeholder together.
 */
#include "foundation/PgmSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace
{

// Sets the data path for one test and restores the record afterwards.
class DataPathTest : public testing::Test
{
protected:
    void SetUp() override { m_saved = gPgmSet.dataPath; }
    // GoogleTest also calls this after a failed assertion, so a changed data path does not reach
    // later tests in the same process.
    void TearDown() override { gPgmSet.dataPath = m_saved; }

private:
    std::string m_saved;
};

// Serves both directions: in one table the text holds the placeholder, in the other it holds a
// real path.
struct MacroCase {
    const char* dataPath;
    const char* text;
    const char* expanded;
};

void PrintTo(const MacroCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" with \"" << c.dataPath << '"';
}

// Combines the fixture with WithParamInterface, because TestWithParam would bring in testing::Test
// a second time.
class ExpandDataPathTest : public DataPathTest, public testing::WithParamInterface<MacroCase>
{
};

TEST_P(ExpandDataPathTest, Expands)
{
    gPgmSet.dataPath = GetParam().dataPath;
    EXPECT_EQ(ExpandDataPathMacro(GetParam().text), GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Placeholder, ExpandDataPathTest,
    testing::Values(MacroCase{"/keys/", "*datapath*\\Docs\\a.pdf", "/keys/Docs/a.pdf"},
                    MacroCase{"/keys/", "*DataPath*/x.pdf", "/keys/x.pdf"},
                    MacroCase{"/keys/", "*DATAPATH*x", "/keys/x"}, MacroCase{"/keys/", "*DataPath*//x", "/keys//x"},
                    MacroCase{"/keys/", "*DataPath*", "/keys/"}, MacroCase{"", "*DataPath*", ""},
                    MacroCase{"", "*DataPath*\\a.pdf", ""}, MacroCase{"/keys/", "*DataPat*\\x", "*DataPat*\\x"},
                    MacroCase{"/keys/", "*DataPatx*x", "*DataPatx*x"}, MacroCase{"/keys/", "DataPath*x", "DataPath*x"},
                    MacroCase{"/keys/", " *DataPath*", " *DataPath*"},
                    MacroCase{"/keys/", "/other/*DataPath*", "/other/*DataPath*"}, MacroCase{"/keys/", "", ""}));

// The placeholder is 1 + 8 + 1 = 10 characters long. Nine characters are too few, and whatever
// follows the tenth does not matter.
TEST(IsDataPathMacro, OnlyTheFirstTenCharactersInAnyCase)
{
    EXPECT_TRUE(IsDataPathMacro("*dAtApAtH*"));
    EXPECT_TRUE(IsDataPathMacro("*DataPath*tail"));
    EXPECT_FALSE(IsDataPathMacro("*DataPath"));
    EXPECT_FALSE(IsDataPathMacro("**DataPath*"));
    EXPECT_FALSE(IsDataPathMacro("*DataPath_"));
    EXPECT_FALSE(IsDataPathMacro(""));
}

class PathToMacroTest : public DataPathTest, public testing::WithParamInterface<MacroCase>
{
};

// The data path must match as a whole at the start, including its final slash, so the folder name
// without it stays as it is. An empty data path is a prefix of every text and must not lead to a
// replacement.
TEST_P(PathToMacroTest, Replaces)
{
    gPgmSet.dataPath = GetParam().dataPath;
    EXPECT_EQ(PathToDataPathMacro(GetParam().text), GetParam().expanded);
}

// Paths compare case-sensitively on this system, unlike the placeholder itself.
INSTANTIATE_TEST_SUITE_P(Placeholder, PathToMacroTest,
                         testing::Values(MacroCase{"/home/u/Keys/", "/home/u/Keys/x", "*DataPath*x"},
                                         MacroCase{"/home/u/Keys/", "/home/u/Keys/", "*DataPath*"},
                                         MacroCase{"/home/u/Keys/", "/home/u/keys/x", "/home/u/keys/x"},
                                         MacroCase{"/home/u/Keys/", "/home/u/Keys", "/home/u/Keys"},
                                         MacroCase{"/home/u/Keys/", "/tmp/home/u/Keys/x", "/tmp/home/u/Keys/x"},
                                         MacroCase{"", "/home/u/Keys/x", "/home/u/Keys/x"}));

TEST_F(DataPathTest, PlaceholderRoundTrip)
{
    // Contains a two-byte letter and a blank. The file becomes "*DataPath*Belege/2024.pdf", and
    // expanding it adds the path with its final slash again, so no separator is lost or doubled.
    gPgmSet.dataPath = "/srv/Schlüssel/Firma A/";
    const std::string file = "/srv/Schlüssel/Firma A/Belege/2024.pdf";
    EXPECT_EQ(ExpandDataPathMacro(PathToDataPathMacro(file)), file);
}

struct UserNameCase {
    const char* user;
    const char* text;
    const char* expanded;
};

void PrintTo(const UserNameCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" for \"" << c.user << '"';
}

class UserNameMacroTest : public testing::TestWithParam<UserNameCase>
{
protected:
    // Takes back the name set for the test, so that later calls ask the system again.
    void TearDown() override { setWindowsUserNameForTesting(std::nullopt); }
};

TEST_P(UserNameMacroTest, Replaces)
{
    setWindowsUserNameForTesting(std::string(GetParam().user));
    std::string text = GetParam().text;
    // Works on the string in place, which is why the test makes a copy of the table's text first.
    ExpandUserNameMacro(text);
    EXPECT_EQ(text, GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(Placeholder, UserNameMacroTest,
                         testing::Values(UserNameCase{"anna", "/data/*UserName*/keys", "/data/anna/keys"},
                                         UserNameCase{"anna", "*username*-*USERNAME*", "anna-anna"},
                                         UserNameCase{"x*UserName*", "*UserName*",
                                                      "x*UserName*"}, // the replacement is not scanned again
                                         UserNameCase{"anna", "*User Name*", "*User Name*"},
                                         UserNameCase{"", "/data/*UserName*/", "/data/*UserName*/"},
                                         UserNameCase{"anna", "no placeholder", "no placeholder"}));

TEST(WindowsUserName, EmptyOrOverlongNamesCountAsNoAnswer)
{
    setWindowsUserNameForTesting(std::string(255, 'u'));
    EXPECT_EQ(WindowsUserName().size(), 255u);
    setWindowsUserNameForTesting(std::string(256, 'u'));
    EXPECT_EQ(WindowsUserName(), "");
    // 255 characters of two bytes each still fit.
    std::string umlauts;
    // 255 letters make 510 bytes, so a limit counted in bytes would wrongly reject this name.
    for (int i = 0; i < 255; ++i)
        umlauts += "\xC3\xBC";
    setWindowsUserNameForTesting(umlauts);
    EXPECT_EQ(WindowsUserName(), umlauts);
    setWindowsUserNameForTesting(std::nullopt);
    // With the override gone the answer comes from the system, so the account running the tests
    // needs a name that can be looked up.
    EXPECT_FALSE(WindowsUserName().empty());
}

struct ArgCase {
    const char* argument;
    // The expected addition to the command line, including the blank that separates it from what
    // is already there.
    const char* appended;
};

class AddCmdLineArgTest : public testing::TestWithParam<ArgCase>
{
};

TEST_P(AddCmdLineArgTest, Appends)
{
    std::string commandLine = "window=small";
    AddCmdLineArg(commandLine, GetParam().argument);
    EXPECT_EQ(commandLine, std::string("window=small") + GetParam().appended);
}

// A blank, a control character or a quote makes the argument quoted, and quotes inside it are
// doubled: "x y with a leading quote gets an opening quote, two for its own, then the text and a
// closing quote. An empty argument adds nothing, not even the blank. The bytes of the accented
// letter are negative where char is signed, so they must not be taken for control characters.
INSTANTIATE_TEST_SUITE_P(Quoting, AddCmdLineArgTest,
                         testing::Values(ArgCase{"", ""}, ArgCase{"datafile=/a/b.cvd", " datafile=/a/b.cvd"},
                                         ArgCase{"datapath=/home/u/My Keys/", " \"datapath=/home/u/My Keys/\""},
                                         ArgCase{"a\tb", " \"a\tb\""}, ArgCase{"a\x01", " \"a\x01\""},
                                         ArgCase{"\"already quoted\"", " \"\"\"already quoted\"\"\""},
                                         ArgCase{"\"x y", " \"\"\"x y\""}, ArgCase{"caf\xC3\xA9", " caf\xC3\xA9"}));

TEST(PgmSet, FilledAtStartFromTheRunningProgram)
{
    // Linux keeps a link to the running program file here, which gives an expected value
    // independent of the record.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(gPgmSet.programFile, self);
    EXPECT_EQ(PgmExeFileName(), self);
    // parent_path() has no final slash, while the folder in the record ends with one.
    EXPECT_EQ(gPgmSet.programFileFolder, std::filesystem::path(self).parent_path().string() + "/");
    EXPECT_EQ(gPgmSet.programFolder, gPgmSet.programFileFolder);
    // The upper four bits of byte 6 hold the GUID version, so a byte such as 0x4B gives 4.
    EXPECT_EQ(gPgmSet.startGuid[6] >> 4, 4) << "a version-4 GUID";

    TPgmSet other;
    InitPgmSet(other);
    EXPECT_EQ(other.programFile, self);
    EXPECT_NE(other.startGuid, gPgmSet.startGuid) << "every record gets its own GUID";
}

} // namespace
