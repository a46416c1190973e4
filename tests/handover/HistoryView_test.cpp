// The history page's rows: which lines a record's history lists, the action names and filters, the quantity suffix,
// the matching issue or return, names of renamed and anonymised records, and the name search.
#include "HistoryFixture.h"

#include "foundation/DateUnit.h"
#include "foundation/LngUnit.h"
#include "store/HolderLists.h"
#include "store/StockUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace
{

using namespace historytest;
using history::THistoryFilter;

// Adds no members of its own. It names the suite for the tests that take no parameter, while the
// parameterised suites below derive from the same fixture and so check the same log.
class HistoryRowsTest : public HistoryFixture
{
};

// The first argument of rows() is the record's class (4 a key, 5 a person, 1 a user, 0 with id 0
// the whole client), and column 1 is the action name as displayed.
TEST_F(HistoryRowsTest, EachRecordListsItsOwnLines)
{
    // The literals are split after \xBC on purpose: a hex escape takes in every hex digit that
    // follows, so "\xBCck" would read the c as part of the escape and not compile. The list is in
    // log order, and the kind without a display name, Trans9, appears under its raw name.
    const std::vector<std::string> keyActions = {"Neu",
                                                 "Umbenannt",
                                                 "Umbenannt",
                                                 "Inventur",
                                                 "Anzahl (+3 St\xC3\xBC"
                                                 "ck)",
                                                 "Bestellung (2 St\xC3\xBC"
                                                 "ck)",
                                                 "Ausgabe",
                                                 "Ausgabe (2 St\xC3\xBC"
                                                 "ck)",
                                                 "R\xC3\xBC"
                                                 "cknahme",
                                                 "Defekt",
                                                 "Verlust",
                                                 "Wiedergefunden",
                                                 "Nicht defekt",
                                                 "Trans9"};
    // Whole vectors are compared, so a wrong order fails just as a missing or an extra row does.
    EXPECT_EQ(column(rows(4, K), 1), keyActions);
    // A person: every handover to or from him, whether he is source or destination.
    EXPECT_EQ(column(rows(5, P), 1), (std::vector<std::string>{"Ausgabe",
                                                               "R\xC3\xBC"
                                                               "cknahme",
                                                               "Trans9"}));
    // The key's list goes on with a find after the loss; this person's list ends with the loss.
    EXPECT_EQ(column(rows(5, P2), 1), (std::vector<std::string>{"Ausgabe (2 St\xC3\xBC"
                                                                "ck)",
                                                                "Verlust"}));
    // A user: every handover he made as clerk, and his login.
    const auto userRows = rows(1, U);
    // An ASSERT, because the lines below index into the rows: with fewer than nine of them,
    // userRows[8] would read past the end.
    ASSERT_EQ(userRows.size(), 10u);
    EXPECT_EQ(userRows.front().cells[1], "Bestellung (2 St\xC3\xBC"
                                         "ck)");
    // Index 8 puts the login behind eight handovers, with one more row after it, which makes up
    // the ten.
    EXPECT_EQ(userRows[8].cells[1], "Login");
    // The whole client: every line with a date (the "a=Pdf" line has none).
    EXPECT_EQ(rows(0, 0).size(), 17u);
}

// A row's reference identifies its line in the log, not its position on the page, and
// GetHistoryLine turns it back into the raw text. The tests below rely on this to get from a row
// to its line.
TEST_F(HistoryRowsTest, RowsCarryTheirLineReferences)
{
    const auto keyRows = rows(4, K);
    ASSERT_FALSE(keyRows.empty());
    EXPECT_EQ(keyRows.front().reference, ref(0));
    // The key has 14 rows, so the last one has index 13 but carries reference 16: lines of other
    // records lie between and keep their own numbers.
    EXPECT_EQ(keyRows.back().reference, ref(16));
    std::string line;
    GetHistoryLine(line, keyRows.back().reference);
    // rfind with position 0 can match only at the start, so this is a prefix test; the comma keeps
    // a longer action name from passing.
    EXPECT_EQ(line.rfind("a=Trans9,", 0), 0u) << line;
}

struct FilterCase {
    // Becomes the last part of the generated test's name, so it must be unique within the table
    // and hold only letters, digits and underscores.
    const char* name;
    // A pointer to a member, so that one test body can clear whichever flag the case names.
    bool THistoryFilter::*box;
    std::vector<std::string> hidden; // actions hidden in the whole client's history
};

class HistoryFilterTest : public HistoryFixture, public ::testing::WithParamInterface<FilterCase>
{
};

// Works out the expected actions from the unfiltered list, leaving out the case's hidden kinds,
// and compares them in order with the rows built under the filter. This catches a box that hides
// too much as well as one that hides too little.
TEST_P(HistoryFilterTest, UncheckingABoxHidesItsKindsOnly)
{
    const FilterCase& c = GetParam();
    THistoryFilter filter;
    filter.*c.box = false;
    TStringList lines;
    ListHistory(0, 0, lines);
    std::vector<std::string> expected;
    for (int i = 0; i < lines.count(); ++i) {
        const auto items = history::HistoryItems(lines.strings(i));
        // A line without a date gets no row under any filter, so it must not be expected here
        // either.
        if (!items.count("d"))
            continue;
        const std::string action = items.at("a");
        if (std::find(c.hidden.begin(), c.hidden.end(), action) == c.hidden.end())
            expected.push_back(action);
    }
    std::vector<std::string> shown;
    // The rows hold display names with quantity suffixes, so the raw action is read back through
    // each row's reference.
    for (const auto& row : history::BuildHistoryRows(0, lines, filter)) {
        std::string line;
        GetHistoryLine(line, row.reference);
        shown.push_back(history::HistoryItems(line).at("a"));
    }
    EXPECT_EQ(shown, expected);
    // Without a filter there are 17 rows. Fewer proves that the log holds at least one line of the
    // hidden kinds; otherwise the comparison above could pass with nothing hidden.
    EXPECT_LT(shown.size(), 17u);
}

// The Trans kinds are divided between two boxes: 2, 3, 5 and 6 count as handovers, 1, 4 and 7 as
// quantities. Login and Trans9 are in no hidden list, so they must stay visible in all five cases.
const FilterCase kFilters[] = {
    {"Handovers", &THistoryFilter::handovers, {"Trans2", "Trans3", "Trans5", "Trans6"}},
    {"Quantities", &THistoryFilter::quantities, {"Trans1", "Trans4", "Trans7", "Inv", "Total"}},
    {"New", &THistoryFilter::created, {"New"}},
    {"Renamed", &THistoryFilter::renamed, {"Ren"}},
    {"Deleted", &THistoryFilter::deleted, {"Del"}},
};

INSTANTIATE_TEST_SUITE_P(Boxes, HistoryFilterTest, ::testing::ValuesIn(kFilters),
                         [](const auto& info) { return std::string(info.param.name); });

struct SuffixCase {
    const char* line;
    const char* shown;
};

class HistorySuffixTest : public HistoryFixture, public ::testing::WithParamInterface<SuffixCase>
{
};

// The line is handed straight to the row builder instead of being written to the log. The
// reference only fills the list's number slot; the action name has to come from the string.
TEST_P(HistorySuffixTest, QuantityFollowsTheActionName)
{
    TStringList lines;
    lines.addObjectInt(GetParam().line, ref(0));
    const auto shown = history::BuildHistoryRows(0, lines, {});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].cells[1], GetParam().shown);
}

// A Total shows its change with a sign, +3 or -2. A handover shows its count only if it is not 1,
// and a missing cnt counts as 1. An unknown kind such as Trans8 keeps its raw name but still gets
// the suffix.
const SuffixCase kSuffixes[] = {
    {"a=Total,d=2025-02-01,cnt=3", "Anzahl (+3 St\xC3\xBC"
                                   "ck)"},
    {"a=Total,d=2025-02-01,cnt=-2", "Anzahl (-2 St\xC3\xBC"
                                    "ck)"},
    {"a=Trans2,d=2025-02-01,cnt=2", "Ausgabe (2 St\xC3\xBC"
                                    "ck)"},
    {"a=Trans2,d=2025-02-01,cnt=1", "Ausgabe"},
    {"a=Trans2,d=2025-02-01", "Ausgabe"},
    {"a=Trans8,d=2025-02-01,cnt=2", "Trans8 (2 St\xC3\xBC"
                                    "ck)"},
    {"a=Login,d=2025-02-01", "Login"},
};

INSTANTIATE_TEST_SUITE_P(Lines, HistorySuffixTest, ::testing::ValuesIn(kSuffixes));

TEST_F(HistoryRowsTest, TheMarkingFilterHoldsOnlyForAKey)
{
    THistoryFilter filter;
    filter.marking = "A1";
    // Column 3 is the marking: of the key's 14 rows only the one marked A1 remains, while the
    // person below keeps all three of his.
    EXPECT_EQ(column(rows(4, K, filter), 3), std::vector<std::string>{"A1"});
    EXPECT_EQ(rows(5, P, filter).size(), 3u) << "no effect on a person's history";
}

TEST_F(HistoryRowsTest, IssueAndReturnPointAtEachOther)
{
    // The expected dates go through the display conversion, so the test does not depend on how a
    // date is formatted.
    const std::string issued = isoDateToDisplayText("2025-02-11") + " 08:00";
    const std::string returned = isoDateToDisplayText("2025-02-13") + " 10:00";
    const auto personRows = rows(5, P);
    // Column 6 names the partner line: the issue shows the return's date, the return the issue's,
    // and Trans9 has no partner.
    EXPECT_EQ(column(personRows, 6), (std::vector<std::string>{"R\xC3\xBC"
                                                               "ck. " +
                                                                   returned,
                                                               "Ausg. " + issued, ""}));
    EXPECT_EQ(personRows[0].cells[0], issued);
    // The issue to P2 was never returned (lost instead).
    EXPECT_EQ(column(rows(5, P2), 6), (std::vector<std::string>{"", ""}));
    // The return carries no marking: filtered away, it still pairs with the issue.
    THistoryFilter filter;
    filter.marking = "A1";
    const auto marked = rows(4, K, filter);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].cells[6], "R\xC3\xBC"
                                  "ck. " +
                                      returned);
}

// The engine's lines name the holdings they make and end: the first issue, ended by a loss, shows no return,
// although the same person later got the key again and returned it.
TEST_F(HistoryRowsTest, AReturnPairsOnlyWithTheIssueOfTheHoldingItEnded)
{
    // Executes one order and answers the GUID of the holding it made, which the next order needs
    // to name the holding it ends. EXPECT rather than ASSERT, since a failing ASSERT returns
    // without a value and cannot be used where a string is answered.
    const auto step = [this](std::unique_ptr<TTransferOrder> o, const std::string& time) {
        o->DateTimeText = "2025-02-20" + kNbsp + time;
        EXPECT_TRUE(ExecuteTransferOrder(o.get()));
        return o->NewHoldingGuid;
    };
    const auto at = [](const std::string& time) { return isoDateToDisplayText("2025-02-20") + " " + time; };
    const std::string first = step(order(tmIssue, K2, {kEndpointStock, 0}, {kEndpointPerson, P}), "08:00");
    (void)step(ending(tmLost, K2, first, {kEndpointPerson, P}, {kEndpointLost, P}), "09:00");
    // Same key and same person as the first issue, so only the GUID tells the two holdings apart.
    // Matched by record and person alone, the 08:00 issue would wrongly claim the 11:00 return.
    const std::string second = step(order(tmIssue, K2, {kEndpointStock, 0}, {kEndpointPerson, P}), "10:00");
    (void)step(ending(tmReturn, K2, second, {kEndpointPerson, P}, {kEndpointStock, 0}), "11:00");
    const auto keyRows = rows(4, K2);
    ASSERT_EQ(keyRows.size(), 4u);
    EXPECT_EQ(column(keyRows, 6), (std::vector<std::string>{"", "",
                                                            "R\xC3\xBC"
                                                            "ck. " +
                                                                at("11:00"),
                                                            "Ausg. " + at("10:00")}));
}

// A return, loss or find may be dated in an earlier year than the issue it ends: its line then lies in the earlier
// year's log, listed ahead of the issue, although it was written after it. It still pairs with that issue as one
// of the same year does, and the ended issue offers no take-back.
struct EndingCase {
    const char* name;
    std::int32_t kind; // the handover that ends the issue's holding; a find ends the loss before it
    // Dates the ending 2024-12-01 instead of 2025-02-20, the day of the issue.
    bool earlierYear;
};

class HistoryEndingTest : public HistoryFixture, public ::testing::WithParamInterface<EndingCase>
{
protected:
    // Executes the order dated `when`, written one minute after the handover before it; answers its new holding.
    std::string step(std::unique_ptr<TTransferOrder> o, const std::string& when)
    {
        // The clock gives the moment of writing, `when` the date chosen for the handover. The
        // first step is written at 10:01, the second at 10:02, so the order of writing stays
        // issue, then ending, even where the ending is dated months earlier.
        clock.set(std::chrono::sys_days{std::chrono::year{2025} / 2 / 20} + std::chrono::hours{10} +
                  std::chrono::minutes{++m_written});
        // The packed date and the text must name the same day, so both are cut from `when`:
        // characters 0 to 9 are the date, 11 onwards the time, and the blank between them becomes
        // a no-break space.
        o->Date = textToPackedDate(when.substr(0, 10), true);
        o->DateTimeText = when.substr(0, 10) + kNbsp + when.substr(11);
        EXPECT_TRUE(ExecuteTransferOrder(o.get())) << when;
        return o->NewHoldingGuid;
    }
    static std::string shown(const std::string& when)
    {
        return isoDateToDisplayText(when.substr(0, 10)) + " " + when.substr(11);
    }

private:
    // Starts at 0 for every case, because googletest builds a new fixture object for each test.
    int m_written = 0;
};

TEST_P(HistoryEndingTest, TheEndingPairsWithItsIssueAcrossYears)
{
    const EndingCase& c = GetParam();
    const std::string issuedAt = "2025-02-20 08:00";
    const std::string endedAt = std::string(c.earlierYear ? "2024-12-01" : "2025-02-20") + " 09:00";
    const TTransferEndpoint person{kEndpointPerson, P};
    const TTransferEndpoint lost{kEndpointLost, P};
    const TTransferEndpoint stock{kEndpointStock, 0};
    const std::string issued = step(order(tmIssue, K2, stock, person), issuedAt);
    if (c.kind == tmFound) {
        // A find needs two steps: the loss ends the issue's holding and makes one of its own, and
        // the find ends that one. Both carry the same chosen time; only their moments of writing
        // differ.
        const std::string loss = step(ending(tmLost, K2, issued, person, lost), endedAt);
        (void)step(ending(tmFound, K2, loss, lost, stock), endedAt);
    } else {
        (void)step(ending(c.kind, K2, issued, person, c.kind == tmLost ? lost : stock), endedAt);
    }

    const auto keyRows = rows(4, K2);
    // The issue is looked up by its displayed time, not its position, since an ending dated in the
    // earlier year is listed before it. 08:00 is unique: the endings are at 09:00 even on the same
    // day.
    const auto issueRow = std::find_if(keyRows.begin(), keyRows.end(), [&](const history::THistoryRow& row) {
        return row.cells[0] == shown(issuedAt);
    });
    ASSERT_NE(issueRow, keyRows.end());
    std::vector<std::string> paired;
    // Compares addresses, not contents, so exactly the issue's own row is left out and the partner
    // cells of the endings remain.
    for (const auto& row : keyRows)
        if (&row != &*issueRow)
            paired.push_back(row.cells[6]);
    if (c.kind == tmReturn) {
        EXPECT_EQ(issueRow->cells[6], "R\xC3\xBC"
                                      "ck. " +
                                          shown(endedAt));
        EXPECT_EQ(paired, std::vector<std::string>{"Ausg. " + shown(issuedAt)});
    } else {
        EXPECT_EQ(issueRow->cells[6], "") << "a loss is no return";
        // A find leaves two rows besides the issue, the loss and the find itself; a loss leaves
        // one. None of them may name a partner.
        EXPECT_EQ(paired, std::vector<std::string>(c.kind == tmFound ? 2 : 1, ""));
    }

    history::THistoryLine issueLine;
    ASSERT_TRUE(history::ReadHistoryLine(issueRow->reference, issueLine));
    EXPECT_FALSE(history::HistoryButtonsFor(&issueLine).returnKey) << "the issue's holding has ended";
}

const EndingCase kEndings[] = {
    {"ReturnSameYear", tmReturn, false}, {"ReturnEarlierYear", tmReturn, true}, {"LossSameYear", tmLost, false},
    {"LossEarlierYear", tmLost, true},   {"FindSameYear", tmFound, false},      {"FindEarlierYear", tmFound, true},
};

INSTANTIATE_TEST_SUITE_P(Endings, HistoryEndingTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// The row indexes follow the key's action list in the first test: 1 and 2 are the renamings, 3 the
// stocktaking, 6 the first issue.
TEST_F(HistoryRowsTest, NamesOfRenamedAndAnonymisedRecords)
{
    const auto keyRows = rows(4, K);
    EXPECT_EQ(keyRows[1].cells[8], "alter Name: Erst");
    // The key went from Erst to Zweit to K: each renaming keeps the name it replaced in the
    // remark, while column 2 shows the current name.
    EXPECT_EQ(keyRows[2].cells[8], "alter Name: Zweit");
    EXPECT_EQ(keyRows[1].cells[2], "K") << "the record's current name";
    EXPECT_EQ(keyRows[3].cells[8], "Z\xC3\xA4hlung");
    EXPECT_EQ(keyRows[3].cells[5], "4 / 5");
    EXPECT_EQ(keyRows[6].cells[4], "P");
    EXPECT_EQ(keyRows[0].cells[4], "-") << "a line without partner";
    EXPECT_EQ(keyRows[6].cells[7], "U");

    const auto anonymised = rows(5, Q);
    ASSERT_EQ(anonymised.size(), 1u);
    EXPECT_EQ(anonymised[0].cells[2], lngNumberedText(history::kLngAnonymisedPerson));
    EXPECT_NE(anonymised[0].cells[2], "Quentin");
}

TEST_F(HistoryRowsTest, TheShippedLanguageFileHoldsThePageTexts)
{
    for (TLngId lng : {lngGerman, lngEnglish}) {
        LanguageScope shipped(lng, true);
        for (int n : {history::kLngReceiptNotFound, history::kLngAnonymisedPerson, history::kLngRecordHeading})
            EXPECT_FALSE(lngNumberedText(n).empty()) << n << " in " << lng;
    }
}

// The search ignores case, so "p2" finds P2. A miss reports one message and a hit none, which is
// why a single message is expected after the first two searches.
TEST_F(HistoryRowsTest, ANameSearchFindsOneNoneOrSeveral)
{
    // One match.
    auto target = history::FindHistoryTarget(5, "p2");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->id, P2);
    EXPECT_EQ(target->name, "P2");
    // None: text 12.
    EXPECT_FALSE(history::FindHistoryTarget(5, "Niemand").has_value());
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos().back(), history::HistoryText(history::kTextNameNotFound));
    // Several: the selection window chooses; K3 is known only from its deletion line.
    std::vector<history::THistoryName> offered;
    history::setHistoryChooser([&](const std::vector<history::THistoryName>& names) {
        offered = names;
        return K3;
    });
    // K is an exact match, yet K3 is offered as well: an exact name does not cut the choice short.
    target = history::FindHistoryTarget(4, "K");
    // The chooser refers to the local `offered`, so it must not outlive this test. Removing it
    // here also sets up the last search, where several names match and nobody chooses.
    history::setHistoryChooser({});
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->id, K3);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, "K");
    EXPECT_EQ(offered[1].name, "K3");
    // Nothing chosen.
    EXPECT_FALSE(history::FindHistoryTarget(4, "K").has_value());

    EXPECT_TRUE(history::IsWholeClientName("*alles"));
    EXPECT_TRUE(history::IsWholeClientName("*everything"));
    // Unlike the name search, this comparison is case-sensitive.
    EXPECT_FALSE(history::IsWholeClientName("*Alles"));
}

TEST_F(HistoryRowsTest, TheMarkingBoxOffersStampsAndHeldMarkings)
{
    SetStampEntry(K, "S7", "");
    auto o = issueOfTwo();
    o->Marking = "M9";
    ASSERT_TRUE(ExecuteTransferOrder(o.get()));
    // The stamp comes before the marking of the holding just issued. A1, which occurs only in the
    // history lines, is not offered.
    EXPECT_EQ(history::MarkingsOfKeyNamed("k"), (std::vector<std::string>{"S7", "M9"}));
    EXPECT_TRUE(history::MarkingsOfKeyNamed("Nix").empty());
    // The anonymised person has a history line but is not among the names offered.
    EXPECT_EQ(history::NamesOfClass(5), (std::vector<std::string>{"P", "P2"}));
}

} // namespace
