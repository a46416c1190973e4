// The receipt-PDF index: "a=Pdf" lines, finding the receipts of a holding across years, and lines of other
// workstations reaching an index that was built already.
#include "CoreModelTestSupport.h"

#include "foundation/CommaText.h"
#include "foundation/LogLineCodec.h"
#include "store/HistoryUnit.h"
#include "store/ReceiptIndex.h"
#include "support/FixtureLines.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

const std::string kHolding = "{11111111-2222-3333-4444-555555555555}";
const std::string kOtherHolding = "{99999999-2222-3333-4444-555555555555}";
const std::string kPdf1 = "{AAAAAAAA-0000-0000-0000-000000000001}";
const std::string kPdf2 = "{AAAAAAAA-0000-0000-0000-000000000002}";
const std::string kPdf3 = "{AAAAAAAA-0000-0000-0000-000000000003}";

// Each test gets a history log in its own folder. SetUp installs the file lock before the history
// unit starts and opens the log last; TearDown undoes this in reverse, so the history unit is shut
// down while the lock is still installed.
class ReceiptIndexTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder());
    }
    void TearDown() override
    {
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
        CoreModelTest::TearDown();
    }
    // Ends in a slash because callers join file names straight onto it, as in folder() +
    // "Log2024.cvl".
    std::string folder() const { return dir.path().string() + "/"; }
    // Sets the test clock to 1 June, 09:00. HistoryLogPdf takes no year, so the clock decides
    // which year file receives the line.
    void atYear(int year) { clock.set(std::chrono::sys_days{std::chrono::year{year} / 6 / 1} + std::chrono::hours{9}); }
    // Flattens entries to "guid date kind" so a whole result compares in one step. A null result
    // becomes an empty vector, so a search without hits fails the comparison instead of crashing.
    static std::vector<std::string> pdfsOf(const TFoundPdfGuidsList* found)
    {
        std::vector<std::string> out;
        if (found)
            for (const TPdfGuidAndLineGuid* e : found->entries())
                out.push_back(guidToStr(e->pdfGuid) + " " + e->pdfDate + " " + std::to_string(e->kind));
        return out;
    }
};

TEST_F(ReceiptIndexTest, PdfLineHasItsItemsInOrder)
{
    // Only the first two calls write a line: the third lacks the holding's GUID, the fourth the
    // PDF's. The expected count is 3 because another line already stands at index 0.
    HistoryLogPdf(fixtureLines(), kHolding, kPdf1, "2024-03-05", "0042", 2);
    HistoryLogPdf(fixtureLines(), kHolding, kPdf2, "2024-03-05", "", 9);
    HistoryLogPdf(fixtureLines(), "", kPdf3, "2024-03-05", "", 2);
    HistoryLogPdf(fixtureLines(), kHolding, "", "2024-03-05", "", 2);

    const TStringList* lines = gHistoryLog->getLines("2024");
    ASSERT_EQ(lines->count(), 3) << "nothing without both GUIDs";
    std::string utc;
    todayAsBase32(utc);
    EXPECT_EQ(splitCommaText(lines->strings(1)),
              (std::vector<std::string>{"a=Pdf", "tt=Trans2", "utc=" + utc, "lig=" + kHolding, "pdfg=" + kPdf1,
                                        "pdfdate=2024-03-05", "sqnr=0042"}));
    // The first receipt has seven items; without a number the sqnr item is left out altogether,
    // which leaves six.
    EXPECT_EQ(splitCommaText(lines->strings(2)).size(), 6u) << "no empty sqnr";
    // In memory the line starts with "a=Pdf", in the file with "z=". rfind with position 0 matches
    // only at the start of the line.
    EXPECT_EQ(fileLines(folder() + "Log2024.cvl")[1].rfind("z=", 0), 0u);
}

TEST_F(ReceiptIndexTest, HoldingPrintedInTwoYearsIsFoundOldestFirst)
{
    atYear(2020);
    HistoryLogPdf(fixtureLines(), kHolding, kPdf3, "2020-06-01", "", 2);
    atYear(2023);
    HistoryLogPdf(fixtureLines(), kHolding, kPdf1, "2023-06-01", "", 2);
    HistoryLogPdf(fixtureLines(), kOtherHolding, kPdf2, "2023-06-01", "", 3);
    atYear(2024);
    // This search has to come before the last write: it builds the index, so the 2024 receipt must
    // be added to a finished store rather than found while loading.
    EXPECT_EQ(FindPdfReceipts(kOtherHolding)->count(), 1) << "builds the stores";
    HistoryLogPdf(fixtureLines(), kHolding, kPdf2, "2024-06-01", "7", 8);

    const std::unique_ptr<TFoundPdfGuidsList> found = FindPdfReceipts(kHolding);
    EXPECT_EQ(pdfsOf(found.get()), (std::vector<std::string>{kPdf1 + " 2023-06-01 2", kPdf2 + " 2024-06-01 8"}))
        << "the writer extends a built store; 2020 lies before the first searched year";
    // A null GUID, unreadable text and a well-formed but unknown GUID all give a null pointer, not
    // an empty list, so callers must test the result before using it.
    EXPECT_EQ(FindPdfReceipts("{00000000-0000-0000-0000-000000000000}"), nullptr);
    EXPECT_EQ(FindPdfReceipts("no guid"), nullptr);
    EXPECT_EQ(FindPdfReceipts("{12345678-0000-0000-0000-000000000000}"), nullptr);
}

TEST_F(ReceiptIndexTest, LinesOfAnotherWorkstationReachABuiltIndex)
{
    HistoryLogPdf(fixtureLines(), kHolding, kPdf1, "2024-03-05", "", 2);
    ASSERT_EQ(FindPdfReceipts(kHolding)->count(), 1);

    // Another workstation files a receipt into the same year file.
    TLogFilesList other;
    // This separate list writes to the same year file without going through gHistoryLog, so the
    // index built above can learn of the line only from the file.
    other.setLocation(folder(), "Log", ".cvl", false);
    std::string line = "a=Pdf";
    AppendHistoryItem(line, "tt", "Trans3");
    AppendHistoryItem(line, "utc", "X");
    AppendHistoryItem(line, "lig", kHolding);
    AppendHistoryItem(line, "pdfg", kPdf2);
    AppendHistoryItem(line, "pdfdate", "2024-03-06");
    ASSERT_TRUE(other.addLine("2024", line, true));

    EXPECT_EQ(pdfsOf(FindPdfReceipts(kHolding).get()),
              (std::vector<std::string>{kPdf1 + " 2024-03-05 2", kPdf2 + " 2024-03-06 3"}));
}

TEST_F(ReceiptIndexTest, FindByKindLetsOverviewsAnswerTheirHandovers)
{
    TPdfGuidStore store;
    // A null PDF GUID and an unreadable holding GUID are both refused with nullptr and store
    // nothing, so the count below is 3 and not 5.
    EXPECT_EQ(store.add(kHolding, "{00000000-0000-0000-0000-000000000000}", "", 2), nullptr);
    EXPECT_EQ(store.add("bad", kPdf1, "", 2), nullptr);
    for (const auto& [pdf, kind] : std::vector<std::pair<std::string, int>>{{kPdf1, 9}, {kPdf2, 2}, {kPdf3, 8}})
        ASSERT_NE(store.add(kHolding, pdf, "2024-01-01", kind), nullptr);
    EXPECT_EQ(store.count(), 3);
    const std::unique_ptr<TFoundPdfGuidsList> found = store.findByLineGuid(strToGuid(kHolding));
    ASSERT_NE(found, nullptr);

    // Kind 9 also answers a search for 2, and kind 8 one for 3. The first matching entry wins: a
    // search for 2 gives kPdf1 (kind 9, added first) although kPdf2 has exactly kind 2. Kind 4
    // matches nothing.
    const std::vector<std::pair<int, std::string>> cases{{2, kPdf1}, {9, kPdf1}, {3, kPdf3}, {8, kPdf3}, {4, ""}};
    for (const auto& [kind, pdf] : cases) {
        const TPdfGuidAndLineGuid* entry = found->findByKind(kind);
        EXPECT_EQ(entry ? guidToStr(entry->pdfGuid) : std::string(), pdf) << kind;
    }
    EXPECT_EQ(store.findByLineGuid(strToGuid(kOtherHolding)), nullptr);
}

TEST_F(ReceiptIndexTest, TransKindOfReadsTheDigitAfterTrans)
{
    // The prefix must stand at the very start and in this case, and a single digit after it
    // counts: "Trans3xyz" gives 3, "trans3" and "XTrans3" give 0. A missing digit gives 0 as well.
    const std::vector<std::pair<std::string, int>> cases{{"Trans", 0}, {"Trans3", 3},  {"Trans3xyz", 3}, {"trans3", 0},
                                                         {"", 0},      {"XTrans3", 0}, {"Trans9", 9}};
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(TransKindOf(text), kind) << text;
}

TEST_F(ReceiptIndexTest, LoadPdfIndexKeepsAnEmptyStoreForAYearWithoutReceipts)
{
    // An ordinary history line makes the 2024 file exist without any receipt in it.
    HistoryLogNew(fixtureLines(), 4, 12, "Tor", "");
    TLogFile* file = gHistoryLog->findOrAdd("2024", true);
    // False means that no receipt was found, yet an empty store stays attached to the file. The
    // next HistoryLogPdf adds to that store, and a later load answers true.
    EXPECT_FALSE(LoadPdfIndex(*file));
    ASSERT_NE(PdfIndexOf(*file), nullptr);
    EXPECT_EQ(PdfIndexOf(*file)->count(), 0);
    HistoryLogPdf(fixtureLines(), kHolding, kPdf1, "2024-03-05", "", 2);
    EXPECT_EQ(PdfIndexOf(*file)->count(), 1);
    EXPECT_TRUE(LoadPdfIndex(*file));
}

} // namespace
