// Numbered demo records: the typed count and first number, the names and room numbers, one save per run and no
// change-log line while the run writes (each record made is logged once when it ends).
#include "BulkToolFixture.h"

#include "admin/DemoRecords.h"
#include "store/ItemKinds.h"

#include <algorithm>

namespace admintest
{
namespace
{

class DemoRecordsTest : public BulkToolTest
{
protected:
    TDemoRequest request(std::uint8_t kind, const std::string& prefix, int count)
    {
        TDemoRequest r;
        r.kind = kind;
        r.prefix = prefix;
        r.count = count;
        return r;
    }
};

TEST_F(DemoRecordsTest, TypedInputsAreCorrected)
{
    struct Case {
        std::string count, first;
        bool ok;
        std::string countAfter, firstAfter;
        int countRead;
    };
    const Case cases[] = {
        {"abc", "1", false, "1", "1", 0},        {"0", "1", false, "1", "1", 0},
        {"-5", "1", false, "1", "1", 0},         {"25000", "1", true, "20000", "1", 20000},
        {" 100 ", "7", true, " 100 ", "7", 100}, {"5", "0", false, "5", "1", 5},
        {"5", "x", false, "5", "1", 5},
    };
    for (const Case& c : cases) {
        std::string count = c.count, first = c.first;
        int read = 0;
        std::int32_t firstNumber = 0;
        EXPECT_EQ(ReadDemoInputs(count, first, read, firstNumber), c.ok) << c.count << "/" << c.first;
        EXPECT_EQ(count, c.countAfter) << c.count;
        EXPECT_EQ(first, c.firstAfter) << c.first;
        if (c.countRead > 0) {
            EXPECT_EQ(read, c.countRead) << c.count;
        }
    }
}

TEST_F(DemoRecordsTest, DoorsWithoutPrefixAreNumberedWithHalfTheNumberAsRoom)
{
    std::vector<std::int32_t> logged;
    db.attachChangeLog(std::make_unique<TRecordingChangeLog>(logged));
    const std::int32_t saves = db.changeCounter();
    EXPECT_EQ(GenerateDemoRecords(request(kKindDoor, "", 4)), 4);
    EXPECT_EQ(bulk.made, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(bulk.rooms, (std::vector<std::int32_t>{0, 1, 1, 2}));
    EXPECT_EQ(db.changeCounter(), saves + 1);
    // Nothing is logged while the run writes; when it ends, each record it made is logged once, so that past
    // states and the change-log browser hold it.
    std::vector<std::int32_t> doors = logged;
    std::sort(doors.begin(), doors.end());
    EXPECT_EQ(std::unique(doors.begin(), doors.end()), doors.end());
    EXPECT_EQ(doors.size(), 4u);
    for (const std::int32_t id : doors)
        EXPECT_EQ(db.kindOfId(id), kKindDoor) << id;
    EXPECT_EQ(historyLines().size(), 4u);
    EXPECT_EQ(reopened()->countActive(kKindDoor), 4);

    const std::size_t before = logged.size();
    db.setField(U, "n", "U2");
    db.flushCacheAndSaveDB();
    EXPECT_EQ(logged.size(), before + 1) << "the change log is on again after the run";
}

TEST_F(DemoRecordsTest, ASecondRunWithTheSameNamesMakesNothing)
{
    TDemoRequest keys = request(kKindKey, "Schlüssel ", 3);
    keys.first = 7;
    keys.keySystem = 1;
    EXPECT_EQ(GenerateDemoRecords(keys), 3);
    EXPECT_EQ(bulk.made, (std::vector<std::string>{"Schlüssel 7", "Schlüssel 8", "Schlüssel 9"}));
    const int before = DemoRecordsMade;
    EXPECT_EQ(GenerateDemoRecords(keys), 0);
    EXPECT_EQ(DemoRecordsMade, before);
}

// A name already taken is skipped as the kind's makers would refuse it: keys and cylinders within their locking
// system, doors and persons in any letter case and spacing; alike names elsewhere do not count.
TEST_F(DemoRecordsTest, TakenNamesAreSkippedWithinTheirScope)
{
    (void)inSystem(kKindKey, "K 2", 1);
    (void)inSystem(kKindKey, "K 3", 2);
    (void)inSystem(kKindCylinder, "z  1", 1);
    (void)named(kKindDoor, " t 2");
    (void)named(kKindPerson, "p 3");
    (void)named(kKindPerson, "K 1");
    struct Case {
        std::uint8_t kind;
        const char* prefix;
        std::vector<std::string> made;
    };
    for (const Case& c : {Case{kKindKey, "K ", {"K 1", "K 3"}}, Case{kKindCylinder, "Z ", {"Z 2", "Z 3"}},
                          Case{kKindDoor, "T ", {"T 1", "T 3"}}, Case{kKindPerson, "P ", {"P 1", "P 2"}}}) {
        bulk.made.clear();
        TDemoRequest r = request(c.kind, c.prefix, 3);
        r.keySystem = 1;
        EXPECT_EQ(GenerateDemoRecords(r), 2) << c.prefix;
        EXPECT_EQ(bulk.made, c.made) << c.prefix;
    }
}

TEST_F(DemoRecordsTest, StoppingKeepsWhatWasMade)
{
    int asked = 0;
    EXPECT_EQ(GenerateDemoRecords(request(kKindPerson, "P ", 40), [&asked] { return ++asked == 2; }), 16);
    EXPECT_EQ(reopened()->countActive(kKindPerson), 16);
}

} // namespace
} // namespace admintest
