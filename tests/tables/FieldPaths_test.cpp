// Dotted field paths and placeholder names evaluated on a small client.
#include "tables/FieldPaths.h"

#include "FieldTestDatabase.h"

#include <gtest/gtest.h>

namespace
{

// Evaluates dotted paths on the linked records of the shared test database, through two entry
// points. ValueOfPath starts at a record and steps along its links, while FieldValueOfPath
// resolves placeholders whose first word names the record itself or a slot of the record set. The
// set is indexed by kind, starts with zeros, meaning no record, and is filled by the tests as they
// go.
class FieldPaths : public FieldTestDatabase
{
protected:
    TIdsByKind records{};
};

TEST_F(FieldPaths, ValueOfPathStepsAlongLinks)
{
    // A leading word for the record's own kind may be left out, and a path that ends on a linked
    // record gives its name. "person" to "depot.name" is empty because only the key is linked to
    // the cabinet.
    const std::vector<std::tuple<std::int32_t, std::string, std::string>> cases = {
        {door, "door.lock.keysystem", "Hauptanlage"},
        {door, "lock.keysystem", "Hauptanlage"},
        {door, "lock.lockid", "K17"},
        {door, "lock", "Z1"},
        {door, "house.name", "Haus A"},
        {door, "name", "Tür 1"},
        {door, "", "Tür 1"},
        {door, ".roomno", "101"},
        {door, " Door . Floor ", "EG"},
        {key, "name", "S1 [blau]"},
        {person, "name", "Müller, Anna"},
        {cylinder, "name", "Z1"},
        {building, "name", "Haus A"},
        {cabinet, "name", "Schrank 1"},
        {person, "key.lockid", "K17"},
        {person, "depot.name", ""},
        {key, "depot.name", "Schrank 1"},
        {key, "keysystem.anything", "Hauptanlage"},
        {door, "nosuchfield", ""},
        {0, "name", ""},
    };
    for (const auto& [record, path, expected] : cases)
        EXPECT_EQ(ValueOfPath(record, path, nullptr), expected) << record << " " << path;
}

TEST_F(FieldPaths, KeyReachesDoorAndBuildingThroughItsRepresentativeDoor)
{
    // Without a person the first door with a building represents the key.
    EXPECT_EQ(ValueOfPath(key, "door.name", nullptr), "Tor B");
    EXPECT_EQ(ValueOfPath(key, "house.name", nullptr), "Haus B");

    // The holder's building is preferred.
    records[5] = person;
    EXPECT_EQ(ValueOfPath(key, "door.name", &records), "Tür 1");
    EXPECT_EQ(ValueOfPath(key, "door.roomno", &records), "101");
    EXPECT_EQ(ValueOfPath(key, "house.name", &records), "Haus A");

    // A building or door given in the record set wins.
    records[2] = otherBuilding;
    records[3] = otherDoor;
    EXPECT_EQ(ValueOfPath(key, "house.name", &records), "Haus B");
    EXPECT_EQ(ValueOfPath(key, "door.name", &records), "Tor B");
}

TEST_F(FieldPaths, RecordSetGoesBeforeLinks)
{
    // This cabinet has no link to the key; it is found through slot 8 alone.
    records[8] = named(8, "Schrank 2");
    EXPECT_EQ(ValueOfPath(key, "depot.name", &records), "Schrank 2");
    EXPECT_EQ(ValueOfPath(key, "depot.name", nullptr), "Schrank 1");
}

TEST_F(FieldPaths, PlaceholderRules)
{
    records[5] = person;
    records[8] = cabinet;
    // "item" stands for the record whatever its kind. "person.name" on a key needs the set:
    // without one it is empty, although the person holds the key. An empty path gives nothing
    // here, whereas ValueOfPath gives the name.
    const std::vector<std::tuple<std::string, std::int32_t, const TIdsByKind*, std::string>> cases = {
        {"item.name", key, &records, "S1 [blau]"},
        {"ITEM.LockId", key, &records, "K17"},
        {"key.lockid", key, &records, "K17"},
        {".area", key, &records, "Nord"},
        {"person.name", key, &records, "Müller, Anna"},
        {"person.dept", key, &records, "IT"},
        {"depot.name", key, &records, "Schrank 1"},
        {"person.name", key, nullptr, ""},
        {"person.name", person, nullptr, "Müller, Anna"},
        // A head that is no class word: the path as given, on the record.
        {"area", key, nullptr, "Nord"},
        {" Area ", key, nullptr, "Nord"},
        {"", key, &records, ""},
        {"item.name", 0, &records, ""},
    };
    for (const auto& [path, record, set, expected] : cases)
        EXPECT_EQ(FieldValueOfPath(path, record, set), expected) << path;
}

} // namespace
