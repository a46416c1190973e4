/*
 * Builds locking-plan records in the test database and reads a finished plan matrix back as plain
 * strings. The small builders each create one record, set the optional fields that were given,
 * link it and return its number, so that a test can pass that number to the next builder.
 * importedF3 chains them into one whole system and keeps the numbers in the fixture's fields for
 * later checks. The static readers touch no database, only the matrix handed to them.
 */
#pragma once
// Records for the locking-plan tests, made through the store: doors, cylinders, keys, key groups and buildings of
// one locking system, and what the plan-sheet import leaves behind for its fixture F3 (system "Anlage West": doors
// Büro, Lager, Flur with their single cylinders 101, 102, 103, group keys GS1 and GS2 through key groups).
#include "store/CoreModelTestSupport.h"
#include "store/ItemKinds.h"

#include "admin/PlanUnit.h"
#include "store/KeySystems.h"

#include <string>
#include <vector>

namespace plantest
{

class PlanFixture : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // The plan options are shared by the whole process, so they go back to their defaults
        // before and after each test; otherwise a changed option would carry over into the next
        // one.
        plan::planOptions() = plan::TPlanOptions{};
    }
    void TearDown() override
    {
        plan::planOptions() = plan::TPlanOptions{};
        CoreModelTest::TearDown();
    }

    std::int32_t door(const std::string& name, const std::string& pos = {}, std::int32_t building = 0)
    {
        // An empty pos leaves the field unset rather than storing an empty text, and building 0
        // means no link.
        const std::int32_t id = named(kKindDoor, name);
        if (!pos.empty())
            db.setField(id, "pos", pos);
        if (building != 0)
            db.link(id, building, kKindDoor, kKindBuilding);
        return id;
    }
    std::int32_t cylinder(const std::string& name, std::int32_t system, std::int32_t onDoor = 0,
                          const std::string& pos = {})
    {
        const std::int32_t id = inSystem(kKindCylinder, name, system);
        // The door is the first side of this link and the cylinder the second; the kinds must be
        // given in the same order as the numbers.
        if (onDoor != 0)
            db.link(onDoor, id, kKindDoor, kKindCylinder);
        if (!pos.empty())
            db.setField(id, "pos", pos);
        return id;
    }
    std::int32_t key(const std::string& name, std::int32_t system, const std::string& type,
                     const std::string& total = {})
    {
        const std::int32_t id = inSystem(kKindKey, name, system);
        if (!type.empty())
            db.setField(id, "kt", type);
        if (!total.empty())
            db.setField(id, "total", total);
        return id;
    }
    void locks(std::int32_t k, std::int32_t cyl) { db.link(k, cyl, kKindKey, kKindCylinder); }

    // The records the plan-sheet import writes for F3; answers the system's number.
    std::int32_t importedF3()
    {
        const std::int32_t system = KeySystemNumberOfName("Anlage West");
        // A failed expectation does not stop the function, so the records are still made with
        // whatever number came back.
        EXPECT_GT(system, 0);
        const char* const names[] = {"B\xC3\xBCro", "Lager", "Flur"};
        const char* const numbers[] = {"101", "102", "103"};
        const char* const lengths[] = {"30/30", "30/35", "30/30"};
        const char* const counts[] = {"1", "2", "1"};
        for (int i = 0; i < 3; ++i) {
            const std::string pos = std::to_string(i + 1);
            const std::int32_t d = door(names[i], pos);
            db.setField(d, "rom", names[i]);
            // Number and length are joined by two spaces, so the first cylinder is named "101
            // 30/30".
            const std::int32_t c = cylinder(std::string(numbers[i]) + "  " + lengths[i], system, d, pos);
            db.setField(c, "k603", numbers[i]);
            db.setField(c, "len", lengths[i]);
            db.setField(c, "ccnt", counts[i]);
            // A second call in the same test appends, so indexes 0 to 2 keep pointing at the first
            // set, while gs1 and gs2 are overwritten.
            f3Cylinders.push_back(c);
            f3Doors.push_back(d);
        }
        gs1 = key("GS1", system, "2", "2");
        db.setField(gs1, "cnt", "2");
        gs2 = key("GS2", system, "2", "1");
        db.setField(gs2, "cnt", "1");
        const std::int32_t group1 = named(kKindGroup, "GS1");
        db.setField(group1, "k702", "GS1");
        db.link(group1, gs1, kKindGroup, kKindKey);
        // GS1 takes cylinders 101 and 103, GS2 takes 101 and 102, so 101 belongs to both groups.
        db.link(group1, f3Cylinders[0], kKindGroup, kKindCylinder);
        db.link(group1, f3Cylinders[2], kKindGroup, kKindCylinder);
        const std::int32_t group2 = named(kKindGroup, "GS2");
        db.link(group2, gs2, kKindGroup, kKindKey);
        db.link(group2, f3Cylinders[0], kKindGroup, kKindCylinder);
        db.link(group2, f3Cylinders[1], kKindGroup, kKindCylinder);
        db.flushCacheAndSaveDB();
        return system;
    }

    // The marks of a data row over the key columns, "-" for an empty cell.
    static std::string marks(const plan::TPlanMatrix& m, int row)
    {
        std::string out;
        // With infoCount 4 and 8 columns this reads columns 5 to 7; cells "x", "" and "x" give
        // "x-x".
        for (int col = m.infoCount + 1; col < m.cells.colCount(); ++col) {
            const std::string& cell = m.cells.cell(col, row);
            out += cell.empty() ? "-" : cell;
        }
        return out;
    }
    // The texts of a column from the first data row on.
    static std::vector<std::string> column(const plan::TPlanMatrix& m, int col)
    {
        std::vector<std::string> out;
        for (int row = plan::kFirstDataRow; row < m.cells.rowCount(); ++row)
            if (m.planRow(row))
                out.push_back(m.cells.cell(col, row));
        return out;
    }
    static std::vector<std::string> keyNames(const plan::TPlanMatrix& m)
    {
        std::vector<std::string> out;
        for (int col = m.infoCount + 1; col < m.cells.colCount(); ++col)
            if (m.keyOfColumn(col) != 0)
                out.push_back(m.cells.cell(col, 1));
        return out;
    }

    std::vector<std::int32_t> f3Doors;
    std::vector<std::int32_t> f3Cylinders;
    // Both stay 0 until importedF3 has run.
    std::int32_t gs1 = 0;
    std::int32_t gs2 = 0;
};

} // namespace plantest
