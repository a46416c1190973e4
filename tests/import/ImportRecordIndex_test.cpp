// The import's record index answers as a search through the records in order would: by id or in the order the
// records were entered, and as the records are now after they were put back.
#include "import/ImportRecordIndex.h"
#include "tests/support/CountedHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

// Counts the heap blocks made while it lives.
class AllocationCount
{
public:
    std::int64_t operator()() const { return countedheap::allocations - m_base; }

private:
    std::int64_t m_base = countedheap::allocations;
};

using Ids = std::vector<std::int32_t>;

class ImportRecordIndexTest : public ::testing::TestWithParam<TImportRecordIndex::TOrder>
{
protected:
    TImportRecordIndex index{GetParam(), [this](std::int32_t id, TImportRecordIndex::TKeys& keys) {
                                 const auto it = names.find(id);
                                 if (it != names.end())
                                     for (const std::string& key : it->second)
                                         keys.push_back(key);
                             }};
    // The keys of each record, as its fields would give them.
    std::map<std::int32_t, std::vector<std::string>> names;
};

TEST_P(ImportRecordIndexTest, AnswersInOrderAndAsTheRecordsAreNow)
{
    const bool byId = GetParam() == TImportRecordIndex::TOrder::ById;
    names = {{30, {"A"}}, {10, {"A", "B"}}, {20, {"B", "B"}}, {40, {}}};
    index.fill({30, 10, 20, 40});
    EXPECT_EQ(index.find("A"), byId ? (Ids{10, 30}) : (Ids{30, 10}));
    EXPECT_EQ(index.find("B"), (Ids{10, 20}));
    EXPECT_FALSE(index.holds(40)) << "a record without keys is not held";
    EXPECT_EQ(index.first("A", [](std::int32_t id) { return id != 10; }), 30);
    EXPECT_EQ(index.first(std::vector<std::string>{"B", "A"}, {}), byId ? 10 : 30);

    names[10] = {"C"}; // renamed
    names[5] = {"A"};  // made, or newly belonging
    index.put(10);
    index.put(5);
    EXPECT_EQ(index.find("A"), byId ? (Ids{5, 30}) : (Ids{30, 5}));
    EXPECT_EQ(index.find("B"), (Ids{20}));
    EXPECT_EQ(index.find("C"), (Ids{10}));

    names[30] = {}; // no longer belonging
    index.put(30);
    index.remove(20);
    EXPECT_EQ(index.find("A"), (Ids{5}));
    EXPECT_TRUE(index.find("B").empty());

    index.reset();
    EXPECT_FALSE(index.filled());
    EXPECT_TRUE(index.find("C").empty());
}

// Thousands of keys, as an import of a large register files them while it makes records: every key is found
// through the table's growth, keys nobody has are not, and keys that left and came back are found again.
TEST_P(ImportRecordIndexTest, FindsEveryKeyThroughGrowthAndChanges)
{
    const auto key = [](char kind, int n) { return kind + std::to_string(n); };
    index.fill({});
    for (int id = 1; id <= 5000; ++id) {
        names[id] = {key('a', id), key('b', id % 700)};
        index.put(id);
    }
    for (int id = 1; id <= 5000; ++id) {
        ASSERT_EQ(index.find(key('a', id)), (Ids{id})) << id;
        ASSERT_EQ(index.first(key('b', id % 700), {}), id % 700 == 0 ? 700 : id % 700) << id;
        ASSERT_TRUE(index.find(key('c', id)).empty()) << id;
    }
    for (int id = 1; id <= 5000; id += 2) {
        names[id] = {key('c', id)};
        index.put(id);
    }
    for (int id = 1; id <= 5000; id += 2) {
        names[id] = {key('a', id)};
        index.put(id);
    }
    for (int id = 1; id <= 5000; ++id) {
        ASSERT_EQ(index.find(key('a', id)), (Ids{id})) << id;
        ASSERT_TRUE(index.find(key('c', id)).empty()) << id;
    }
    index.reset();
    names = {{7, {"x"}}};
    index.fill({7});
    EXPECT_EQ(index.find("x"), (Ids{7}));
    EXPECT_TRUE(index.find(key('a', 7)).empty());
}

// Records made, renamed, leaving and coming back at random, a few keys each out of a few dozen: after each round
// every key answers what a search through the records in rank order finds, and the index holds exactly the records
// with keys.
TEST_P(ImportRecordIndexTest, AnswersAsASearchWouldThroughManyChanges)
{
    const bool byId = GetParam() == TImportRecordIndex::TOrder::ById;
    std::mt19937 random(7);
    const auto anyKey = [&random] { return "k" + std::to_string(random() % 60); };
    std::map<std::int32_t, std::int64_t> ranks; // of the records with keys
    std::int64_t lastRank = 0;
    index.fill({});
    for (int round = 0; round < 60; ++round) {
        for (int change = 0; change < 100; ++change) {
            const auto id = static_cast<std::int32_t>(1 + random() % 300);
            if (random() % 7 == 0) {
                names.erase(id);
                ranks.erase(id);
                index.remove(id);
                continue;
            }
            std::vector<std::string>& keys = names[id];
            keys.clear();
            for (auto count = random() % 4; count > 0; --count)
                keys.push_back(anyKey());
            index.put(id);
            if (keys.empty())
                ranks.erase(id);
            else if (!ranks.count(id))
                ranks[id] = byId ? id : ++lastRank;
        }
        for (int k = 0; k < 60; ++k) {
            const std::string key = "k" + std::to_string(k);
            std::vector<std::pair<std::int64_t, std::int32_t>> ranked;
            for (const auto& [id, rank] : ranks)
                if (std::find(names[id].begin(), names[id].end(), key) != names[id].end())
                    ranked.emplace_back(rank, id);
            std::sort(ranked.begin(), ranked.end());
            Ids expected;
            for (const auto& [rank, id] : ranked)
                expected.push_back(id);
            ASSERT_EQ(index.find(key), expected) << key << " after round " << round;
        }
        for (std::int32_t id = 1; id <= 300; ++id)
            ASSERT_EQ(index.holds(id), ranks.count(id) != 0) << id << " after round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, ImportRecordIndexTest,
                         ::testing::Values(TImportRecordIndex::TOrder::ById, TImportRecordIndex::TOrder::Entered),
                         [](const auto& info) {
                             return info.param == TImportRecordIndex::TOrder::ById ? "ById" : "Entered";
                         });

// An import of a large register files some hundred thousand keys and looks up far more: once the tables are sized
// for the records a pass expects, filing a record and finding one must not cost heap blocks per key, or the import
// takes several times what the store itself takes to write the same records.
TEST(ImportRecordIndexCost, FilingAndFindingAllocateNextToNothingPerRecord)
{
    constexpr int kRecords = 4000;
    const auto longKey = [](char kind, int id) { return std::string(1, kind) + "7:Nachname" + std::to_string(id); };
    std::vector<std::vector<std::string>> names(kRecords + 1);
    for (int id = 1; id <= kRecords; ++id)
        names[id] = {longKey('1', id), longKey('2', id), longKey('3', id), longKey('4', id),
                     "department " + std::to_string(id % 13) + " of the house"};
    TImportRecordIndex index(TImportRecordIndex::TOrder::ById,
                             [&names](std::int32_t id, TImportRecordIndex::TKeys& keys) {
                                 for (const std::string& key : names[id])
                                     keys.push_back(key);
                             });
    index.expect(kRecords);
    index.fill({});
    {
        const AllocationCount count;
        for (int id = 1; id <= kRecords; ++id)
            index.put(id);
        EXPECT_LT(count(), kRecords / 10) << "blocks for " << kRecords << " records of 5 keys each";
    }
    const std::string missing = longKey('1', kRecords + 1);
    {
        const AllocationCount count;
        for (int id = 1; id <= kRecords; id += 7) {
            ASSERT_EQ(index.first(names[id][2], {}), id);
            ASSERT_EQ(index.first(names[id][4], {}), id % 13 == 0 ? 13 : id % 13) << "the first of those sharing it";
            ASSERT_EQ(index.first(missing, {}), 0);
        }
        EXPECT_EQ(count(), 0);
    }
    EXPECT_EQ(index.find(names[13][4]).size(), static_cast<std::size_t>(kRecords / 13)) << "a key many share";
}

// Persons named as a register's grow: later names have more digits, so their keys run longer than the first's.
TEST(ImportRecordIndexCost, FilingAPassHoldsFewBytesPerRecord)
{
    constexpr int kRecords = 20000;
    TImportRecordIndex index(TImportRecordIndex::TOrder::ById, [](std::int32_t id, TImportRecordIndex::TKeys& keys) {
        const std::string name = "Nachname" + std::to_string(id) + ", Vorname" + std::to_string(id % 97);
        for (const char kind : {'1', '2', '3', '4', '5'})
            keys.push_back(kind + name);
    });
    index.expect(kRecords);
    index.fill({});
    const std::int64_t peakBefore = countedheap::peak;
    const std::int64_t base = countedheap::now;
    countedheap::peak = base;
    for (int id = 1; id <= kRecords; ++id)
        index.put(id);
    const std::int64_t peak = countedheap::peak - base;
    countedheap::peak = std::max(peakBefore, countedheap::peak);
    // The keys themselves take about 130 bytes a record: the tables and the text's room may not add much more.
    EXPECT_LT(peak / kRecords, 400) << "peak heap bytes per record";
    for (const int id : {1, 9999, kRecords})
        EXPECT_EQ(index.first("4Nachname" + std::to_string(id) + ", Vorname" + std::to_string(id % 97), {}), id);
}

// So many keys that some share the table's short hash tag: each still answers its own record alone, also after
// the records sharing its tag leave.
TEST(ImportRecordIndexKeys, KeysSharingATagAnswerOnlyTheirOwnRecord)
{
    constexpr int kRecords = 200000;
    const auto key = [](std::int32_t id) { return "k" + std::to_string(id); };
    TImportRecordIndex index(TImportRecordIndex::TOrder::ById,
                             [&key](std::int32_t id, TImportRecordIndex::TKeys& keys) { keys.push_back(key(id)); });
    index.fill({});
    for (int id = 1; id <= kRecords; ++id)
        index.put(id);
    for (int id = 2; id <= kRecords; id += 2)
        index.remove(id);
    for (int id = 1; id <= kRecords; ++id) {
        const Ids expected = id % 2 == 1 ? Ids{id} : Ids{};
        ASSERT_EQ(index.find(key(id)), expected) << key(id);
        ASSERT_EQ(index.first(key(id), {}), id % 2 == 1 ? id : 0) << key(id);
    }
}

TEST(ImportRecordIndexKeys, JoinedKeysKeepTheirParts)
{
    EXPECT_NE(TImportRecordIndex::joinedKey({"ab", "c"}), TImportRecordIndex::joinedKey({"a", "bc"}));
    EXPECT_NE(TImportRecordIndex::joinedKey({"1:a", ""}), TImportRecordIndex::joinedKey({"", "1:a"}));
    EXPECT_EQ(TImportRecordIndex::joinedKey({"a", "b"}), TImportRecordIndex::joinedKey({"a", "b"}));
}

} // namespace
