// Done-transfer lists: the entries an executed order leaves, the filing of a receipt in the holdings with its
// "a=Pdf" lines, and collecting the holdings of a holder for an overview.
#include "TransferFixture.h"

#include "foundation/GuidText.h"
#include "handover/DoneTransferOrders.h"
#include "shell/DoneTransfers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// Executes orders of the fixture's scenario, turns them into entries of a TDoneTransfersList and
// checks what filing a receipt for those entries leaves in the data file and in the history. An
// order has to be executed before AddFromOrder can make an entry of it, and only a list with
// entries has something for doAction or RecordReceipt to file. The last test goes the other way
// and builds the list from the holdings stored for a person. The PDF GUID is shared by the receipt
// object and the direct calls, so stored text can be compared with it.
const std::string kPdf = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// A filed receipt as the document output hands it over.
class FiledReceipt : public TObject, public IFiledReceipt
{
public:
    // The number is text: its leading zeros have to arrive unchanged in the holding and in the
    // history line.
    std::string receiptDocumentNumber() const override { return "0042"; }
    TPackedDate receiptDate() const override { return packDate(2025, 2, 10); }
    TGUID receiptPdfGuid() const override { return strToGuid(kPdf); }
    std::int32_t receiptTransferKind() const override { return tmIssue; }
};

class DoneTransfersTest : public TransferFixture
{
};

TEST_F(DoneTransfersTest, EntriesOfExecutedOrders)
{
    const std::string g1 = issueTwoToP();
    // Only one of the two issued pieces comes back, so the holding lives on with the other. That
    // is why the entry names g1 both as its holding and as the previous one.
    auto back = ending(tmReturn, K, g1, {kEndpointPerson, P}, {kEndpointStock, C});
    back->Date = packDate(2025, 2, 18);
    ASSERT_TRUE(ExecuteTransferOrder(back.get()));

    TDoneTransfersList done;
    TDoneTransfer* entry = AddFromOrder(done, *back);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Key, K);
    EXPECT_EQ(guidToStr(entry->HoldingGuid), g1);
    EXPECT_EQ(entry->PrevHoldingGuid, g1);
    EXPECT_EQ(entry->Date, packDate(2025, 2, 10)) << "the earlier issue";
    EXPECT_EQ(entry->ReturnDate, packDate(2025, 2, 18));
    EXPECT_EQ(entry->Cabinet, C);
    EXPECT_EQ(entry->Quantity, 1);

    auto delivery = order(tmOrder, K, {kEndpointSupplier, 0}, {kEndpointStock, C});
    ASSERT_TRUE(ExecuteTransferOrder(delivery.get()));
    EXPECT_EQ(AddFromOrder(done, *delivery), nullptr) << "no holding left, none ended";
    // Quantity 0 makes the order fail, and an order that was not executed leaves no entry.
    auto failed = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P}, 0);
    EXPECT_FALSE(ExecuteTransferOrder(failed.get()));
    EXPECT_EQ(AddFromOrder(done, *failed), nullptr);
    EXPECT_EQ(done.count(), 1);

    // An entry needs a key and, besides it, a holding GUID or a text; without a GUID the text
    // alone is enough.
    EXPECT_EQ(done.AddTransfer(0, strToGuid(g1), ""), nullptr);
    EXPECT_EQ(done.AddTransfer(K, TGUID{}, ""), nullptr);
    ASSERT_NE(done.AddTransfer(K, TGUID{}, "Zusatz"), nullptr);
    TItemList keys;
    DoneTransferKeys(done, keys);
    // The returned piece and the entry added by hand both name K, but the key list holds it once.
    EXPECT_EQ(keys.count(), 1);
}

TEST_F(DoneTransfersTest, FilingStoresTheReceiptInTheHoldingAndWritesOnePdfLine)
{
    auto issue = issueOfTwo();
    ASSERT_TRUE(ExecuteTransferOrder(issue.get()));
    const std::string g1 = issue->NewHoldingGuid;
    TDoneTransfersList done;
    ASSERT_NE(AddFromOrder(done, *issue), nullptr);
    const std::size_t linesBefore = historyLines(2025).size();

    FiledReceipt receipt;
    // An unhandled action number and an object that is no filed receipt are both turned down
    // before a history line is written.
    EXPECT_FALSE(done.doAction(0, &receipt));
    TObject notAReceipt;
    EXPECT_FALSE(done.doAction(1, &notAReceipt));
    EXPECT_EQ(historyLines(2025).size(), linesBefore);

    EXPECT_TRUE(done.doAction(1, &receipt));
    auto file = reopened();
    // LoadHoldersOf reads through MainDB, so it is pointed at the reopened file to see what was
    // saved. It is set back before the first ASSERT, which could otherwise leave the test with
    // MainDB on a destroyed object.
    MainDB = file.get();
    auto holdings = LoadHoldersOf(K, 0, true);
    MainDB = &db;
    const TOwnerInfo* h = holdings->findByGuid(g1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->documentNumber, "0042");
    EXPECT_EQ(h->receiptDate, "2025-02-10");
    EXPECT_EQ(h->receiptGuid, kPdf);

    const auto lines = historyLines(2025);
    ASSERT_EQ(lines.size(), linesBefore + 1);
    auto items = itemsOf(lines.back());
    EXPECT_EQ(items["a"], "Pdf");
    EXPECT_EQ(items["tt"], "Trans2");
    EXPECT_EQ(items["lig"], g1);
    EXPECT_EQ(items["pdfg"], kPdf);
    EXPECT_EQ(items["pdfdate"], "2025-02-10");
    EXPECT_EQ(items["sqnr"], "0042");
}

TEST_F(DoneTransfersTest, FilingForAHoldingReturnedMeanwhileWritesOnlyTheLine)
{
    const std::string g1 = issueTwoToP();
    // Both pieces come back, so the holding ends and there is no place left in the data file for
    // the receipt number.
    auto back = ending(tmReturn, K, g1, {kEndpointPerson, P}, {kEndpointStock, C}, 2);
    ASSERT_TRUE(ExecuteTransferOrder(back.get()));
    TDoneTransfersList done;
    ASSERT_NE(AddFromOrder(done, *back), nullptr);
    const std::string before = testsupport::readFileBytes(dataFile());

    done.RecordReceipt("0043", packDate(2025, 2, 20), strToGuid(kPdf), tmReturn);
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    auto items = lastHistoryItems();
    EXPECT_EQ(items["a"], "Pdf");
    EXPECT_EQ(items["tt"], "Trans3");
    EXPECT_EQ(items["lig"], g1) << "the ended holding";
    EXPECT_EQ(items["sqnr"], "0043");

    const std::size_t lines = historyLines(2025).size();
    done.RecordReceipt("", packDate(2025, 2, 20), TGUID{}, tmReturn);
    EXPECT_EQ(historyLines(2025).size(), lines) << "neither number nor PDF: nothing";
}

TEST_F(DoneTransfersTest, CollectingTheOpenHoldingsOfAHolderGivesMissingGuidsFirst)
{
    const std::string g1 = issueTwoToP();
    auto ring = order(tmIssue, R, {kEndpointStock, 0}, {kEndpointPerson, P});
    ASSERT_TRUE(ExecuteTransferOrder(ring.get()));
    // An old holding without GUID on K2, and P2's holding on K that does not belong to P.
    db.setField(K2, "own", "E" + std::to_string(P) + "=1|2024-01-05");
    db.link(K2, P, 4, 5);
    auto toP2 = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2});
    ASSERT_TRUE(ExecuteTransferOrder(toP2.get()));
    TDoneTransfersList filed;
    ASSERT_NE(AddFromOrder(filed, *ring), nullptr);
    // Filing a receipt for the ring takes its holding out of the open ones; it still counts when
    // all are collected.
    filed.RecordReceipt("7", packDate(2025, 2, 20), strToGuid(kPdf), tmIssue);
    db.flushCacheAndSaveDB();

    auto open = CollectTransfersOfHolder(P, true);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Holder, P);
    std::vector<std::string> guids;
    for (int i = 0; i < open->count(); ++i)
        guids.push_back(guidToStr(open->entry(i)->HoldingGuid));
    ASSERT_EQ(guids.size(), 2u) << "K's holding and the old one on K2; the filed key ring's is not open";
    EXPECT_EQ(guids[0], g1);
    const std::string given = guids[1];
    EXPECT_FALSE(given.empty());
    EXPECT_NE(reopened()->getField(K2, "own").find(given), std::string::npos) << "saved with the holding";

    auto all = CollectTransfersOfHolder(P, false);
    // K, K2 and the ring make three; P2's holding on K is left out.
    EXPECT_EQ(all->count(), 3);
    EXPECT_EQ(CollectTransfersOfHolder(0, false), nullptr);

    auto holding = HoldingOfDoneTransfer(*open->entry(0), P);
    ASSERT_NE(holding, nullptr);
    EXPECT_EQ(holding->quantity, "2");
}

} // namespace
