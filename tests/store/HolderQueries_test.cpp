// What views and documents read from holder lists: display texts, counts, markings, placeholders, due holdings.
#include "CoreModelTestSupport.h"

#include "foundation/StringList.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/RecordParseCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Checks the queries that read holdings out of the text in a record's "own" field. The tests store
// entries there with setOwn, ask the query functions, and compare the answers with values that can
// be worked out by hand from that text. The due-holdings fixture builds on the first one: it keeps
// the same key and person and adds people with leaving dates or a department, a key ring and
// further keys. Its tests name the expected holdings by their remarks.
const std::string kGuid = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";

class HolderQueriesTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        key = named(4, "Haupteingang");
        person = named(5, "Meier");
    }
    // Replaces the whole holder list of the record, so entries from an earlier call in the same
    // test are gone.
    void setOwn(std::int32_t id, const std::string& text)
    {
        db.setField(id, "own", text);
        db.flushCacheAndSaveDB();
    }
    std::string p(std::int32_t id) { return std::to_string(id); }

    std::int32_t key = 0;
    std::int32_t person = 0;
};

TEST_F(HolderQueriesTest, DisplayTextPerHolderType)
{
    const std::int32_t ring = named(14, "Bund 1");
    // Types with a fixed text ignore the id, as the cabinet with id 9 shows. A lost holding names
    // its last holder only when it has one: id 0 gives just "verloren". The types 8 and -1 stand
    // for values outside the known range and must give a text rather than fail.
    const std::vector<std::pair<THolderRef, std::string>> cases = {
        {{kHolderNotSet, 0}, "unbekannt"},
        {{kHolderSupplier, 0}, "Hersteller"},
        {{kHolderStock, 0}, "Schlüsselschrank"},
        {{kHolderCabinet, 9}, "Schlüsselschrank"},
        {{kHolderRetired, 0}, "Defekt"},
        {{kHolderLost, person}, "verloren von Meier"},
        {{kHolderLost, 0}, "verloren"},
        {{kHolderPerson, person}, db.formatItem(person, false, 40)},
        {{kHolderKeyRing, ring}, db.formatItem(ring, false, 40)},
        {{8, 0}, "Type Error"},
        {{-1, 0}, "Type Error"},
    };
    for (const auto& [ref, expected] : cases)
        EXPECT_EQ(HolderDisplayText(ref), expected) << ref.holderType;
    // The expected text above comes from formatItem itself, so two empty strings would also
    // compare equal. This rules that out, and the last line of the test does the same for the
    // deleted person.
    EXPECT_NE(HolderDisplayText({kHolderPerson, person}), "");
    ASSERT_TRUE(db.deleteRecord(person));
    EXPECT_EQ(HolderDisplayText({kHolderPerson, person}), db.formatItem(person, false, 40))
        << "inactive holders are still named";
    EXPECT_NE(HolderDisplayText({kHolderPerson, person}), "");
}

TEST_F(HolderQueriesTest, CountsSumsAndHolderIds)
{
    // The person entries are E5, E6 and E7, which makes three holdings. Their quantities "2", "x"
    // and "" add up to 2, because text that is no number and an empty quantity both count 0. The
    // issued quantity runs over all types: 2 + 0 + 1 + 3 + 1 + 0 = 7, lost and retired pieces
    // included.
    setOwn(key, "E5=2|2024-01-01;E6=x|2024-01-02;F5=1|2024-01-03;G0=3|2024-01-04;H9=1|2024-01-05;E7=|2024-01-06");
    EXPECT_EQ(CountHoldings(key, kHolderPerson, false), 3);
    EXPECT_EQ(CountHoldings(key, kHolderPerson, true), 2) << "a quantity that is no number counts 0";
    EXPECT_EQ(CountHoldings(key, kHolderRetired, true), 3);
    EXPECT_EQ(CountHoldings(key, kHolderStock, false), 0);
    EXPECT_EQ(CountIssuedQuantity(key), 7);
    EXPECT_EQ(ids(HolderIdsOfType(key, kHolderPerson).get()), (std::vector<std::int32_t>{5, 6, 7}));
    EXPECT_EQ(ids(HolderIdsOfType(key, kHolderLost).get()), (std::vector<std::int32_t>{5}));
    EXPECT_EQ(CountIssuedQuantity(0), 0);
}

TEST_F(HolderQueriesTest, CopyIds)
{
    // The copy id is the fifth field counted from the date. The second entry has none, "a-12"
    // occurs at two holders, and the last entry is a lost piece.
    setOwn(key, "E5=1|2024-01-01||||a-12;E5=1|2024-01-02;E5=1|2024-01-03||||B-7;E6=1|2024-01-04||||a-12;"
                "F6=1|2024-01-05||||Z-1");
    EXPECT_TRUE(HasHoldingWithCopyId(key, "A-12"));
    EXPECT_TRUE(HasHoldingWithCopyId(key, "z-1")) << "lost pieces are still out";
    EXPECT_FALSE(HasHoldingWithCopyId(key, "A-13"));

    TStringList collected;
    // The list already holds an id that the key has too. Collecting keeps what is there and adds
    // each id once, so "B-7" is not repeated and "a-12" from holders 5 and 6 appears a single
    // time.
    collected.add("B-7");
    CollectCopyIds(key, collected);
    EXPECT_EQ(collected.text(), "B-7\r\na-12\r\nZ-1\r\n");

    // No language file here: the count phrase falls back to the bare number.
    EXPECT_EQ(HolderCopyIdsText(key, 5), " (3) (a-12, B-7)");
    // The number counts holdings, not ids, and lost ones belong to it: E6 and F6 make 2. For
    // holder 5 above it is 3 although only two of the three holdings carry an id.
    EXPECT_EQ(HolderCopyIdsText(key, 6), " (2) (a-12, Z-1)");
    const std::int32_t single = named(5, "Einzeln");
    // A single holding gets no count, so without a copy id nothing is left to show and the text is
    // empty.
    setOwn(key, "E" + p(single) + "=1|2024-01-01");
    EXPECT_EQ(HolderCopyIdsText(key, single), "");
    setOwn(key, "E" + p(single) + "=1|2024-01-01||||K-1");
    EXPECT_EQ(HolderCopyIdsText(key, single), " (K-1)");
}

TEST_F(HolderQueriesTest, PlaceholdersOfAHolding)
{
    const std::int32_t cabinet = named(8, "Schrank");
    // The hook number is an attribute of the link between key and cabinet, not of the holding.
    // Without this link "handover.hook" would have no 17 to find.
    db.link(key, cabinet, 4, 8);
    ASSERT_TRUE(db.setLinkAttr(key, cabinet, "po", "17"));
    storeSession().LoggedInUserName = "Anna";
    // The date format lives outside the fixture, so the values found here are kept and put back in
    // the last lines of the test.
    const char savedOrder = gDateOrder;
    const char savedSep = gDateSep;
    const PackedDateFormatter savedFormatter = gPackedDateToText;
    setDateFormatFromSample("dd.mm.yyyy");
    setLocaleShortDateFormat("dd.MM.yyyy");

    TOwnerInfo h;
    // The entry leaves out quantity and deadline on purpose. The quantity then reads "1", whereas
    // CountHoldings takes an empty one as 0, and the deadline is filled in as 06.03.2025, a year
    // and a day after the 5 March 2024 that counts as today.
    ASSERT_EQ(h.parse("E" + p(person) + "=|2024-03-01||mit Ausweis|R-9|A-12||09:41:10|" + p(cabinet) + "|" + kGuid, key,
                      0, true),
              Status::Ok);
    TStringList values;
    values.add("handover.remark=alt");
    TIdsByKind ids{};
    // A leftover id of a kind the holding does not refer to. The call must reset it to 0, or a
    // document would be filled from an unrelated record.
    ids[3] = 99;
    TOwnerInfo::fillPlaceholders(&h, true, values, ids);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"item.copyid", "A-12"},
        {"handover.date", "01.03.2024"},
        {"handover.time", "09:41:10"},
        {"handover.returndeadline", "06.03.2025"},
        {"handover.user", "Anna"},
        {"handover.remark", "mit Ausweis"},
        {"handover.documentnumber", "R-9"},
        {"handover.guid", kGuid},
        {"handover.quantity", "1"},
        {"handover.hook", "17"},
        {"item.hook", "17"},
        {"handover.actionverb", "ausgegeben"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(values.value(name), value) << name;
    EXPECT_EQ(values.count(), static_cast<int>(expected.size())) << "a present name is replaced, not added";
    EXPECT_EQ(ids[4], key);
    EXPECT_EQ(ids[5], person);
    EXPECT_EQ(ids[8], cabinet);
    EXPECT_EQ(ids[3], 0);

    // The same values and ids are used again, so each answer must overwrite the one before.
    // Without a cabinet the hook has to become empty, not stay at "17".
    h.date.clear();
    h.deadline = "2024-04-30";
    h.action = 5;
    h.cabinetId = 0;
    TOwnerInfo::fillPlaceholders(&h, true, values, ids);
    EXPECT_EQ(values.value("handover.date"), "05.03.2024") << "today";
    EXPECT_EQ(values.value("handover.returndeadline"), "30.04.2024");
    EXPECT_EQ(values.value("handover.actionverb"), "verloren");
    EXPECT_EQ(values.value("handover.hook"), "");
    // With false as the second argument a missing deadline stays empty; the first call, with true,
    // filled one in.
    h.deadline.clear();
    TOwnerInfo::fillPlaceholders(&h, false, values, ids);
    EXPECT_EQ(values.value("handover.returndeadline"), "");
    gDateOrder = savedOrder;
    gDateSep = savedSep;
    gPackedDateToText = savedFormatter;
    setLocaleShortDateFormat("");
}

// Today is 2024-03-05: seven days ahead is 2024-03-12.
class DueHoldingsTest : public HolderQueriesTest
{
protected:
    void SetUp() override
    {
        HolderQueriesTest::SetUp();
        leaving = named(5, "Geht");
        db.setField(leaving, "Out", "2024-03-10");
        staying = named(5, "Bleibt");
        db.setField(staying, "Out", "2024-04-01");
        buying = named(5, "Kauft");
        db.setField(buying, "Abt", "Einkauf");
        ring = named(14, "Bund");
        key2 = named(4, "Nebeneingang");
        retired = named(4, "Alt");
        // Each remark tells why its entry is due or not. The last entry has the earliest handover
        // date, which puts it first in the results, and its deadline "soon" cannot be read as a
        // date but is listed as due all the same.
        setOwn(key, "E" + p(person) + "=1|2024-01-01|2024-03-12|on the limit;" + "E" + p(person) +
                        "=1|2024-01-02|2024-03-13|a day later;" + "E" + p(person) + "=1|2024-01-03||no deadline;" +
                        "E" + p(leaving) + "=1|2024-01-04||leaves soon;" + "F" + p(leaving) +
                        "=1|2024-01-05||lost by the leaver;" + "E" + p(staying) + "=1|2024-01-06|2024-03-01|overdue;" +
                        "E" + p(staying) + "=1|2024-01-07|2024-03-20|leaves later;" + "H" + p(ring) +
                        "=1|2024-01-08|2024-03-01|ring overdue;" + "E" + p(buying) +
                        "=1|2024-01-09|2024-03-02|buyer overdue;" + "E" + p(person) + "=1|2023-12-31|soon|not a date");
        setOwn(ring, "E" + p(buying) + "=1|2024-01-01|2024-03-03|ring of the buyer");
        setOwn(key2, "G0=1|2024-01-01|2024-02-01|retired overdue");
        setOwn(retired, "E" + p(person) + "=1|2024-01-01|2024-01-01|on a deleted key");
        // Deleted only after its overdue holding is stored, so the entry is missing from the
        // results because of the deletion and not because it was never there.
        ASSERT_TRUE(db.deleteRecord(retired));
        ownBefore = db.getField(key, "own");
    }
    static std::vector<std::string> remarks(const TOwnersInfoList& list)
    {
        std::vector<std::string> out;
        for (const auto& h : list)
            out.push_back(h->remark);
        return out;
    }

    std::int32_t leaving = 0, staying = 0, buying = 0, ring = 0, key2 = 0, retired = 0;
    std::string ownBefore;
};

TEST_F(DueHoldingsTest, DeadlinesAndLeavingDatesWithinTheDays)
{
    // The limit is 2024-03-12, and that day itself counts. "leaves soon" has no deadline but its
    // holder goes on 2024-03-10; the lost piece of the same person is left out. The holdings of
    // keys come first, then those of the ring.
    auto due = ListDueHoldings(7, 0, "");
    EXPECT_EQ(remarks(*due),
              (std::vector<std::string>{"not a date", "on the limit", "leaves soon", "overdue", "ring overdue",
                                        "buyer overdue", "retired overdue", "ring of the buyer"}));
    // The listed holdings must point to the list returned here, not to the one they were read
    // from.
    for (const auto& h : *due)
        EXPECT_EQ(h->owner, due.get());
    EXPECT_EQ(db.getField(key, "own"), ownBefore) << "listing changes no record";
}

TEST_F(DueHoldingsTest, LimitDateAndDepartment)
{
    struct Case {
        int days;
        TPackedDate until;
        std::string department;
        std::vector<std::string> expected;
    };
    // A limit date wins over the number of days: 40 days would reach into April, yet with 2 March
    // given the holding due on 3 March is missing. Without one, -3 days from 5 March gives 2
    // March. The department is compared without regard to case and sorts out persons only, so ring
    // and retired holdings pass even for "Verkauf".
    const std::vector<Case> cases = {
        {0, packDate(2024, 3, 1), "", {"not a date", "overdue", "ring overdue", "retired overdue"}},
        {-3, 0, "", {"not a date", "overdue", "ring overdue", "buyer overdue", "retired overdue"}},
        {40, packDate(2024, 3, 2), "einkauf", {"ring overdue", "buyer overdue", "retired overdue"}},
        {7, 0, "EINKAUF", {"ring overdue", "buyer overdue", "retired overdue", "ring of the buyer"}},
        {30, 0, "Verkauf", {"ring overdue", "retired overdue"}},
    };
    for (const Case& c : cases) {
        auto due = ListDueHoldings(c.days, c.until, c.department);
        EXPECT_EQ(remarks(*due), c.expected) << c.days << " " << c.until << " " << c.department;
    }
}

// Listing the deadlines reads each key's holder list and each holding's person's leaving date and department: cut
// from the stored lines, with no record parsed whole (a person holding many keys is a long record).
TEST_F(DueHoldingsTest, ReadsTheHoldersFieldsWithoutParsingTheirRecords)
{
    for (const char* department : {"", "Einkauf"}) {
        const std::int64_t before = RecordParseCount();
        // An empty list would also parse no record, so the count below proves something only if
        // holdings were found.
        EXPECT_FALSE(ListDueHoldings(7, 0, department)->empty());
        EXPECT_EQ(RecordParseCount() - before, 0) << department;
    }
}

TEST_F(DueHoldingsTest, NothingWithoutAnOpenDatabase)
{
    MainDB = nullptr;
    // The answer is an empty list, not a null pointer, so callers can use it without asking first.
    EXPECT_EQ(ListDueHoldings(7, 0, "")->count(), 0);
}

} // namespace
