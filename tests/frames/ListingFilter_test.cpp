// The filter chain of the record lists on a small database: building with its parts, department, company, extern,
// the page's two filters, deleted records and a second kind.
#include "frames/ListingFilter.h"
#include "shell/KeySystemList.h"
#include "store/ItemKinds.h"

#include "store/CoreModelTestSupport.h"

#include "foundation/ItemListUnit.h"

#include <gtest/gtest.h>

namespace
{

// The tests fill a small database with buildings, doors and key holders, hand CollectListIds a
// settings object and compare the ids that come back, order included. The fixture's records differ
// just enough that each filter has something to keep and something to drop. As a building filter,
// the value below asks for records linked to no building, whereas 0 switches the filter off.
constexpr std::int32_t kWithoutBuilding = 2147483647;

class ListingFilterTest : public CoreModelTest
{
protected:
    // The values are near misses on purpose. Departments "Einkauf" and "einkauf" differ only in
    // case, and "Einkauf Nord" merely begins the same. The two company names differ in case
    // including the umlaut. The extern field is "1", absent and "0".
    void SetUp() override
    {
        CoreModelTest::SetUp();
        house = named(kKindBuilding, "Haus");
        part = named(kKindBuilding, "Anbau");
        // Makes "Anbau" a part of "Haus". The second door is linked to the part alone, so the
        // filter can find it under the house only by way of this relation.
        db.addDaughter(house, part);
        other = named(kKindBuilding, "Halle");
        doorInHouse = door("Tür 1", house);
        doorInPart = door("Tür 2", part);
        doorElsewhere = door("Tür 3", other);
        doorNowhere = door("Tür 4", 0);
        anna = holder("Anna", "Einkauf", "Müller GmbH", "1", house);
        bert = holder("Bert", "einkauf", "", "", 0);
        carl = holder("Carl", "Einkauf Nord", "müller gmbh", "0", other);
    }

    // Building 0 creates the door without a link, which is the case the filter for records without
    // a building looks for.
    std::int32_t door(const std::string& name, std::int32_t building)
    {
        const std::int32_t id = named(kKindDoor, name);
        if (building != 0)
            db.link(id, building, kKindDoor, kKindBuilding);
        return id;
    }
    // An empty ext leaves the field out altogether, so that a missing value can be told from a
    // stored "0". Department and company are set even when they are empty.
    std::int32_t holder(const std::string& name, const std::string& dept, const std::string& firm,
                        const std::string& ext, std::int32_t building)
    {
        const std::int32_t id = named(kKindPerson, name);
        db.setField(id, "Abt", dept);
        db.setField(id, "Firm", firm);
        if (!ext.empty())
            db.setField(id, "ext", ext);
        if (building != 0)
            db.link(id, building, kKindPerson, kKindBuilding);
        return id;
    }
    std::vector<std::int32_t> collect(const TListFilterSettings& settings)
    {
        // The collected list is a temporary that lives until the end of this statement; ids hands
        // back a vector of its own, so nothing refers to the list afterwards.
        return ids(CollectListIds(db, settings).get());
    }
    // Sets the kind only. The other settings keep their defaults, which filter nothing but deleted
    // records.
    static TListFilterSettings holders()
    {
        TListFilterSettings s;
        s.itemKind = kKindPerson;
        return s;
    }

    std::int32_t house = 0, part = 0, other = 0;
    std::int32_t doorInHouse = 0, doorInPart = 0, doorElsewhere = 0, doorNowhere = 0;
    std::int32_t anna = 0, bert = 0, carl = 0;
};

TEST_F(ListingFilterTest, DepartmentComparesWholeUpperCasedTextAndAllEntryFiltersNothing)
{
    TListFilterSettings s = holders();
    // The all entry must be recognised in any spelling of upper and lower case, just as the
    // departments are compared.
    for (const char* all : {"alle Abteilungen", "ALLE ABTEILUNGEN", "Alle abteilungen"}) {
        s.department = all;
        EXPECT_EQ(collect(s), (std::vector{anna, bert, carl})) << all;
    }
    // Upper-cased, the departments of anna and bert equal the filter; "EINKAUF NORD" does not,
    // because the whole text counts and not its beginning.
    s.department = "EINKAUF";
    EXPECT_EQ(collect(s), (std::vector{anna, bert}));
    s.department = "";
    EXPECT_EQ(collect(s), (std::vector{anna, bert, carl}));
}

TEST_F(ListingFilterTest, CompanyComparesWholeUpperCasedText)
{
    TListFilterSettings s = holders();
    // The umlaut has to be upper-cased too. If only ASCII letters were changed, "Müller GmbH"
    // would become "MüLLER GMBH" and neither holder would be found.
    s.company = "MÜLLER GMBH";
    EXPECT_EQ(collect(s), (std::vector{anna, carl}));
    s.company = "Müller";
    EXPECT_TRUE(collect(s).empty());
}

// The company box's all-entry lists everyone, also while the language file has no text of its own for it.
TEST_F(ListingFilterTest, TheCompanyBoxsAllEntryKeepsEveryone)
{
    TListFilterSettings s = holders();
    s.company = ListText(267);
    // Makes sure that an entry text exists. With an empty one the test would no longer be about
    // the all entry.
    ASSERT_FALSE(s.company->empty());
    EXPECT_EQ(collect(s), (std::vector{anna, bert, carl}));
}

TEST_F(ListingFilterTest, ExternEntriesAllExternalInternal)
{
    TListFilterSettings s = holders();
    s.externEntry = ExternAll;
    EXPECT_EQ(collect(s), (std::vector{anna, bert, carl}));
    s.externEntry = ExternOnly;
    EXPECT_EQ(collect(s), (std::vector{anna}));
    // Internal is everyone not marked external: bert without the field and carl with "0" are
    // treated alike.
    s.externEntry = InternOnly;
    EXPECT_EQ(collect(s), (std::vector{bert, carl}));
}

TEST_F(ListingFilterTest, BuildingKeepsRecordsInItOrItsPartsAndNoneKeepsThoseWithout)
{
    TListFilterSettings s;
    s.itemKind = kKindDoor;
    s.building = house;
    EXPECT_EQ(collect(s), (std::vector{doorInHouse, doorInPart}));
    // The relation works downwards only: the part finds its own door but not the one linked to the
    // house.
    s.building = part;
    EXPECT_EQ(collect(s), (std::vector{doorInPart}));
    // Must not be confused with 0 below: this value keeps only the fourth door, while 0 keeps all
    // four.
    s.building = kWithoutBuilding;
    EXPECT_EQ(collect(s), (std::vector{doorNowhere}));
    s.building = 0;
    EXPECT_EQ(collect(s).size(), 4u);

    TListFilterSettings people = holders();
    people.building = house;
    EXPECT_EQ(collect(people), (std::vector{anna}));
    people.building = kWithoutBuilding;
    EXPECT_EQ(collect(people), (std::vector{bert}));
}

TEST_F(ListingFilterTest, PageFiltersDeletedRecordsAndSecondKind)
{
    TListFilterSettings s = holders();
    // Both page filters must agree before a record is kept. The first drops bert, the second carl,
    // and anna passes both.
    s.filterA = [this](std::int32_t id) { return id != bert; };
    s.filterB = [this](std::int32_t id) { return id != carl; };
    EXPECT_EQ(collect(s), (std::vector{anna}));

    ASSERT_TRUE(db.deleteRecord(bert));
    TListFilterSettings plain = holders();
    EXPECT_EQ(collect(plain), (std::vector{anna, carl}));
    // The deleted bert comes back in his old place between the others, not at the end.
    plain.showDeleted = true;
    EXPECT_EQ(collect(plain), (std::vector{anna, bert, carl}));

    // Both kinds arrive in one list. Bert is missing again, since showDeleted is off in these new
    // settings.
    TListFilterSettings two;
    two.itemKind = kKindBuilding;
    two.secondKind = kKindPerson;
    EXPECT_EQ(collect(two), (std::vector{house, part, other, anna, carl}));
}

// Each begin hands out a new number and makes the earlier ones outdated. A fill that is still
// running can therefore ask with its own number whether a later one has started: after two calls
// the first is superseded and the counter holds the second.
TEST(FillSequence, OnlyTheNewestFillMayWrite)
{
    TFillSequence fills;
    const std::int32_t first = fills.begin();
    const std::int32_t second = fills.begin();
    EXPECT_TRUE(fills.superseded(first));
    EXPECT_FALSE(fills.superseded(second));
    EXPECT_EQ(*fills.counter(), second);
}

} // namespace
