// The relations of keys, doors and holders: one per key, door and holder, the layout led by one kind with repeated
// lines left out, the order of keyless relations, the lead box that keeps one field, and the sort inside groups.
#include "PlanFixture.h"

#include "admin/RelationsUnit.h"
#include "tables/FieldCatalogue.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{

using namespace plantest;
using namespace relations;

class RelationsTest : public PlanFixture
{
protected:
    void SetUp() override
    {
        PlanFixture::SetUp();
        ASSERT_TRUE(
            FieldCatalogue.loaded() ||
            LoadFieldCatalogueFile(FieldCatalogue, std::string(CLAVORA_SOURCE_DIR) + "/data/System/Fields.csv", true));
        model.fillFieldBoxes();
    }
    void holdBy(std::int32_t k, std::int32_t holder)
    {
        auto list = LoadHoldersOf(k, 0, true);
        auto h = std::make_unique<TOwnerInfo>();
        h->item = k;
        h->holderType = kHolderPerson;
        h->holderId = holder;
        h->quantity = "1";
        h->date = "2024-01-01";
        (void)list->add(std::move(h));
        db.setField(k, "own", list->toText());
    }
    // Only the first field of the lead box and of the visible boxes checked.
    void onlyFirstFields(std::initializer_list<TLead> visible)
    {
        for (int b = 0; b < kLeadCount; ++b) {
            TFieldBox& box = model.boxes[static_cast<std::size_t>(b)];
            box.checked.assign(box.fields.size(), false);
            box.checked[0] = true;
            box.visible = std::find(visible.begin(), visible.end(), static_cast<TLead>(b)) != visible.end();
        }
    }
    std::vector<std::string> firstColumn() const
    {
        std::vector<std::string> out;
        for (int row = 1; row < model.cells.rowCount(); ++row)
            out.push_back(model.cells.cell(0, row));
        return out;
    }
    TRelationsModel model;
};

TEST_F(RelationsTest, AKeyWithTwoHoldersAndThreeDoorsCollapsesWhenOnlyKeyFieldsShow)
{
    const std::int32_t k = key("K", 0, "2");
    holdBy(k, named(kKindPerson, "P1"));
    holdBy(k, named(kKindPerson, "P2"));
    for (const char* name : {"D1", "D2", "D3"})
        db.link(k, door(name), kKindKey, kKindDoor);
    const std::int32_t lonely = key("Allein", 0, "2");

    model.collect();
    ASSERT_EQ(model.relations.size(), 7u);
    EXPECT_EQ(
        std::count_if(model.relations.begin(), model.relations.end(), [k](const TRelation& r) { return r.key == k; }),
        6);
    EXPECT_EQ(model.relations.back().key, lonely);
    EXPECT_EQ(model.relations.back().door, 0);
    EXPECT_EQ(model.relations.back().holder, 0);

    onlyFirstFields({LeadKeys});
    model.layout(LeadKeys);
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{" Allein", " K"}));
    EXPECT_EQ(model.cells.colCount(), 1);

    onlyFirstFields({LeadKeys, LeadPersons, LeadDoors});
    model.layout(LeadKeys);
    EXPECT_EQ(model.cells.rowCount(), 1 + 1 + 6);
    EXPECT_EQ(model.cells.colCount(), 3);
    EXPECT_EQ(model.nameColumn, 1) << "the holders' names sort inside each key";
    EXPECT_EQ(model.cells.cell(1, 2), " P1");
    EXPECT_EQ(model.cells.cell(1, 5), " P2");
}

TEST_F(RelationsTest, WithDoorsLeadingKeylessRelationsComeLastInKeyOrder)
{
    const std::int32_t b = key("B", 0, "2");
    const std::int32_t a = key("A", 0, "2");
    const std::int32_t withDoor = key("C", 0, "2");
    db.setField(b, "n2", "b2");
    db.setField(a, "n2", "a2");
    db.link(withDoor, door("Tor"), kKindKey, kKindDoor);
    model.collect();
    onlyFirstFields({LeadDoors, LeadKeys});
    // The keys' second field instead of their name: no name column sorts the keys inside a door.
    TFieldBox& keyBox = model.boxes[LeadKeys];
    keyBox.checked[0] = false;
    for (std::size_t i = 0; i < keyBox.fields.size(); ++i)
        if (keyBox.fields[i]->DBField == "n2")
            keyBox.checked[i] = true;
    model.layout(LeadDoors);
    ASSERT_EQ(model.cells.rowCount(), 4);
    std::vector<std::int32_t> keys;
    for (int row = 1; row < 4; ++row)
        keys.push_back(model.relationOfRow(row)->key);
    EXPECT_EQ(keys, (std::vector<std::int32_t>{withDoor, b, a}));
    EXPECT_EQ(model.cells.cell(0, 1), " Tor");
}

TEST_F(RelationsTest, TheLeadBoxKeepsOneFieldAndTheFirstColumnDoesNotSort)
{
    key("Z", 0, "2");
    key("A", 0, "2");
    model.collect();
    onlyFirstFields({LeadKeys});
    TFieldBox& lead = model.boxes[LeadKeys];
    lead.checked.assign(lead.fields.size(), false);
    lead.visible = false;
    model.layout(LeadKeys);
    EXPECT_TRUE(lead.checked[0]);
    EXPECT_TRUE(lead.visible);
    const std::vector<std::string> before = firstColumn();
    EXPECT_EQ(before, (std::vector<std::string>{" A", " Z"}));
    model.sortLeadGroupsByColumn(0);
    EXPECT_EQ(firstColumn(), before);
}

TEST_F(RelationsTest, ARowIsLeftOutOnlyWhenItEqualsARowOfItsRunOfEqualFirstCells)
{
    // Keys led by name, shown by their addition and their door: A, C, D and E share the addition "x".
    const std::int32_t d1 = door("D1");
    const std::int32_t d2 = door("D2");
    struct Case {
        const char* name;
        const char* addition;
        std::int32_t door;
    };
    const Case cases[] = {{"A", "x", d1}, {"B", "y", 0}, {"C", "x", d1}, {"D", "x", d1}, {"E", "x", d2}};
    std::vector<std::int32_t> keys;
    for (const Case& c : cases) {
        keys.push_back(key(c.name, 0, "2"));
        db.setField(keys.back(), "n2", c.addition);
        if (c.door != 0)
            db.link(keys.back(), c.door, kKindKey, kKindDoor);
    }
    model.collect();
    onlyFirstFields({LeadKeys, LeadDoors});
    TFieldBox& keyBox = model.boxes[LeadKeys];
    keyBox.checked.assign(keyBox.fields.size(), false);
    for (std::size_t i = 0; i < keyBox.fields.size(); ++i)
        keyBox.checked[i] = keyBox.fields[i]->DBField == "n2";
    model.layout(LeadKeys);

    std::vector<std::vector<std::string>> rows;
    std::vector<std::int32_t> shownKeys;
    for (int row = 1; row < model.cells.rowCount(); ++row) {
        rows.push_back(model.cells.rowTexts(row));
        shownKeys.push_back(model.relationOfRow(row)->key);
    }
    // C equals A, but B's row stands between them; D equals C in every cell; E differs from D in its last cell.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{" x", " D1"}, {" y", ""}, {" x", " D1"}, {" x", " D2"}}));
    EXPECT_EQ(shownKeys, (std::vector<std::int32_t>{keys[0], keys[1], keys[2], keys[4]}));
}

} // namespace
