// The stock overview's list on a small register: each category's rule, the stock text and cell colours, the sums
// line, single- and multi-line rows, the filters, natural sort and the monotonic reload throttle.
#include "TransferFixture.h"

#include "handover/BarcodeUnit.h"
#include "handover/KeyBoxUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace handovertest;

// Besides the fixture's keys K (3 of 5, in cabinet C), K2 (0 of 1), K3 (no counts) and key ring R:
//   S 9      3 of 3, minimum 3, locking system 1, in key group G, locking code "B 7"
//   S 10     2 of 2, minimum 3, locking code "A 12"
//   S 100    -1 of 1, issued to P, locking code "A 123"
//   S lost   0 of 1, linked to P, but its holding is a loss
//   S defect 0 of 1, one piece retired
//   S ring   0 of 1, held by key ring R only
//   cylinders Z 2 (2 pieces, length "30-40"), Z 1 (1 piece at door T1 in building B, length "30/35"), Z R (1 piece
//   retired)
class KeyBoxTest : public TransferFixture
{
protected:
    // The register starts from the base fixture's records, so that runs first: the holdings below
    // refer to its person P and its key ring R. The counts are typed in rather than worked out
    // from the holdings, so a new key needs both set to fit each other.
    void SetUp() override
    {
        TransferFixture::SetUp();
        S9 = key("S 9", "3", "3");
        db.setField(S9, "min", "3");
        db.setKeySystem(S9, 1);
        // The three locking codes belong together: "A 12" holds 12 as a word of its own, "A 123"
        // only inside a longer word, and "B 7" not at all. The lock number filter cases need this
        // difference.
        db.setField(S9, "k603", "B 7");
        G = named(kKindGroup, "G");
        db.setKeySystem(G, 1);
        db.link(S9, G, kKindKey, kKindGroup);
        S10 = key("S 10", "2", "2");
        db.setField(S10, "min", "3");
        db.setField(S10, "k603", "A 12");
        S100 = key("S 100", "-1", "1");
        db.setField(S100, "k603", "A 123");
        hold(S100, kHolderPerson, P, "Umzug");
        Slost = key("S lost", "0", "1");
        hold(Slost, kHolderLost, P, "");
        // hold() makes no link for a loss, so the link to P is set by hand. The key then has a
        // person link without a person holding, which the issued category has to leave out.
        db.link(Slost, P, kKindKey, kKindPerson);
        Sdefect = key("S defect", "0", "1");
        hold(Sdefect, kHolderRetired, P, "");
        Sring = key("S ring", "0", "1");
        hold(Sring, kHolderKeyRing, R, "");

        Z2 = named(kKindCylinder, "Z 2");
        db.setField(Z2, "total", "2");
        db.setField(Z2, "len", "30-40");
        Z1 = named(kKindCylinder, "Z 1");
        db.setField(Z1, "total", "1");
        db.setField(Z1, "len", "30/35");
        B = named(kKindBuilding, "B");
        T1 = named(kKindDoor, "T1");
        db.link(T1, B, kKindDoor, kKindBuilding);
        db.link(Z1, T1, kKindCylinder, kKindDoor);
        ZR = named(kKindCylinder, "Z R");
        db.setField(ZR, "total", "1");
        hold(ZR, kHolderRetired, P, "");
        db.flushCacheAndSaveDB();
    }

    // Count and total are passed as text because the fields hold text. An empty total is a case of
    // its own and counts as 0 in the sums.
    std::int32_t key(const std::string& name, const std::string& count, const std::string& total)
    {
        const std::int32_t id = named(kKindKey, name);
        db.setField(id, "cnt", count);
        db.setField(id, "total", total);
        return id;
    }
    // Adds a holding of one piece; person and key-ring holdings are mirrored by a link as the handover makes them.
    void hold(std::int32_t item, std::int32_t holderType, std::int32_t holder, const std::string& remark)
    {
        // A record can have several holdings in one field, separated by ";". The old text is read
        // first and kept in front, so repeated calls add holders in the order of the calls.
        std::string own = db.getField(item, "own");
        if (!own.empty())
            own += ";";
        db.setField(item, "own", own + HolderKeyOf(holderType, holder) + "=1|2025-01-10||" + remark);
        // Only persons and key rings get a link. Lost and retired pieces are known by the holding
        // alone, even though P is passed as their holder.
        if (holderType == kHolderPerson)
            db.link(item, holder, db.getClass(item), kKindPerson);
        if (holderType == kHolderKeyRing)
            db.link(item, holder, db.getClass(item), kKindKeyRing);
    }

    // The key ring choice is set here in either case, so the expected lists don't depend on the
    // default of the filter.
    TKeyBoxList list(int category, bool withRings = false)
    {
        TKeyBoxFilter f;
        f.category = category;
        f.withKeyRings = withRings;
        return build(f);
    }
    TKeyBoxList build(const TKeyBoxFilter& f) { return BuildKeyBoxList(f); }
    // Gives one entry for each row, not for each record, in the order of the list. The cells carry
    // a leading blank, hence " K" in the expected names.
    std::vector<std::string> names(const TKeyBoxList& l)
    {
        std::vector<std::string> out;
        for (const TKeyBoxRow& row : l.rows)
            out.push_back(row.cells[0]);
        return out;
    }
    // The pointer leads into the rows of l and is valid only as long as that list lives. With a
    // temporary list it may be compared within the same expression but not kept. Only the first
    // row of a record is found, so multi-line tests walk the rows themselves.
    const TKeyBoxRow* rowOf(const TKeyBoxList& l, std::int32_t record)
    {
        for (const TKeyBoxRow& row : l.rows)
            if (row.record == record)
                return &row;
        return nullptr;
    }

    std::int32_t S9 = 0, G = 0, S10 = 0, S100 = 0, Slost = 0, Sdefect = 0, Sring = 0;
    std::int32_t Z2 = 0, Z1 = 0, ZR = 0, B = 0, T1 = 0;
};

struct CategoryCase {
    const char* name;
    int category;
    std::vector<std::string> listed;
};

class KeyBoxCategoryTest : public KeyBoxTest, public ::testing::WithParamInterface<CategoryCase>
{
};

// The vectors are compared element by element, so a wrong order fails just as a missing or surplus
// record does.
TEST_P(KeyBoxCategoryTest, ListsWhatTheRuleKeeps)
{
    EXPECT_EQ(names(list(GetParam().category)), GetParam().listed);
}

// Natural sort puts S 9 before S 10 and S 100, where a plain text comparison would put it last of
// the three. Available keeps counts above zero: 3, 3 and 2, but neither K2's 0 nor S 100's -1. The
// minimum category also takes a count equal to the minimum, as S 9 with 3 at 3. For cylinders,
// installed and held pieces are taken off the total: Z 2 keeps 2 - 0 = 2, while Z 1 has 1 - 1 door
// = 0 and Z R has 1 - 1 retired = 0.
const CategoryCase kCategories[] = {
    {"AllKeysNaturallySorted",
     kbAllKeys,
     {" K", " K2", " K3", " S 9", " S 10", " S 100", " S defect", " S lost", " S ring"}},
    {"AvailableHidesZeroAndNegative", kbAvailableKeys, {" K", " S 9", " S 10"}},
    {"BelowMinimumListsCountEqualToMinimum", kbBelowMinimum, {" S 9", " S 10"}},
    {"IssuedNeedsPersonLinkAndPersonHolding", kbIssuedKeys, {" S 100"}},
    {"Lost", kbLostKeys, {" S lost"}},
    {"Defective", kbDefectiveKeys, {" S defect"}},
    {"SeparatorListsNothing", kbNothing, {}},
    {"AllCylinders", kbAllCylinders, {" Z 1", " Z 2", " Z R"}},
    {"AvailableCylindersLessDoorsAndHeldPieces", kbAvailableCylinders, {" Z 2"}},
    {"RetiredCylinders", kbRetiredCylinders, {" Z R"}},
};
// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Rules, KeyBoxCategoryTest, ::testing::ValuesIn(kCategories),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyBoxTest, BelowMinimumIsOfferedOnlyWithTheMinimumSetting)
{
    const auto without = KeyBoxCategories(false);
    EXPECT_EQ(std::count(without.begin(), without.end(), int(kbBelowMinimum)), 0);
    // The numbers are written out, so renumbering or reordering the categories fails here. The 0
    // stands between the key categories and the cylinder categories.
    EXPECT_EQ(KeyBoxCategories(true), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 10, 11, 12}));
    // -1 marks a column the list doesn't have. Code that indexes the cells with it must check for
    // that first.
    EXPECT_EQ(list(kbAllKeys).minimumColumn, -1) << "no minimum column without the setting";
}

TEST_F(KeyBoxTest, KeyRingsAreCandidatesOnlyWhenAsked)
{
    EXPECT_EQ(rowOf(list(kbAllKeys, false), R), nullptr);
    EXPECT_NE(rowOf(list(kbAllKeys, true), R), nullptr);
}

struct StockTextCase {
    const char* count;
    const char* total;
    const char* text;
};

class KeyBoxStockTextTest : public ::testing::TestWithParam<StockTextCase>
{
};

// A one-digit total gets two extra blanks after the separator, a longer one gets none: 5 becomes
// "von   5", but 12 becomes "von 12". An empty count or total is written as 0, and a negative
// count keeps its sign.
TEST_P(KeyBoxStockTextTest, CountVonTotalPadded)
{
    EXPECT_EQ(KeyBoxStockText(GetParam().count, GetParam().total, " von "), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, KeyBoxStockTextTest,
                         ::testing::Values(StockTextCase{"3", "5", "3 von   5 "}, StockTextCase{"", "", "0 von   0 "},
                                           StockTextCase{"4", "", "4 von   0 "},
                                           StockTextCase{"-1", "12", "-1 von 12 "},
                                           StockTextCase{"12", "120", "12 von 120 "}));

TEST_F(KeyBoxTest, StockCellsAreColouredBySignAndMinimumCellOnlyBelowTheMinimum)
{
    TKeyBoxFilter f;
    f.category = kbAllKeys;
    f.withKeyRings = false;
    f.minimumColumn = true;
    const TKeyBoxList l = build(f);
    // This check ends the test on failure, because the fixed index 5 is used on the headings and
    // cells below.
    ASSERT_EQ(l.minimumColumn, 5);
    EXPECT_EQ(l.headings[5], "min. ");
    EXPECT_EQ(rowOf(l, K)->stockColour, kStockPositiveColour);
    EXPECT_EQ(rowOf(l, K)->cells[kKeyBoxStockColumn], "3 von   5 ");
    // Colour 0 means no colour of its own. A count of zero gets it, being neither positive nor
    // negative.
    EXPECT_EQ(rowOf(l, K2)->stockColour, 0u);
    EXPECT_EQ(rowOf(l, S100)->stockColour, kStockNegativeColour);
    EXPECT_EQ(rowOf(l, S100)->cells[kKeyBoxStockColumn], "-1 von   1 ");
    // The cell colour is stricter than the minimum category: S 9 with 3 at minimum 3 is listed
    // there but isn't coloured here. Changing one comparison to match the other would break one of
    // the two tests.
    EXPECT_EQ(rowOf(l, S9)->minimumColour, 0u) << "count 3 at minimum 3";
    EXPECT_EQ(rowOf(l, S10)->minimumColour, kStockNegativeColour) << "count 2 below minimum 3";
    EXPECT_EQ(rowOf(l, S10)->cells[5], "3 ");
}

TEST_F(KeyBoxTest, SumsLineCountsRecordsTotalsAndAvailablePieces)
{
    const TKeyBoxList l = list(kbAllKeys);
    EXPECT_EQ(l.records, 9);
    // The totals in list order are 5 + 1 + 0 for the fixture's keys, then 3 + 2 + 1 + 1 + 1 + 1
    // for those added here, which gives 15.
    EXPECT_EQ(l.sumTotal, 15) << "K3's empty total counts 0";
    // 3 for K, 3 for S 9 and 2 for S 10. The -1 of S 100 is passed over, not subtracted, otherwise
    // the sum would be 7.
    EXPECT_EQ(l.sumAvailable, 8) << "only positive counts";
    EXPECT_EQ(l.sumText, "9 Einträge gefunden. Summe aller Exemplare: 15, Summe verfügbarer Exemplare: 8");
}

TEST_F(KeyBoxTest, KeyInTwoCabinetsSingleAndMultiLine)
{
    const std::int32_t c2 = named(kKindCabinet, "C2");
    // K already hangs in cabinet C on hook 12, so this link is its second. The hook belongs to the
    // link, not to the key, which is why each cabinet can show another one.
    db.link(K, c2, kKindKey, kKindCabinet);
    ASSERT_TRUE(db.setLinkAttr(K, c2, "po", "7"));
    TKeyBoxFilter f;
    f.category = kbAllKeys;
    f.name = "K";
    f.withKeyRings = false;
    TKeyBoxList single = build(f);
    const TKeyBoxRow* row = rowOf(single, K);
    ASSERT_NE(row, nullptr);
    // With two cabinets on one row no single hook would be right, so the hook cell stays empty
    // beside the collective text.
    EXPECT_EQ(row->cells[single.cabinetColumn], " (mehrere)");
    EXPECT_EQ(row->cells[single.hookColumn], "");

    // The same filter is used again with only this switch changed, so the record counts of both
    // lists can be compared at the end.
    f.cabinetsMultiLine = true;
    const TKeyBoxList multi = build(f);
    // These pointers lead into multi.rows, which is const and outlives them.
    std::vector<const TKeyBoxRow*> rows;
    for (const TKeyBoxRow& r : multi.rows)
        if (r.record == K)
            rows.push_back(&r);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->cells[multi.cabinetColumn], " C");
    EXPECT_EQ(rows[0]->cells[multi.hookColumn], " 12");
    EXPECT_EQ(rows[0]->cells[kKeyBoxStockColumn], "3 von   5 ");
    EXPECT_EQ(rows[1]->cells[multi.cabinetColumn], " C2");
    EXPECT_EQ(rows[1]->cells[multi.hookColumn], " 7");
    EXPECT_EQ(rows[1]->cells[kKeyBoxStockColumn], "") << "the stock stands on the first row only";
    EXPECT_FALSE(rows[1]->firstOfRecord);
    EXPECT_EQ(multi.records, single.records) << "a record counts once";
}

TEST_F(KeyBoxTest, KeyHeldByThreePersonsSingleAndMultiLine)
{
    const std::int32_t p3 = named(kKindPerson, "P3");
    const std::int32_t h = key("H", "0", "3");
    // Each call makes both a holding and a person link. The issued category needs the two
    // together, so a holding alone wouldn't bring the key into the list.
    hold(h, kHolderPerson, P, "a");
    hold(h, kHolderPerson, P2, "b");
    hold(h, kHolderPerson, p3, "c");
    TKeyBoxFilter f;
    f.category = kbIssuedKeys;
    f.withKeyRings = false;
    const TKeyBoxList single = build(f);
    // In this category column 5 holds the holders, while the list of all keys with a minimum
    // column has the minimum there. A column's index therefore depends on the list and has to be
    // taken from its fields.
    ASSERT_EQ(single.holdersColumn, 5);
    EXPECT_EQ(rowOf(single, h)->cells[5], " (mehrere)");
    // 0 means that the row has no single holder to point to, as here with three of them.
    EXPECT_EQ(rowOf(single, h)->holder, 0);
    EXPECT_EQ(rowOf(single, S100)->cells[5], " P");
    EXPECT_EQ(rowOf(single, S100)->holder, P) << "the one holder is the row's second object";

    f.holdersMultiLine = true;
    const TKeyBoxList multi = build(f);
    // Text and record number are compared as pairs, so a row with the right name but another
    // person's number fails too.
    std::vector<std::pair<std::string, std::int32_t>> holders;
    std::vector<std::string> remarks;
    for (const TKeyBoxRow& r : multi.rows)
        if (r.record == h) {
            holders.emplace_back(r.cells[5], r.holder);
            remarks.push_back(r.cells[multi.remarkColumn]);
        }
    EXPECT_EQ(holders, (std::vector<std::pair<std::string, std::int32_t>>{{" P", P}, {" P2", P2}, {" P3", p3}}));
    EXPECT_EQ(remarks, (std::vector<std::string>{" a", " b", " c"})) << "each holder's holding remark";
}

struct KeyBoxFilterCase {
    const char* name;
    TKeyBoxFilter filter;
    std::vector<std::string> listed;
};

TKeyBoxFilter keyBoxFilterOf(int category, std::function<void(TKeyBoxFilter&)> change)
{
    TKeyBoxFilter f;
    f.category = category;
    f.withKeyRings = false;
    change(f);
    return f;
}

class KeyBoxFilterTest : public KeyBoxTest, public ::testing::WithParamInterface<KeyBoxFilterCase>
{
};

// The case table is built before a fixture has created its records, so the numbers of G and B
// aren't known there. A -1 in the table stands for them and is replaced here, in a copy because
// the parameter is const.
TEST_P(KeyBoxFilterTest, KeepsOnlyMatchingRecords)
{
    TKeyBoxFilter f = GetParam().filter;
    if (f.keyGroup == -1)
        f.keyGroup = G;
    if (f.building == -1)
        f.building = B;
    EXPECT_EQ(names(build(f)), GetParam().listed);
}

// A quoted 12 finds only "A 12", an unquoted one also "A 123". For lengths "/" and "-" count
// alike: both "30/3" and "30-3" find "30/35" of Z 1 but not "30-40" of Z 2. Keys pass whatever
// length is typed. The building is reached through the door: Z 1 is in T1, and T1 is in B.
const KeyBoxFilterCase kKeyBoxFilters[] = {
    {"WithoutLockingSystem",
     keyBoxFilterOf(kbAvailableKeys, [](TKeyBoxFilter& f) { f.keySystem = kKeyBoxWithoutSystem; }),
     {" K", " S 10"}},
    {"OneLockingSystem", keyBoxFilterOf(kbAvailableKeys, [](TKeyBoxFilter& f) { f.keySystem = 1; }), {" S 9"}},
    {"KeyGroup",
     keyBoxFilterOf(kbAllKeys,
                    [](TKeyBoxFilter& f) {
                        f.keySystem = 1;
                        f.keyGroup = -1;
                    }),
     {" S 9"}},
    {"QuotedLockNumberIsAWholeWord",
     keyBoxFilterOf(kbAllKeys, [](TKeyBoxFilter& f) { f.lockCode = "\"12\""; }),
     {" S 10"}},
    {"LockNumberInsideWords",
     keyBoxFilterOf(kbAllKeys, [](TKeyBoxFilter& f) { f.lockCode = "12"; }),
     {" S 10", " S 100"}},
    {"NameTerms", keyBoxFilterOf(kbAllKeys, [](TKeyBoxFilter& f) { f.name = "s 10"; }), {" S 10", " S 100"}},
    {"NameMatchingNothing", keyBoxFilterOf(kbAllKeys, [](TKeyBoxFilter& f) { f.name = "xyz"; }), {}},
    {"LengthSanitised", keyBoxFilterOf(kbAllCylinders, [](TKeyBoxFilter& f) { f.length = "30/3"; }), {" Z 1"}},
    {"LengthOtherSeparatorAlike",
     keyBoxFilterOf(kbAllCylinders, [](TKeyBoxFilter& f) { f.length = "30-3"; }),
     {" Z 1"}},
    {"LengthIgnoredForKeys",
     keyBoxFilterOf(kbAvailableKeys, [](TKeyBoxFilter& f) { f.length = "99"; }),
     {" K", " S 9", " S 10"}},
    {"Building", keyBoxFilterOf(kbAllCylinders, [](TKeyBoxFilter& f) { f.building = -1; }), {" Z 1"}},
};
INSTANTIATE_TEST_SUITE_P(Filters, KeyBoxFilterTest, ::testing::ValuesIn(kKeyBoxFilters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyBoxTest, TextsComeInEnglishFromTheShippedLanguageFile)
{
    LanguageScope english(lngEnglish, true);
    EXPECT_EQ(KeyBoxCategoryText(kbAvailableKeys), "available keys");
    EXPECT_EQ(KeyBoxSeveralText(), " (several)");
    EXPECT_EQ(BarcodeText(3), "This code is already in use.");
    // A list without rows still has its sums line, with zeros.
    EXPECT_EQ(list(kbNothing).sumText, "0 entries found. Sum of all pieces: 0, Sum of available pieces: 0");
}

TEST(KeyBoxThrottle, ReloadsAtMostOnceInTenSecondsOfAMonotonicClock)
{
    using namespace std::chrono;
    // The start lies five seconds before a full day of the clock, so the steps below cross
    // midnight.
    steady_clock::time_point now{hours(23) + minutes(59) + seconds(55)};
    // The throttle asks this function for the time, so the test moves the clock without waiting.
    // The variable is captured by reference and must outlive the throttle.
    TReloadThrottle throttle([&now] { return now; });
    EXPECT_TRUE(throttle.due()) << "the first fill reloads";
    now += seconds(5);
    EXPECT_FALSE(throttle.due());
    now += seconds(5);
    EXPECT_FALSE(throttle.due()) << "10 seconds are not more than 10";
    now += milliseconds(1);
    // 10.001 seconds after the first reload. The two refusals in between didn't restart the
    // interval; had they done so, only 0.001 seconds would have passed since the last one and this
    // would be refused.
    EXPECT_TRUE(throttle.due()) << "past midnight of the wall clock as well";
    now += seconds(3);
    // The accepted reload did start a new interval, of which 3 seconds have passed.
    EXPECT_FALSE(throttle.due());
}

} // namespace
