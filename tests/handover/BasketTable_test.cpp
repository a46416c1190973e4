// The basket table on the handover scenario database: rows of records and remembered holdings, the statistics of
// marked and other rows, and the transfer orders made from rows with their refusals.
#include "handover/TransferFixture.h"

#include "foundation/DateUnit.h"
#include "foundation/IntegerListUnit.h"
#include "handover/TransferOrders.h"
#include "handover/BasketTableUnit.h"
#include "foundation/DateUnit.h"
#include "store/HolderLists.h"
#include "support/LanguageTables.h"

#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// Gives each test its own table and frees the program's shared one afterwards, so that no test
// finds a basket left by another.
class BasketTableTest : public TransferFixture
{
protected:
    void TearDown() override
    {
        FreeBasketTable();
        TransferFixture::TearDown();
    }
    // P's holding of two pieces of K from C.
    std::unique_ptr<TOwnerInfo> holdingOfP()
    {
        const std::string guid = issueTwoToP();
        auto holdings = LoadHoldersOf(K, 0, true);
        const TOwnerInfo* h = holdings->findByGuid(guid);
        // The list that owns the holding ends with this function, so a copy is handed out; null if
        // the holding was not found.
        return h ? h->Clone() : nullptr;
    }

    TBasketTable basket;
};

TEST_F(BasketTableTest, TheFirstRecordFillsThePlaceholderAndTheNextOnesAppend)
{
    // An empty basket already has two rows, the heading and a placeholder. Tests must therefore
    // ask isEmpty() and not take the count for the number of entries.
    ASSERT_EQ(basket.count(), 2);
    EXPECT_EQ(basket.row(0)->Kind, kRowHeading);
    EXPECT_EQ(basket.row(0)->GetCellText(bcMarking), "Kennung");
    EXPECT_TRUE(basket.isEmpty());
    // Record 0 stands for none and adds no row.
    EXPECT_EQ(basket.AddRecord(0, "", 0), nullptr);

    TBasketRow* first = basket.AddRecord(K, "A1", 0);
    ASSERT_NE(first, nullptr);
    // Still 2, because the first record takes over the placeholder's row instead of adding one.
    EXPECT_EQ(basket.count(), 2);
    EXPECT_EQ(first, basket.basketRow(1));
    EXPECT_FALSE(basket.isEmpty());
    EXPECT_EQ(first->ItemKind, 4);
    EXPECT_EQ(first->Cabinet, C) << "the key's only cabinet";
    EXPECT_EQ(first->GetCellText(bcQuantity), "1");
    EXPECT_EQ(first->GetCellText(bcMarking), "A1");
    EXPECT_EQ(first->GetCellText(bcCabinet), "C");
    EXPECT_NE(first->GetCellText(bcEntry).find("K"), std::string::npos);

    // The last argument is the quantity; without it a key gets 1. Records are not compared with
    // rows already there, unlike holdings.
    TBasketRow* again = basket.AddRecord(K, "", 0, 3);
    EXPECT_EQ(basket.count(), 3) << "the same key twice gives two rows";
    EXPECT_EQ(again->GetCellText(bcQuantity), "3");
    TBasketRow* person = basket.AddRecord(P, "", 0);
    EXPECT_EQ(person->GetCellText(bcQuantity), "") << "no quantity for other kinds";
    EXPECT_EQ(person->Cabinet, 0);
}

TEST_F(BasketTableTest, TheSameHoldingTwiceGivesOneRow)
{
    auto holding = holdingOfP();
    ASSERT_NE(holding, nullptr);
    TBasketRow* row = basket.AddHolding(*holding);
    ASSERT_NE(row, nullptr);
    // The second call recognises the holding and returns the row it already has. Otherwise one
    // holding could be returned twice in the same batch.
    EXPECT_EQ(basket.AddHolding(*holding), row);
    EXPECT_EQ(basket.count(), 2);
    EXPECT_EQ(row->GetCellText(bcQuantity), "2");
    EXPECT_EQ(row->Cabinet, C);
    EXPECT_EQ(row->GetCellText(bcIssued), isoDateToDisplayText(holding->date) + ", P") << "the date and the holder";
    ASSERT_NE(row->RowHolding, nullptr);
    EXPECT_EQ(row->RowHolding->guid, holding->guid);

    // A holding that was never filled in names nothing to return, so it is turned away with null.
    TOwnerInfo none;
    EXPECT_EQ(basket.AddHolding(none), nullptr);
}

TEST_F(BasketTableTest, StatisticsCountMarkedAndOtherRows)
{
    auto holding = holdingOfP();
    basket.AddHolding(*holding); // row 1: K held by P
    basket.AddRecord(K2, "", 0); // row 2: K2, "cnt" 0
    basket.AddRecord(R, "", 0);  // row 3: key ring
    basket.AddRecord(P2, "", 0); // row 4: a person
    TIntegerList marked;
    marked.add(1);
    marked.add(2);
    TBasketStatisticsRec in, out;
    // Splits the rows by the marks: the first result covers rows 1 and 2, the second the remaining
    // rows 3 and 4.
    basket.MakeStatistics(&marked, in, out);
    EXPECT_EQ(in.RowCount, 2);
    EXPECT_EQ(in.Keys, 2);
    EXPECT_EQ(in.PersonHoldings, 1);
    // Only K2's row: it is a key without a holding, and its count of 0 also makes it the one row
    // without stock.
    EXPECT_EQ(in.OtherRows, 1);
    EXPECT_EQ(in.NoStock, 1);
    EXPECT_EQ(out.RowCount, 2);
    EXPECT_EQ(out.KeyRings, 1);
    EXPECT_EQ(out.Others, 1);
    EXPECT_EQ(out.OtherRows, 1);

    TBasketTable empty;
    // The results of the first call are passed in again, so the function has to clear them; left
    // as they were they would add up to 4. A null list of marks is accepted.
    empty.MakeStatistics(nullptr, in, out);
    EXPECT_EQ(in.RowCount + out.RowCount, 0) << "the placeholder is no row";
}

// Quantity and deadline are texts as typed into the cells, so unreadable input can be tried too.
struct OrderCase {
    const char* name;
    const char* quantity;
    const char* deadline;
    bool holding;
    Status status;
};

class BasketOrderTest : public BasketTableTest, public ::testing::WithParamInterface<OrderCase>
{
};

TEST_P(BasketOrderTest, RowsBecomeOrdersOrAreRefused)
{
    const OrderCase& c = GetParam();
    TBasketRow* row = nullptr;
    if (c.holding) {
        auto holding = holdingOfP();
        row = basket.AddHolding(*holding);
    } else {
        row = basket.AddRecord(K, "A1", 0);
    }
    ASSERT_NE(row, nullptr);
    // Overwrites the quantity the row was given when added, in the return cases the 2 pieces held.
    row->SetCellText(bcQuantity, c.quantity);
    row->SetCellText(bcDeadline, c.deadline);
    row->SetCellText(bcRemark, "  Umzug ");
    std::unique_ptr<TTransferOrder> order;
    EXPECT_EQ(basket.MakeTransferOrder(1, order), c.status);
    if (c.status != Status::Ok) {
        // A refused row must not leave a half-filled order behind.
        EXPECT_EQ(order, nullptr);
        return;
    }
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->RowIndex, 1);
    EXPECT_EQ(order->Key, K);
    EXPECT_EQ(order->Remark, "Umzug");
    EXPECT_EQ(order->Cabinet, C);
    EXPECT_EQ(order->Quantity, order->MaxQuantity);
    // An empty cell becomes 0, meaning no deadline. A time after the date is accepted and dropped,
    // so "01.03.2025 12:00" gives the same day as "01.03.2025".
    EXPECT_EQ(order->Deadline, std::string(c.deadline).empty() ? 0 : packDate(2025, 3, 1));
    // A return runs from the holder to the stock of the cabinet and adds to the count, so its sign
    // is 1. An issue starts at the stock and takes away, so its sign is -1. The return also names
    // the holding it ends.
    if (c.holding) {
        EXPECT_EQ(order->Source, (TTransferEndpoint{kEndpointPerson, P}));
        EXPECT_EQ(order->Dest, (TTransferEndpoint{kEndpointStock, C}));
        EXPECT_EQ(order->Sign, 1);
        EXPECT_FALSE(order->PrevHoldingGuid.empty());
    } else {
        EXPECT_EQ(order->Source, (TTransferEndpoint{kEndpointStock, C}));
        EXPECT_EQ(order->Sign, -1);
        EXPECT_EQ(order->Marking, "A1");
    }
}

// P holds two pieces, so returning 2 is accepted and 3 is too many. Zero and a text that is no
// number are refused alike, and 30.02.2025 is refused although it has the form of a date.
INSTANTIATE_TEST_SUITE_P(Cases, BasketOrderTest,
                         ::testing::Values(OrderCase{"Issue", "2", "", false, Status::Ok},
                                           OrderCase{"IssueWithDeadline", "1", "01.03.2025", false, Status::Ok},
                                           OrderCase{"DeadlineWithTime", "1", "01.03.2025 12:00", false, Status::Ok},
                                           OrderCase{"QuantityZero", "0", "", false, Status::NumberZeroOrNegative},
                                           OrderCase{"QuantityNoNumber", "x", "", false, Status::NumberZeroOrNegative},
                                           OrderCase{"DeadlineNoDate", "1", "bald", false, Status::InvalidDate},
                                           OrderCase{"DeadlineDayNotInMonth", "1", "30.02.2025", false,
                                                     Status::InvalidDate},
                                           OrderCase{"Return", "2", "", true, Status::Ok},
                                           OrderCase{"MoreThanHeld", "3", "", true, Status::NumberTooBig}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BasketTableTest, OrdersOfTheRowsStopAtTheFirstFailure)
{
    std::unique_ptr<TTransferOrder> order;
    // Row 0 can never become an order, and 9 lies beyond the end; both are refused as wrong
    // parameters and not as bad cell contents.
    EXPECT_EQ(basket.MakeTransferOrder(0, order), Status::ParameterError) << "the heading";
    EXPECT_EQ(basket.MakeTransferOrder(9, order), Status::ParameterError);

    TTransferOrderList orders;
    int failed = 7;
    // Without a list of rows the whole table is taken. The placeholder is passed over, so an empty
    // basket succeeds with no orders.
    EXPECT_EQ(basket.MakeTransferOrders(&orders, nullptr, failed), Status::Ok) << "no data row";
    EXPECT_EQ(orders.count(), 0);
    EXPECT_EQ(basket.MakeTransferOrders(nullptr, nullptr, failed), Status::ParameterError);

    basket.AddRecord(K, "", 0);
    basket.AddRecord(K2, "", 0)->SetCellText(bcQuantity, "0");
    basket.AddRecord(K3, "", 0);
    // K's order is made, K2 in row 2 fails on its quantity of 0, and K3 is not reached. The list
    // keeps the one order made before the failure.
    EXPECT_EQ(basket.MakeTransferOrders(&orders, nullptr, failed), Status::NumberZeroOrNegative);
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(orders.count(), 1);

    TTransferOrderList marked;
    TIntegerList rows;
    // Given as 3 and 1 on purpose, to show that the orders follow the table. The faulty row 2 is
    // not listed and so does not stop the others.
    rows.add(3);
    rows.add(1);
    EXPECT_EQ(basket.MakeTransferOrders(&marked, &rows, failed), Status::Ok);
    ASSERT_EQ(marked.count(), 2);
    EXPECT_EQ(marked.order(0)->Key, K) << "row order, not list order";
    EXPECT_EQ(marked.order(1)->Key, K3);
}

TEST_F(BasketTableTest, TheProgramsBasketIsMadeOnRequest)
{
    // False only asks and makes nothing. This holds whatever ran before, because each test's
    // TearDown frees the shared basket.
    EXPECT_EQ(BasketTableOf(false), nullptr);
    TBasketTable* made = BasketTableOf(true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(BasketTableOf(false), made);
}

// The shipped language file translates the basket's headings.
TEST(BasketTableTexts, ShippedLanguageFileTranslatesTheHeadings)
{
    TBasketTable table; // registers the headings' text table
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    testsupport::expectTableTranslated(env, "BasketTableUnit");
}

} // namespace
