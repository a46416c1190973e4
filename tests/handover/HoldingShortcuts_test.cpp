// Returns and revoked damages made straight from a holding, singly and for all holdings of a key or a holder.
#include "TransferFixture.h"

#include "store/HolderLists.h"
#include "store/RecordParseCount.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{

using namespace handovertest;

class HoldingShortcutsTest : public TransferFixture
{
protected:
    // n new keys, one piece each, issued in one run from the cabinet to the person.
    std::vector<std::int32_t> keysIssuedTo(std::int32_t person, std::int32_t cabinet, int n)
    {
        std::vector<std::int32_t> keys;
        TTransferOrderList orders;
        for (int i = 0; i < n; ++i) {
            const std::int32_t key = named(4, "N" + std::to_string(keys.size()));
            db.setField(key, "cnt", "1");
            db.setField(key, "total", "1");
            db.link(key, cabinet, 4, 8);
            EXPECT_TRUE(db.setLinkAttr(key, cabinet, "ct", "1"));
            orders.addOrder(order(tmIssue, key, {kEndpointStock, cabinet}, {kEndpointPerson, person}));
            keys.push_back(key);
        }
        db.flushCacheAndSaveDB();
        int failed = -1;
        EXPECT_TRUE(ExecuteTransferOrderList(&orders, failed, nullptr));
        return keys;
    }
    // Returns each key's one holding on its own, as the bulk delete does; answers the record characters parsed for
    // one return on average.
    std::int64_t charsParsedPerReturn(const std::vector<std::int32_t>& keys)
    {
        const std::int64_t before = RecordParseChars();
        for (const std::int32_t key : keys) {
            auto holdings = LoadHoldersOf(key, 0, true);
            EXPECT_EQ(holdings->count(), 1);
            EXPECT_TRUE(holdings->count() == 1 && ExecuteReturnOfHolding(holdings->at(0), "", 0));
        }
        return (RecordParseChars() - before) / static_cast<std::int64_t>(keys.size());
    }
};

TEST_F(HoldingShortcutsTest, AHoldingWithoutAPositiveQuantityEndsNothing)
{
    (void)issueTwoToP();
    const std::string before = testsupport::readFileBytes(dataFile());
    for (const char* quantity : {"", "0", "-1", "zwei"}) {
        auto holding = LoadHoldersOf(K, 0, true)->at(0)->Clone();
        holding->quantity = quantity;
        EXPECT_FALSE(ExecuteReturnOfHolding(holding.get(), "", 0)) << quantity;
        EXPECT_FALSE(ExecuteNotDamaged(holding.get(), "")) << quantity;
    }
    EXPECT_FALSE(ExecuteReturnOfHolding(nullptr, "", 0));
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    EXPECT_EQ(historyLines(2025).size(), 1u);
}

TEST_F(HoldingShortcutsTest, ReturnOfAWholeHoldingGoesBackToItsCabinetDatedAsGiven)
{
    const std::string g1 = issueTwoToP();
    auto holdings = LoadHoldersOf(K, 0, true);
    ASSERT_TRUE(ExecuteReturnOfHolding(holdings->findByGuid(g1), "zurück", packDate(2025, 2, 19)));
    auto file = reopened();
    EXPECT_EQ(file->getField(K, "cnt"), "3");
    EXPECT_EQ(file->getLinkAttr(K, C, "ct"), "3");
    EXPECT_EQ(file->getField(K, "own"), "");
    auto items = lastHistoryItems();
    EXPECT_EQ(items["a"], "Trans3");
    EXPECT_EQ(items["d"], "2025-02-19");
    EXPECT_EQ(items["cnt"], "2");
    EXPECT_EQ(items["prelig"], g1);
    EXPECT_EQ(items["r"], "zurück");
}

// A holding without holder type returns from a key ring when its holder record is one, else from a person.
TEST_F(HoldingShortcutsTest, HolderTypeZeroReturnsFromKeyRingOrPerson)
{
    struct Case {
        std::int32_t holder;
        std::uint8_t holderKind;
    };
    for (const Case& c : {Case{R, 14}, Case{P, 5}}) {
        db.setField(K, "own",
                    "A" + std::to_string(c.holder) + "=1|2025-02-01|||||||" + std::to_string(C) +
                        "|{11111111-2222-4333-8444-555555555555}");
        db.link(K, c.holder, 4, c.holderKind);
        db.flushCacheAndSaveDB();
        auto holdings = LoadHoldersOf(K, 0, true);
        ASSERT_EQ(holdings->count(), 1);
        ASSERT_TRUE(ExecuteReturnOfHolding(holdings->at(0), "", 0));
        // The holder's link goes with the holding only when it was read as the right holder.
        EXPECT_FALSE(reopened()->isLinked(K, c.holderKind, c.holder)) << c.holder;
        EXPECT_EQ(lastHistoryItems()["d"].substr(0, 10), "2025-02-20") << "today";
    }
}

TEST_F(HoldingShortcutsTest, ReturningAllHoldingsSavesOnce)
{
    (void)issueTwoToP();
    (void)issueTwoToP();
    auto k2 = order(tmIssue, K2, {kEndpointStock, 0}, {kEndpointPerson, P});
    ASSERT_TRUE(ExecuteTransferOrder(k2.get()));
    auto toP2 = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2});
    ASSERT_TRUE(ExecuteTransferOrder(toP2.get()));

    std::int32_t saves = db.changeCounter();
    EXPECT_TRUE(ReturnAllHoldingsOfItem(K, P, "", 0));
    EXPECT_EQ(db.changeCounter() - saves, 1);
    auto file = reopened();
    EXPECT_EQ(file->getField(K, "cnt"), "2") << "P2 keeps one";
    EXPECT_FALSE(file->isLinked(K, 5, P));
    EXPECT_TRUE(file->isLinked(K, 5, P2));

    auto again = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P}, 2);
    ASSERT_TRUE(ExecuteTransferOrder(again.get()));
    saves = db.changeCounter();
    EXPECT_TRUE(ReturnAllHoldingsOfHolder(P, "Austritt", 0));
    EXPECT_EQ(db.changeCounter() - saves, 1);
    file = reopened();
    EXPECT_EQ(file->getField(K, "cnt"), "2");
    EXPECT_EQ(file->getField(K2, "cnt"), "0");
    EXPECT_FALSE(file->hasLinks(P, 4));
    EXPECT_TRUE(ReturnAllHoldingsOfItem(0, 0, "", 0));
}

// Returning every holding of a key held by thousands takes seconds: each return is reported, so a bar can move.
TEST_F(HoldingShortcutsTest, ReturningAllHoldingsOfAKeyReportsEachReturn)
{
    (void)issueTwoToP();
    auto toP2 = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2});
    ASSERT_TRUE(ExecuteTransferOrder(toP2.get()));
    const int held = LoadHoldersOf(K, 0, true)->count();
    ASSERT_GE(held, 2);
    std::vector<std::pair<std::int64_t, std::int64_t>> reported;
    EXPECT_TRUE(ReturnAllHoldingsOfItem(
        K, 0, "", 0, [&reported](std::int64_t done, std::int64_t total) { reported.emplace_back(done, total); }));
    ASSERT_EQ(reported.size(), static_cast<std::size_t>(held));
    for (std::size_t i = 0; i < reported.size(); ++i)
        EXPECT_EQ(reported[i], std::make_pair(static_cast<std::int64_t>(i + 1), static_cast<std::int64_t>(held)));
    EXPECT_FALSE(reopened()->hasLinks(K, 5));
}

// A holder and a cabinet listing every key are long records: a return must not read them whole, or returning all
// keys grows with the square of their number.
TEST_F(HoldingShortcutsTest, AReturnReadsNoMoreWhenTheHolderAndCabinetListManyKeys)
{
    const std::vector<std::int32_t> few = keysIssuedTo(P, C, 10);
    const std::int32_t big = named(8, "Schrank");
    const std::vector<std::int32_t> many = keysIssuedTo(P2, big, 150);
    const std::int64_t perReturnOfFew = charsParsedPerReturn(few);
    const std::int64_t perReturnOfMany = charsParsedPerReturn(many);
    EXPECT_LE(perReturnOfMany, 2 * perReturnOfFew) << perReturnOfFew << " " << perReturnOfMany;

    auto file = reopened();
    EXPECT_FALSE(file->hasLinks(P2, 4));
    for (const std::int32_t key : many) {
        EXPECT_EQ(file->getField(key, "cnt"), "1");
        EXPECT_EQ(file->getLinkAttr(key, big, "ct"), "1");
    }
    EXPECT_EQ(historyLines(2025).size(), 2 * (few.size() + many.size()));
}

} // namespace
