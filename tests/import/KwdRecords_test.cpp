// Reading KWD lines into records, the field numbering and the lookups over locking codes.
#include "import/KwdRecords.h"

#include "foundation/MsgDlgUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A failed parse is only a non-fatal expectation here, so the calling test still runs on whatever
// records came back. Inputs passed through this helper therefore need a KWD header line; the tests
// for failing input call ParseKwdLines directly.
TKwdRecords parsed(const std::vector<std::string>& lines)
{
    TKwdRecords records;
    EXPECT_TRUE(ParseKwdLines(lines, records));
    return records;
}

TEST(KwdRecords, TheHeaderChoosesTheSeparatorAndEveryLineBecomesARecord)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Serves both as the position in the records and as the expected LineIndex. The two agree
        // only while no case contains a blank line, because blank lines use up a line number
        // without making a record.
        std::size_t record;
        char kind;
        // Counts from the kind letter at 0, so in "D;Z1;;Tür" Z1 is field 1, the empty value is
        // field 2 and Tür is field 3.
        int index;
        std::string value;
    };
    // A line standing before the header still becomes a record, which is why the L line of the
    // third case is record 2. With the bar header the semicolon is ordinary text and "a;b" stays
    // one value.
    const Case cases[] = {
        {"semicolon header", {"O;KWD;2015", "D;Z1;;Tür"}, 1, 'D', 3, "Tür"},
        {"bar header", {"O|KWD|2015", "D|Z1|a;b|x"}, 1, 'D', 2, "a;b"},
        {"header after other lines", {"X;1", "  O;KWD", "L;1;;Anlage"}, 2, 'L', 3, "Anlage"},
        {"first value DX is a D record", {"O;KWD", "DX;Z9"}, 1, 'D', 1, "Z9"},
        {"quoted value keeps the separator", {"O;KWD", "D;\"L=30/35; OF=MS\";x"}, 1, 'D', 1, "L=30/35; OF=MS"},
        {"doubled quote reads as one", {"O;KWD", "K;\"a\"\"b\";c"}, 1, 'K', 1, "a\"b"},
        {"apostrophe quotes too", {"O;KWD", "K;'x;y';z"}, 1, 'K', 2, "z"},
        {"empty value between separators", {"O;KWD", "K;1;;3"}, 1, 'K', 2, ""},
        {"blanks around the line are trimmed", {"O;KWD", "\t K;1 ;2  \r"}, 1, 'K', 2, "2"},
        {"the kind letter in field 0", {"O;KWD", "C;C1"}, 1, 'C', 0, "C"},
    };
    for (const Case& c : cases) {
        const TKwdRecords records = parsed(c.lines);
        // Must be an ASSERT: with too few records the access by c.record below would run past the
        // end.
        ASSERT_EQ(records.size(), c.lines.size()) << c.name;
        const TKwdRecord& r = records[c.record];
        EXPECT_EQ(r.Kind, c.kind) << c.name;
        EXPECT_EQ(r.LineIndex, static_cast<int>(c.record)) << c.name;
        EXPECT_EQ(r.Base, KwdBase(c.kind)) << c.name;
        EXPECT_EQ(r.field(c.index), c.value) << c.name;
    }
}

TEST(KwdRecords, EmptyLinesAndLinesWithoutHeader)
{
    // An empty line makes no record; the records keep the numbers of their lines.
    const TKwdRecords records = parsed({"", "O;KWD", "   ", "\t\r", "D;Z1"});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Kind, 'O');
    EXPECT_EQ(records[0].LineIndex, 1);
    EXPECT_EQ(records[1].Kind, 'D');
    EXPECT_EQ(records[1].LineIndex, 4);

    // Starts with two records so that the empty result shows the failed parse discarding old
    // content. The L line after the unrecognised header leaves no record either.
    TKwdRecords none(2);
    EXPECT_FALSE(ParseKwdLines({"<?xml version=\"1.0\"?>", "O;KWX;2015", "L;1;;A"}, none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(ParseKwdLines({}, none));
}

TEST(KwdRecords, BasesOfTheKinds)
{
    // A full field number is this base plus the index within the line, so field 1 of a D record is
    // 201.
    const std::pair<char, int> bases[] = {{'L', 100},  {'D', 200},    {'K', 300}, {'C', 600}, {'A', 700},
                                          {'F', 1200}, {'E', 140000}, {'B', 0},   {'O', 0},   {'S', 0}};
    for (const auto& [kind, base] : bases)
        EXPECT_EQ(KwdBase(kind), base) << kind;
}

TEST(KwdRecords, SeventyValuesKeepFiftyNineAndFieldsOutsideAreAnInternalError)
{
    // Builds "D;v1;...;v70". The kind letter takes index 0 and v1 to v59 take 1 to 59, so the
    // valid numbers for a D record run from 200 to 259 and v60 onwards is dropped.
    std::string line = "D";
    for (int i = 1; i <= 70; ++i)
        line += ";v" + std::to_string(i);
    const TKwdRecords records = parsed({"O;KWD", line});
    const TKwdRecord& d = records[1];
    TScriptedDialogHost dialogs;
    // Declared after dialogs so that it is destroyed first and its pointer never outlives the
    // host.
    TScopedDialogHost scoped(&dialogs);
    EXPECT_EQ(GetKwdField(d, 201), "v1");
    EXPECT_EQ(GetKwdField(d, 259), "v59");
    EXPECT_EQ(GetKwdField(d, 218), "v18");
    EXPECT_TRUE(dialogs.requests().empty());
    // One past the last field, one below the base, and a bare index without the base. Each gives
    // an empty value and one error dialog; the final count of 3 shows that none is reported twice
    // or missed.
    for (int outside : {260, 199, 0}) {
        EXPECT_EQ(GetKwdField(d, outside), "") << outside;
        ASSERT_FALSE(dialogs.requests().empty());
        EXPECT_EQ(dialogs.last().text, "internal Error in GetKwdField-Method");
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    }
    EXPECT_EQ(dialogs.requests().size(), 3u);
}

TEST(KwdRecords, LockingCodesResolve)
{
    const TKwdRecords records = parsed({
        "O;KWD",
        "C;C1;;101;;E;;;;;1",    // own code, kind given
        "C;;;I7;;;;;;;2",        // no code, co-locking by type
        "C;X1;;555;;;;;;;1",     // own code, single locking: not found by 555
        "C;G6;;GHS;;;;;;;6",     // group code: found by its number GHS
        "C;;;G8;;;;;;;6",        // group without code
        "C;;;Q9;;;;;;;3",        // unknown type
        "A;A1;Gruppe A;900;;GS", // group record
        "C;A1;;111;;E;;;;;1",    // later C of the same code loses against the A record
    });
    const TKwdCodeIndex index(records);
    struct Case {
        const char* code;
        bool found;
        const char* k603;
        const char* k605;
    };
    // GHS and G8 both have type 6, but the number GHS yields the kind GHS instead of GS. The empty
    // code finds nothing although several records have an empty 601, and "c1" shows that case
    // matters.
    const Case cases[] = {
        {"C1", true, "101", "E"},    {"I7", true, "I7", "I"},  {"555", false, "", ""}, {"X1", true, "555", ""},
        {"GHS", true, "GHS", "GHS"}, {"G8", true, "G8", "GS"}, {"Q9", true, "Q9", ""}, {"A1", true, "900", "GS"},
        {"", false, "", ""},         {"c1", false, "", ""},
    };
    for (const Case& c : cases) {
        // Preset so that a lookup without a result must be seen to clear both outputs.
        std::string k603 = "old";
        std::string k605 = "old";
        EXPECT_EQ(ResolveLockingCode(index, c.code, k603, k605), c.found) << c.code;
        EXPECT_EQ(k603, c.k603) << c.code;
        EXPECT_EQ(k605, c.k605) << c.code;
    }
}

TEST(KwdRecords, GroupCodesAndParentsFollowTheRelations)
{
    // A relation line names the child in field 1 and the parent in field 2. For I1 the search
    // passes over C5, whose kind is E, and goes on to M1; C5 and M1 are children in no relation
    // and so have no parent.
    const TKwdRecords records = parsed({
        "O;KWD", "C;I1;;301;;I", "C;M1;;302;;M", "C;C5;;303;;E",
        "E;I1;C5", // parent resolves with E: not a group parent
        "F;I1;M1", // co-locking code under its M parent
        "F;A1;A1", // the group stands for its children
        "F;C1;A1", "F;C2;A1",
        "F;;A1",   // empty child skipped
        "E;B1;C9", // plain parent
    });
    const TKwdCodeIndex index(records);
    EXPECT_EQ(ParentGroupCode(index, "I1"), "M1");
    EXPECT_EQ(ParentGroupCode(index, "C5"), "");
    EXPECT_EQ(ParentGroupCode(index, "M1"), "");

    // Each call replaces the content of the vector, which is why it can be reused below and why an
    // unknown code leaves it empty.
    std::vector<std::string> codes{"stale"};
    CollectGroupCodes(index, "A1", codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"A1", "C1", "C2"}));
    // C9 has no C or A record of its own, yet it is still listed: the codes come from the relation
    // alone.
    CollectGroupCodes(index, "B1", codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"C9"}));
    CollectGroupCodes(index, "I1", codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"C5", "M1"}));
    CollectGroupCodes(index, "none", codes);
    EXPECT_TRUE(codes.empty());
}

// A code given twice is answered by its first record, and a record of the code itself beats one that carries it
// only as its locking number, wherever the two stand; relations are followed in file order, repeats included.
TEST(KwdRecords, RepeatedCodesAnswerByTheFirstRecordAndRelationsKeepTheFileOrder)
{
    // D1 answers from its C record although an A record follows, so file order decides and not the
    // kind of record. P1 skips the earlier record that has it only as a number and gives 777 and
    // E.
    const TKwdRecords records = parsed({
        "O;KWD",
        "C;;;P1;;;;;;;2",        // P1 as a locking number only ...
        "C;D1;;111;;E;;;;;1",    // D1 as a C record ...
        "A;D1;Gruppe D;222;;GS", // ... then as an A record
        "C;D1;;333;;I;;;;;2",
        "C;P1;;777;;E;;;;;1", // ... then P1 as a code of its own
        "C;;;N1;;;;;;;6",     // a locking number twice
        "C;;;N1;;;;;;;1",
        "C;M1;;401;;M",
        "C;M2;;402;;M",
        "C;I1;;403;;I",
        "F;I1;M2", // two M parents
        "E;I1;M1",
        "F;G1;G1", // the group stands for its children, twice
        "F;X1;G1",
        "E;Y1;G1", // not an F record: no child
        "F;X2;G1",
        "F;G1;Z1",
        "F;G1;G1",
        "F;X1;G1",
    });
    const TKwdCodeIndex index(records);
    struct Case {
        const char* code;
        const char* k603;
        const char* k605;
    };
    const Case cases[] = {{"D1", "111", "E"}, {"P1", "777", "E"}, {"N1", "N1", "GS"}};
    for (const Case& c : cases) {
        std::string k603;
        std::string k605;
        EXPECT_TRUE(ResolveLockingCode(index, c.code, k603, k605)) << c.code;
        EXPECT_EQ(k603, c.k603) << c.code;
        EXPECT_EQ(k605, c.k605) << c.code;
    }
    EXPECT_EQ(ParentGroupCode(index, "I1"), "M2");
    std::vector<std::string> codes;
    CollectGroupCodes(index, "G1", codes);
    // Three relations have G1 as child. The two that name G1 as its own parent each expand to all
    // F children of G1 in file order, G1, X1, X2, G1, X1; the one between them adds Z1. That makes
    // 5 + 1 + 5 = 11 entries, with no duplicates removed.
    EXPECT_EQ(codes, (std::vector<std::string>{"G1", "X1", "X2", "G1", "X1", "Z1", "G1", "X1", "X2", "G1", "X1"}));
    CollectGroupCodes(index, "Y1", codes);
    EXPECT_EQ(codes, std::vector<std::string>{"G1"});
}

TEST(KwdRecords, KeyTypesOfTheLockingKinds)
{
    // Unknown, empty and lower-case kinds all give 0.
    const std::pair<const char*, int> kinds[] = {{"E", 1}, {"GS", 2}, {"GHS", 5}, {"I", 8},
                                                 {"M", 9}, {"Z", 0},  {"", 0},    {"gs", 0}};
    for (const auto& [kind, type] : kinds)
        EXPECT_EQ(KeyTypeOfLockingKind(kind), type) << kind;
}

TEST(KwdRecords, PositionsAndCylinderSpecifications)
{
    // Digits are gathered across other characters, so "1-2" gives 12, and leading zeros are
    // dropped, so 0012 becomes 12. A text of zeros alone keeps one 0, which sets it apart from a
    // text without digits, which gives an empty result.
    const std::pair<const char*, const char*> digits[] = {{"Z-0012a", "12"}, {"000", "0"},  {"abc", ""}, {"", ""},
                                                          {"001", "1"},      {"1-2", "12"}, {"0", "0"}};
    for (const auto& [text, expected] : digits)
        EXPECT_EQ(DigitsOfPosition(text), expected) << text;

    struct Spec {
        const char* text;
        const char* length;
        const char* finish;
        const char* type;
    };
    // Keys match in either case and with blanks around them, and empty parts between commas
    // vanish. Parts that are neither L nor OF, including "X=1" with its unknown key, are joined
    // into the type by a comma without a blank.
    const Spec specs[] = {
        {"L=30/35, OF=MS, Profil, N", "30/35", "MS", "Profil,N"},
        {"L=30/30", "30/30", "", ""},
        {"of=NI ,, l = 40/45 ,Typ", "40/45", "NI", "Typ"},
        {"", "", "", ""},
        {"Profil", "", "", "Profil"},
        {"X=1, L=30", "30", "", "X=1"},
    };
    for (const Spec& s : specs) {
        std::string length = "old";
        std::string finish = "old";
        std::string type = "old";
        SplitCylinderSpec(s.text, length, finish, type);
        EXPECT_EQ(length, s.length) << s.text;
        EXPECT_EQ(finish, s.finish) << s.text;
        EXPECT_EQ(type, s.type) << s.text;
    }
}

TEST(KwdRecords, PositionsAreUniqueUnlessTwoDoorsShareOne)
{
    // The position is field 5 of a D record. The K line repeats 001 without a clash, so only D
    // records are compared.
    EXPECT_TRUE(KwdPositionsUnique(parsed({"O;KWD", "D;Z1;;;;001", "D;Z2;;;;002", "K;1;;;;001"}), false));
    // Positions differing only in the case of a letter clash, and so do two doors that both lack a
    // position.
    EXPECT_FALSE(KwdPositionsUnique(parsed({"O;KWD", "D;Z1;;;;a1", "D;Z2;;;;A1"}), false));
    EXPECT_FALSE(KwdPositionsUnique(parsed({"O;KWD", "D;Z1", "D;Z2"}), false));

    TScriptedDialogHost dialogs;
    TScopedDialogHost scoped(&dialogs);
    // The second argument turns on the message, which needs the scripted host installed above; the
    // calls before it pass false.
    EXPECT_FALSE(KwdPositionsUnique(parsed({"O;KWD", "D;Z1;;;;7", "D;Z2;;;;7"}), true));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    // rfind with start 0 can match only at the beginning, so this tests the prefix; the next line
    // checks that the shared position is named.
    EXPECT_EQ(dialogs.last().text.rfind("uneindeutige Zylinder:", 0), 0u);
    EXPECT_NE(dialogs.last().text.find('7'), std::string::npos);
}

} // namespace
