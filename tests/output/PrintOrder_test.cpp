/*
 * Checks the print order as the holder of everything one output needs: its start values, the
 * tables it carries, its margins, its result file and its document number. The values sampler
 * hangs on the order, is made on first demand and takes the list table with it when the order
 * goes. Much of the checking is about ownership: tables count their own destruction, so a test can
 * tell an owned table from one that is merely referenced. The other tests follow fallbacks, such
 * as from own margins to the template record to fixed values.
 */
#include "output/PrintSettingsUnit.h"

#include "tables/TableUnit.h"
#include "store/CoreModelTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

// Counts how often it is freed.
struct CountedTable : TTable {
    // Keeps a reference to the caller's counter, so the counter has to be declared before the
    // table and outlive it.
    explicit CountedTable(int& freed) : m_freed(freed) {}
    ~CountedTable() override { ++m_freed; }
    int& m_freed;
};

// Margins are texts, not numbers, and are compared as such; the argument order is left, right,
// top, bottom.
void expectMargins(const TPrintMargins& m, const char* left, const char* right, const char* top, const char* bottom)
{
    EXPECT_EQ(m.MarginLeft, left);
    EXPECT_EQ(m.MarginRight, right);
    EXPECT_EQ(m.MarginTop, top);
    EXPECT_EQ(m.MarginBottom, bottom);
}

} // namespace

TEST(PrintOrder, AFreshOrder)
{
    TPrintOrder order;
    EXPECT_EQ(order.OutputKind, 0);
    EXPECT_EQ(order.TransferMode, tmNone);
    EXPECT_EQ(order.RecordKind, 0);
    EXPECT_FALSE(order.OwnEngine);
    EXPECT_FALSE(order.OnOutput);
    EXPECT_TRUE(order.DocumentGuid.isNull());
    EXPECT_EQ(order.DocumentTime, 0);
    EXPECT_EQ(order.Sampler, nullptr);
    EXPECT_EQ(order.HeaderSpacing, "2");
    EXPECT_EQ(order.FooterSpacing, "2");
    EXPECT_EQ(order.HeaderLeft, "[title]");
    EXPECT_EQ(order.HeaderRight, "[date]");
    EXPECT_EQ(order.FooterRight, "[page]/[topage]");
    EXPECT_EQ(order.Template.id, 0);
    EXPECT_EQ(order.Template.SolutionCode, 0);
}

TEST(PrintOrder, TheSamplerIsMadeOnceAndFreedWithTheOrder)
{
    // A null order gives a null sampler, so callers may ask without checking first.
    EXPECT_EQ(TPrintOrder::GetValuesSampler(nullptr), nullptr);
    int freed = 0;
    {
        TPrintOrder order;
        TValuesSampler* sampler = TPrintOrder::GetValuesSampler(&order);
        ASSERT_NE(sampler, nullptr);
        // The second call has to return the same object, otherwise values already put into the
        // sampler would be lost.
        EXPECT_EQ(TPrintOrder::GetValuesSampler(&order), sampler);
        EXPECT_EQ(order.Sampler, sampler);
        EXPECT_EQ(sampler->Values.count(), 0);
        EXPECT_EQ(sampler->MoreValues.count(), 0);
        EXPECT_EQ(sampler->RecordOfKind[5], 0);
        // The order now owns the table through its sampler; the count is read after the block
        // because the order's end is what frees it.
        TPrintOrder::SetList(&order, new CountedTable(freed), true);
    }
    EXPECT_EQ(freed, 1);
}

TEST(PrintOrder, SetListOwnedOrOnlyReferenced)
{
    int callerFreed = 0;
    int ownedFreed = 0;
    // This table lives on the stack, so an order that freed it would delete memory that was never
    // allocated with new.
    CountedTable callersTable(callerFreed);
    {
        TPrintOrder order;
        TPrintOrder::SetList(&order, nullptr, false); // nil object without sampler: no sampler made
        EXPECT_EQ(order.Sampler, nullptr);
        TPrintOrder::SetList(nullptr, &callersTable, false);

        auto* owned = new CountedTable(ownedFreed);
        TPrintOrder::SetList(&order, owned, true);
        // Without the comparison with the held object, this call would free the table and then
        // keep a pointer to it.
        TPrintOrder::SetList(&order, owned, true); // the same object again: nothing freed
        EXPECT_EQ(ownedFreed, 0);
        EXPECT_EQ(order.Sampler->ListObject, owned);

        // Replacing an owned table frees it, even when the new one is only referenced.
        TPrintOrder::SetList(&order, &callersTable, false);
        EXPECT_EQ(ownedFreed, 1);
        EXPECT_EQ(order.Sampler->ListObject, &callersTable);
        TPrintOrder::SetList(&order, &callersTable, false);

        auto* second = new CountedTable(ownedFreed);
        TPrintOrder::SetList(&order, second, true);
        // With a sampler present, null does take effect: it frees the second owned table, which
        // brings the count to 2, and leaves no list.
        TPrintOrder::SetList(&order, nullptr, true);
        EXPECT_EQ(ownedFreed, 2);
        EXPECT_EQ(order.Sampler->ListObject, nullptr);

        // The order ends while it refers to the caller's table, and callerFreed must still be 0
        // afterwards.
        TPrintOrder::SetList(&order, &callersTable, false);
    }
    EXPECT_EQ(callerFreed, 0);
    EXPECT_EQ(ownedFreed, 2);
    EXPECT_EQ(callersTable.count(), 0); // still usable
}

TEST(PrintOrder, DoneTransfersFreedOnlyWhenHandedOver)
{
    int freed = 0;
    CountedTable callers(freed);
    {
        TPrintOrder order;
        order.SetDoneTransfers(&callers, false);
        // Both kinds of table share one counter here. Replacing the referenced table leaves it at
        // 0, replacing the first owned one makes it 1, and the end of the order frees the second
        // one and makes it 2.
        order.SetDoneTransfers(new CountedTable(freed), true);
        EXPECT_EQ(freed, 0);
        order.SetDoneTransfers(new CountedTable(freed), true);
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 2);
}

TEST(PrintOrder, MarginsWithoutRecord)
{
    expectMargins(TPrintOrder::GetPrintMargins(nullptr), "22", "15", "16", "16");
    TPrintOrder order;
    expectMargins(TPrintOrder::GetPrintMargins(&order), "22", "15", "16", "16");
    // The values stand in the order left, right, top, bottom. They have no effect until OwnMargins
    // is set, so the fixed values are still expected on the next line.
    order.Template.margins = {"5", "6", "7", "8"};
    expectMargins(TPrintOrder::GetPrintMargins(&order), "22", "15", "16", "16");
    order.OwnMargins = true;
    expectMargins(TPrintOrder::GetPrintMargins(&order), "5", "6", "7", "8");
}

class PrintOrderRecordTest : public CoreModelTest
{
};

TEST_F(PrintOrderRecordTest, MarginsOfTheTemplateRecord)
{
    const std::int32_t id = named(69, "Quer");
    db.setField(id, "MarginLeft", "30");
    db.setField(id, "MarginBottom", "5");
    TPrintOrder order;
    order.Template.id = id;
    order.Template.margins = {"1", "2", "3", "4"};
    // Each margin falls back by itself: left 30 and bottom 5 come from the record, right 15 and
    // top 16 are the fixed values.
    expectMargins(TPrintOrder::GetPrintMargins(&order), "30", "15", "16", "5");
    order.OwnMargins = true;
    // The order's own margins win over the record, also for the two that the record sets.
    expectMargins(TPrintOrder::GetPrintMargins(&order), "1", "2", "3", "4");
}

TEST(PrintOrder, SignedFileOnlyWhileItExists)
{
    testsupport::TempDir dir;
    TPrintOrder order;
    EXPECT_EQ(TPrintOrder::SignedOrResultFile(nullptr), "");
    EXPECT_EQ(TPrintOrder::SignedOrResultFile(&order), "");
    order.ResultFile = dir.file("Quittung.pdf");
    EXPECT_EQ(TPrintOrder::SignedOrResultFile(&order), order.ResultFile);
    // The signed file is found by its name alone: the result file's full name with ".out.pdf"
    // added.
    const std::string signedFile = dir.file("Quittung.pdf.out.pdf");
    // The temporary stream closes at the end of this statement, so the file is there for the next
    // check.
    std::ofstream(signedFile) << "%PDF";
    EXPECT_EQ(TPrintOrder::SignedOrResultFile(&order), signedFile);
    // Existence is looked up again on each call, so the answer goes back to the result file once
    // the signed one is removed.
    std::filesystem::remove(signedFile);
    EXPECT_EQ(TPrintOrder::SignedOrResultFile(&order), order.ResultFile);
}

TEST(PrintOrder, DocumentNumberPrefersTheDrawnNumber)
{
    EXPECT_EQ(DocumentNumberText(nullptr), "");
    TPrintOrder order;
    TValuesSampler* sampler = TPrintOrder::GetValuesSampler(&order);
    EXPECT_EQ(DocumentNumberText(sampler), "");
    (void)sampler->Values.setValueX("handover.documentnumber", "0017");
    EXPECT_EQ(DocumentNumberText(sampler), "0017");
    sampler->DocumentNumber = 42;
    // The number is filled with zeros to four digits, 42 giving "0042"; a longer one such as
    // 123456 is not cut. It also takes precedence over the "0017" still stored among the values.
    EXPECT_EQ(DocumentNumberText(sampler), "0042");
    sampler->DocumentNumber = 123456;
    EXPECT_EQ(DocumentNumberText(sampler), "123456");
}

TEST(PrintOrder, ValueNamesIgnoreCase)
{
    TPrintOrder order;
    TValuesSampler* sampler = TPrintOrder::GetValuesSampler(&order);
    (void)sampler->Values.setValueX("Handover.Date", "05.03.2024");
    EXPECT_EQ(sampler->Values.getValue("handover.date"), "05.03.2024");
}

TEST(PrintOrder, OutputRoutineReceivesTheOrdersVariable)
{
    auto* order = new TPrintOrder;
    // The routine gets the caller's pointer variable by reference and could therefore change it.
    // This one leaves it alone, so the order can still be deleted through the first pointer.
    order->OnOutput = [](TPrintOrder*& held) {
        held->ResultState = kResultOpened;
        return Status::Ok;
    };
    TPrintOrder* held = order;
    EXPECT_EQ(order->OnOutput(held), Status::Ok);
    EXPECT_EQ(order->ResultState, kResultOpened);
    delete order;
}
