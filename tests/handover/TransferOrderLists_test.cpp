// Lists of orders: executed in order under one lock and one save, and the checks the basket runs before.
#include "TransferFixture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace handovertest;

class OrderListTest : public TransferFixture
{
protected:
    // The list takes the order over; the pointer returned is for setting further fields or looking
    // at the order after the run.
    TTransferOrder* add(TTransferOrderList& list, std::unique_ptr<TTransferOrder> o)
    {
        return list.addOrder(std::move(o));
    }
    // Only K has a cabinet, so other keys are issued from stock with id 0. order() copies that id
    // into Cabinet. A recipient of 0 stands for P.
    TTransferOrder* issue(TTransferOrderList& list, std::int32_t key, std::int32_t quantity = 1, std::int32_t to = 0)
    {
        return add(list,
                   order(tmIssue, key, {kEndpointStock, key == K ? C : 0}, {kEndpointPerson, to ? to : P}, quantity));
    }
    // A missing list counts as empty, because the checks may answer null when they find nothing.
    static std::vector<std::int64_t> ids(const std::unique_ptr<TItemList>& list)
    {
        std::vector<std::int64_t> out;
        if (list)
            for (TItemValue v : *list)
                out.push_back(v);
        return out;
    }
};

// Three orders, of which the middle one cannot run: the first must be saved and logged, the third
// must not be touched.
TEST_F(OrderListTest, StopsAtTheFirstFailureAfterSavingWhatRanBefore)
{
    TTransferOrderList orders;
    TTransferOrder* first = issue(orders, K);
    // Kind 0 is none of the seven kinds, which makes this order fail at index 1.
    add(orders, order(0, K, {kEndpointStock, C}, {kEndpointPerson, P}));
    TTransferOrder* third = issue(orders, K3, 1, P2);
    TDoneTransfersList done;
    // Neither an index nor the -1 that means no failed order, so the test notices if the value is
    // never written.
    int failed = -2;
    EXPECT_FALSE(ExecuteTransferOrderList(&orders, failed, &done));
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(first->Executed);
    EXPECT_FALSE(third->Executed);
    // Only the order that ran is listed, with the GUID of the holding it created.
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(guidToStr(done.entry(0)->HoldingGuid), first->NewHoldingGuid);
    auto file = reopened();
    EXPECT_EQ(file->getField(K, "cnt"), "2");
    EXPECT_FALSE(file->isLinked(K3, 5, P2));
    EXPECT_EQ(historyLines(2025).size(), 1u);
    // The write lock must be given back after a failure too.
    EXPECT_FALSE(db.hasWriteAccess());
}

TEST_F(OrderListTest, EmptyOrMissingListRunsNothing)
{
    int failed = 5;
    EXPECT_FALSE(ExecuteTransferOrderList(nullptr, failed, nullptr));
    // The old value 5 must be replaced by -1, as no order can be blamed when there is no list.
    EXPECT_EQ(failed, -1);
    TTransferOrderList empty;
    EXPECT_FALSE(ExecuteTransferOrderList(&empty, failed, nullptr));
}

TEST_F(OrderListTest, FiftyOrdersSaveTheFileOnce)
{
    TTransferOrderList orders;
    for (int i = 0; i < 50; ++i)
        add(orders, order(tmOrder, K, {kEndpointSupplier, 0}, {kEndpointStock, C}));
    // Taken before the run, because only the difference shows how often the list was saved.
    const std::int32_t saves = db.changeCounter();
    int failed = 0;
    TDoneTransfersList done;
    ASSERT_TRUE(ExecuteTransferOrderList(&orders, failed, &done));
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(db.changeCounter() - saves, 1);
    EXPECT_EQ(done.count(), 0) << "an order leaves no holding";
    auto file = reopened();
    // All fifty orders count although the file is saved once: 3 + 50 = 53 in stock, and 5 + 50 =
    // 55 as the link's total.
    EXPECT_EQ(file->getField(K, "cnt"), "53");
    EXPECT_EQ(file->getLinkAttr(K, C, "tl"), "55");
    EXPECT_EQ(historyLines(2025).size(), 50u);
}

// ---- checks ----

TEST_F(OrderListTest, KeysShortOfStock)
{
    ASSERT_TRUE(db.deleteRecord(K3)); // deleted, and with neither "cnt" nor "total"
    const std::int32_t plain = named(4, "ohne Bestand");
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> orders; // key, quantity
        std::vector<std::int64_t> expected;
    };
    // K has 3 pieces and K2 none. Two orders of 2 for K need 4 and fall short together, though
    // each alone would fit, while exactly 3 is enough. A quantity of 0 never falls short, even for
    // K2. A key without any counts is not checked, so 9 pieces pass.
    const std::vector<Case> cases = {
        {"only the key whose count is too low", {{K, 1}, {K2, 1}}, {K2}},
        {"quantities of one key add up", {{K, 2}, {K2, 0}, {K, 2}}, {K}},
        {"a deleted key", {{K3, 1}}, {K3}},
        {"a key with neither cnt nor total", {{plain, 9}}, {}},
        {"enough of everything", {{K, 3}}, {}},
    };
    for (const Case& c : cases) {
        TTransferOrderList orders;
        for (auto [key, quantity] : c.orders)
            issue(orders, key, quantity);
        EXPECT_EQ(ids(ListKeysShortOfStock(orders)), c.expected) << c.name;
    }
}

TEST_F(OrderListTest, KeysNeedingCabinetAndCabinetsWithoutRight)
{
    TTransferOrderList orders;
    issue(orders, K)->Cabinet = 0;
    issue(orders, K)->Cabinet = 0;
    issue(orders, K2);
    // K is named once although two orders lack the cabinet. K2 is not named, because it is linked
    // to none that could be chosen.
    EXPECT_EQ(ids(ListKeysNeedingCabinet(orders)), (std::vector<std::int64_t>{K}));
    orders.order(0)->Cabinet = C;
    orders.order(1)->Cabinet = C;
    EXPECT_EQ(ListKeysNeedingCabinet(orders), nullptr);

    // A level-3 user may hand over only from the cabinets assigned to him.
    const std::int32_t other = named(8, "C2");
    gUserAuth->LoginUser(&db, U, false);
    // Only the right to issue is narrowed, which is why the same orders pass below when asked
    // about as tmOrder.
    gUserAuth->Levels[UserCanKeyIssue] = UaAssignedCabinet;
    db.link(U, C, 1, 8); // U lists C among its cabinets
    orders.order(2)->Cabinet = other;
    issue(orders, K)->Cabinet = other;
    // The two orders from C pass through the link made above; the two from the other cabinet give
    // a single entry.
    EXPECT_EQ(ids(ListCabinetsWithoutRight(orders, tmIssue)), (std::vector<std::int64_t>{other}));
    EXPECT_EQ(ListCabinetsWithoutRight(orders, tmOrder), nullptr) << "area 8 stays at level 2";
}

TEST_F(OrderListTest, MarkingsAlreadyOutStopAfterSixLines)
{
    for (int i = 1; i <= 8; ++i) {
        // Puts M1 to M8 out with P by writing the holdings directly, without orders.
        std::string guid;
        ASSERT_TRUE(
            ChangeHolding(guid, K, false, {kHolderPerson, P}, 1, 0, 0, "", "", "M" + std::to_string(i), "", "", 0, ""));
    }
    struct Case {
        int markings; // orders M1 .. Mn, plus one order with a marking nobody holds
        std::string expected;
    };
    // Each line begins with a carriage return, then the key's name, three blanks and the marking
    // as the order spells it, so a small m although the holding has a capital one.
    auto lines = [](int n) {
        std::string text;
        for (int i = 1; i <= n; ++i)
            text += "\rK   m" + std::to_string(i);
        return text;
    };
    // Six hits are shown in full; the seventh is replaced by a line of dots. The order marked
    // "frei" never shows up, as nobody holds that marking.
    for (const Case& c : std::vector<Case>{{0, ""}, {2, lines(2)}, {6, lines(6)}, {7, lines(6) + "\r..."}}) {
        TTransferOrderList orders;
        issue(orders, K)->Marking = "frei";
        for (int i = 1; i <= c.markings; ++i)
            issue(orders, K)->Marking = "m" + std::to_string(i); // compared without letter case
        EXPECT_EQ(ListMarkingsAlreadyOut(orders), c.expected) << c.markings;
    }
}

TEST_F(OrderListTest, DoubleLockConflicts)
{
    struct Case {
        const char* name;
        std::function<void()> before;
        std::vector<std::int32_t> keys;
        bool conflict;
    };
    // The cases share one database and their preparations add up: the fourth first removes the
    // link the third has made, so that only the way through the key ring R can cause the conflict.
    // They cannot be reordered freely.
    const std::vector<Case> cases = {
        {"both keys in one list", [] {}, {K, K3}, true},
        {"a key of no double lock", [] {}, {K2}, false},
        {"P holds the other key", [this] { db.link(P, K3, 5, 4); }, {K}, true},
        {"P holds a key ring carrying the other key",
         [this] {
             db.unlink(P, K3, 5, 4);
             db.link(P, R, 5, 14);
             db.link(R, K3, 14, 4);
         },
         {K},
         true},
    };
    for (const Case& c : cases) {
        c.before();
        TTransferOrderList orders;
        for (std::int32_t key : c.keys)
            issue(orders, key);
        // The answer is the id of the double lock concerned, or 0 when there is no conflict.
        EXPECT_EQ(FindDoubleLockConflict(orders, P), c.conflict ? D : 0) << c.name;
    }
}

TEST_F(OrderListTest, KindForOrdersSendsReturnsToTheirOwnCabinet)
{
    const std::int32_t other = named(8, "C2");
    TTransferOrderList orders;
    issue(orders, K)->Cabinet = C;
    issue(orders, K)->Cabinet = other;
    // The destination names stock but no cabinet, so each order must fill in the one from its own
    // Cabinet field.
    SetKindForOrders(orders, tmReturn, {kEndpointStock, 0}, packDate(2025, 2, 19));
    EXPECT_EQ(orders.order(0)->Dest, (TTransferEndpoint{kEndpointStock, C}));
    EXPECT_EQ(orders.order(1)->Dest, (TTransferEndpoint{kEndpointStock, other}));
    EXPECT_EQ(orders.order(1)->Kind, tmReturn);
    EXPECT_EQ(orders.order(1)->Date, packDate(2025, 2, 19));

    // For an issue the given destination applies to every order as it stands and replaces the
    // cabinets set by the return.
    SetKindForOrders(orders, tmIssue, {kEndpointPerson, P2}, packDate(2025, 2, 20));
    EXPECT_EQ(orders.order(0)->Dest, (TTransferEndpoint{kEndpointPerson, P2}));
    EXPECT_EQ(orders.order(1)->Dest, (TTransferEndpoint{kEndpointPerson, P2}));
}

TEST_F(OrderListTest, CommonSourceAndOrderTexts)
{
    TTransferOrderList orders;
    EXPECT_EQ(CommonSourceOfOrders(orders), 0);
    issue(orders, K);
    issue(orders, K);
    EXPECT_EQ(CommonSourceOfOrders(orders), C);
    issue(orders, K2);
    // K2 is issued from stock without a cabinet, so its source differs from C and no common one is
    // left. An empty list gives 0 as well.
    EXPECT_EQ(CommonSourceOfOrders(orders), 0);

    EXPECT_TRUE(CheckOrderTexts(orders));
    // The bar parts the fields of a holder entry, so a remark containing one would shift all
    // fields after it.
    orders.order(1)->Remark = "a|b";
    EXPECT_FALSE(CheckOrderTexts(orders));
}

} // namespace
