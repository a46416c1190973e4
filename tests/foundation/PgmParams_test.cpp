/*
 * Checks how command line entries are split into names and values, how a parameter is rated as a
 * switch, and how entries are rewritten. Three tables drive three parameterised tests: each row
 * builds a fresh TPgmParams from a list of strings, runs one lookup or edit, and compares the
 * result. Positions count from 1, and 0 means not found. Lookups run on const objects, while edits
 * are judged by the complete entry list afterwards, so side effects on neighbouring entries show
 * up too.
 */
#include "foundation/PgmParams.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using Args = std::vector<std::string>;

struct FindCase {
    const char* label;
    Args arguments;
    const char* name;
    // One-based, with 0 for no match. In those rows the expected value is the empty string.
    int position;
    const char* value;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay in the
// same namespace as the struct. A failing row then shows its label.
void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << c.label;
}

class FindParamTest : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindParamTest, PositionAndValue)
{
    const FindCase& c = GetParam();
    const TPgmParams params(c.arguments);
    // Filled beforehand to show that the lookup overwrites the value even when nothing is found,
    // so a caller does not keep an old one.
    std::string value = "stale";
    EXPECT_EQ(params.findParam(c.name, &value), c.position);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(params.getParamValue(c.name), c.value);
    EXPECT_EQ(params.findParam(c.name), c.position);
}

// One prefix character is dropped from both the entry and the name asked for, and the first colon
// or equals sign splits the entry. So "a:b=c" gives the name a and the value "b=c". "--wait:2"
// becomes "-wait" and is missed by "wait", but found by "--wait", which loses one hyphen as well.
// Skipped empty entries still count: "multistart" after an empty one has position 2.
INSTANTIATE_TEST_SUITE_P(
    Switches, FindParamTest,
    testing::Values(FindCase{"no arguments", {}, "wait", 0, ""},
                    FindCase{"empty name finds nothing", {"x", ""}, "", 0, ""},
                    FindCase{"prefix-only name finds nothing", {"-"}, "-", 0, ""},
                    FindCase{"slash prefix, colon keeps the drive colon in the value",
                             {"/datapath:D:\\Keys\\Data"},
                             "datapath",
                             1,
                             "D:\\Keys\\Data"},
                    FindCase{"equals before colon", {"DataPath=C:\\Keys"}, "DataPath", 1, "C:\\Keys"},
                    FindCase{"colon before equals", {"a:b=c"}, "a", 1, "b=c"},
                    FindCase{"name compared without case, asked with a hyphen", {"DATAFILE=x"}, "-datafile", 1, "x"},
                    FindCase{"backslash prefix asked and given", {"\\remind"}, "\\REMIND", 1, ""},
                    FindCase{"only one prefix character is dropped", {"--wait:2"}, "wait", 0, ""},
                    FindCase{"two hyphens keep one in the name", {"--wait:2"}, "--wait", 1, "2"},
                    FindCase{"first entry wins", {"x", "-lng=EN", "lng=DE"}, "Lng", 2, "EN"},
                    FindCase{"empty entries are skipped", {"", "multistart"}, "multistart", 2, ""},
                    FindCase{"separator with empty value", {"window="}, "window", 1, ""},
                    FindCase{"value kept untrimmed", {"ShowMsg= a b "}, "showmsg", 1, " a b "},
                    FindCase{"prefix of a longer name is no match", {"datapathx=1"}, "datapath", 0, ""},
                    FindCase{"only ASCII letters fold", {"\xC3\xA4=1"}, "\xC3\x84", 0, ""}));

struct StatusCase {
    const char* argument;
    // 255 stands for an absent parameter, 1 for one without a value or with the value 1, 0 for
    // zero and 254 for any other value.
    std::uint8_t status;
    // True in the rows whose status is 1, whether the value is left out or given as 1.
    bool simpleOrOne;
};

class ParamStatusTest : public testing::TestWithParam<StatusCase>
{
};

TEST_P(ParamStatusTest, StatusAndSimpleOrOne)
{
    const StatusCase& c = GetParam();
    const TPgmParams params(Args{c.argument});
    EXPECT_EQ(params.ParamStatus("x"), c.status) << c.argument;
    EXPECT_EQ(params.ParamExistsSimpleOrIs1("x"), c.simpleOrOne) << c.argument;
}

// Leading blanks, one sign and leading zeros are accepted, but a trailing blank or a second sign
// makes the value unreadable and gives 254. 4294967297 is 2^32 + 1, which would wrap to 1 in 32
// bits and must not pass as a set switch.
INSTANTIATE_TEST_SUITE_P(Values, ParamStatusTest,
                         testing::Values(StatusCase{"y", 255, false}, StatusCase{"x", 1, true},
                                         StatusCase{"/x:1", 1, true}, StatusCase{"x=01", 1, true},
                                         StatusCase{"x= 1", 1, true}, StatusCase{"x=+1", 1, true},
                                         StatusCase{"x=0", 0, false}, StatusCase{"x=-0", 0, false},
                                         StatusCase{"x=2", 254, false}, StatusCase{"x=-1", 254, false},
                                         StatusCase{"x=abc", 254, false}, StatusCase{"x=yes", 254, false},
                                         StatusCase{"x=1 ", 254, false}, StatusCase{"x=+-1", 254, false},
                                         StatusCase{"x=4294967297", 254, false}));

struct EditCase {
    const char* label;
    Args before;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*edit)(TPgmParams&);
    Args after;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.label;
}

class EditParamTest : public testing::TestWithParam<EditCase>
{
};

TEST_P(EditParamTest, Entries)
{
    TPgmParams params(GetParam().before);
    GetParam().edit(params);
    EXPECT_EQ(params.entries(), GetParam().after);
}

// A rewritten entry takes the normal form: no prefix, and an equals sign before a value. "/a:5"
// renamed to b becomes "b=5", and "/n:1" with an empty value becomes just "n". The name is written
// as the caller spells it, so replacing "n=1" through "N" gives "N=3". Only the first match
// changes, so a later duplicate becomes the one that lookups find after a delete. Copying an
// absent source counts as an empty value, which together with the delete flag removes the target.
INSTANTIATE_TEST_SUITE_P(
    Changes, EditParamTest,
    testing::Values(EditCase{"rename keeps the value, drops prefix and separator",
                             {"q", "/a:5"},
                             [](TPgmParams& p) { p.RenameParam("a", "b"); },
                             {"q", "b=5"}},
                    EditCase{"rename without value", {"a"}, [](TPgmParams& p) { p.RenameParam("A", "b"); }, {"b"}},
                    EditCase{"rename of an absent name", {"a"}, [](TPgmParams& p) { p.RenameParam("z", "b"); }, {"a"}},
                    EditCase{"delete removes the first match only",
                             {"n=1", "m", "-N=2"},
                             [](TPgmParams& p) { p.deleteParam("n"); },
                             {"m", "-N=2"}},
                    EditCase{"replace with empty value and delete flag removes",
                             {"n=1", "m"},
                             [](TPgmParams& p) { p.ParamReplaceValue("n", "", true); },
                             {"m"}},
                    EditCase{"replace with empty value keeps the name",
                             {"/n:1", "m"},
                             [](TPgmParams& p) { p.ParamReplaceValue("n", "", false); },
                             {"n", "m"}},
                    EditCase{"replace appends when absent",
                             {"m"},
                             [](TPgmParams& p) { p.ParamReplaceValue("n", "v", false); },
                             {"m", "n=v"}},
                    EditCase{"replace writes over the first match",
                             {"n=1", "n=2"},
                             [](TPgmParams& p) { p.ParamReplaceValue("N", "3", true); },
                             {"N=3", "n=2"}},
                    EditCase{"copy takes the source value",
                             {"a=1"},
                             [](TPgmParams& p) { p.ParamCopyAs("a", "b", true); },
                             {"a=1", "b=1"}},
                    EditCase{"copy of an absent source with delete flag removes the target",
                             {"b=7"},
                             [](TPgmParams& p) { p.ParamCopyAs("a", "b", true); },
                             Args{}}));

// The entry's name has exactly 255 characters and fits. The name asked for has 259, is cut to the
// same 255 and therefore matches, so names that differ only after that point are the same
// parameter.
TEST(PgmParams, LongNameIsCutAt255Characters)
{
    const std::string name(255, 'n');
    const TPgmParams params(Args{name + "=v"});
    EXPECT_EQ(params.getParamValue(name + "tail"), "v");
}

} // namespace
