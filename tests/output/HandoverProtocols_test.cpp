// Handover protocols: their file names, and the batch that prints the protocol of every listed holder into a folder.
#include "output/HandoverProtocols.h"
#include "support/TestPaths.h"

#include "foundation/DateUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/WaitPanelUnit.h"
#include "handover/DoneTransferOrders.h"
#include "shell/DoneTransfers.h"
#include "handover/TransferFixture.h"
#include "output/HtmlConverter.h"
#include "output/PrintSettingsUnit.h"
#include "shell/DesktopServices.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "shell/Services.h"
#include "support/LanguageTables.h"
#include "support/PersonsListingFake.h"
#include "support/TestSupport.h"
#include "store/HolderLists.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace
{

using namespace handovertest;

// Checks the naming of protocol files and runs BatchProtocols over listed holders, then reads the
// produced PDFs back. The fixture gives three holders one key each, two of them with the same name
// and number, and replaces the dialogs, the folder chooser, the listing and the desktop calls. A
// test queues its dialog answer before it starts a batch and afterwards looks at the file names
// and at the text pdftotext extracts. That text is empty when extraction fails, so a check that a
// key is absent means something only beside one that finds a key.
std::string pdfText(const std::string& file)
{
    std::string out;
    if (FILE* pipe = ::popen(("pdftotext '" + file + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST(ProtocolFileNames, ASecondFileOfTheSameNameGetsANumberBeforeTheExtension)
{
    // The set remembers the names already handed out, so it must be the same one for all files of
    // a run. The counter belongs to the full name: "8 Kurz" starts without a number although "7
    // Meier" has reached 3.
    std::set<std::string> used;
    EXPECT_EQ(UniqueFileName("/p/2025-02-20 7 Meier.pdf", used), "/p/2025-02-20 7 Meier.pdf");
    EXPECT_EQ(UniqueFileName("/p/2025-02-20 7 Meier.pdf", used), "/p/2025-02-20 7 Meier (2).pdf");
    EXPECT_EQ(UniqueFileName("/p/2025-02-20 7 Meier.pdf", used), "/p/2025-02-20 7 Meier (3).pdf");
    EXPECT_EQ(UniqueFileName("/p/2025-02-20 8 Kurz.pdf", used), "/p/2025-02-20 8 Kurz.pdf");
}

// A panel that asks to cancel once the progress reached a position.
class CancellingPanel : public IWaitPanel
{
public:
    explicit CancellingPanel(int cancelAt) : m_cancelAt(cancelAt) {}
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressPos(int n) override { m_pos = n; }
    // With cancelAt 1 the answer is false while the position is still 0 and true from the first
    // setProgressPos(1) on. A value of 0 or below never cancels.
    bool cancelled() const override { return m_cancelAt > 0 && m_pos >= m_cancelAt; }

private:
    int m_cancelAt;
    int m_pos = 0;
};

// A panel that logs its bar, maximum and position, at each move.
class BarLoggingPanel : public IWaitPanel
{
public:
    // The log belongs to the test and must outlive the panel: the panel is handed over as a
    // unique_ptr, so the test cannot ask the panel itself afterwards.
    explicit BarLoggingPanel(std::vector<std::pair<int, int>>& log) : m_log(log) {}
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int n) override { m_max = n; }
    void setProgressPos(int n) override
    {
        m_pos = n;
        // Maximum and position are noted together, so a foreign maximum set in between shows up in
        // the next entry.
        m_log.emplace_back(m_max, n);
    }
    bool cancelled() const override { return false; }
    int progressMax() const override { return m_max; }
    int progressPos() const override { return m_pos; }

private:
    std::vector<std::pair<int, int>>& m_log;
    int m_max = 0;
    int m_pos = 0;
};

// The English texts name the loan overview one way, in the menus, the print dialog and the document itself.
TEST(LoanOverviewNames, TheEnglishTextsNameTheLoanOverviewOneWay)
{
    const std::string lng =
        testsupport::readFileBytes(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng");
    std::istringstream lines(lng);
    // Holds the latest "DE=" line, so that an "EN=" line is judged by the German text that
    // precedes it.
    std::string german;
    std::size_t named = 0;
    for (std::string line; std::getline(lines, line);) {
        // getline splits at the line feed and leaves the carriage return of a CRLF file at the end
        // of the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("DE="))
            german = line;
        else if (line.starts_with("EN=") && german.find("Ausleihübersicht") != std::string::npos) {
            ++named;
            // The first letter is left out so that both "Loan overview" and "loan overview" match.
            EXPECT_NE(line.find("oan overview"), std::string::npos) << german << " / " << line;
        }
    }
    // Without a minimum the test would also pass if no German line contained the word at all.
    EXPECT_GE(named, 5u);
    const std::string overview = testsupport::readFileBytes(
        std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/en/Templates/HandoverOverview.html");
    EXPECT_NE(overview.find("<h1>Loan overview</h1>"), std::string::npos);
}

class BatchProtocolsTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // Templates and language data come from the source tree, while the data path leads to the
        // fixture's own folder. The earlier values were saved when the members were initialised,
        // before this line.
        gPgmSet.programFolder = std::string(CLAVORA_SOURCE_DIR) + "/data/";
        gPgmSet.dataPath = folder();
        // A pointer to a member is registered, so TearDown has to clear it before the fixture is
        // destroyed.
        setHtmlConverterSettings(&noConverter);
        savedDesktop = desktopServices();
        desktopServices().exploreFolder = [this](const std::string& path) {
            explored.push_back(path);
            return true;
        };
        setProtocolFolderChooser([this](const std::string&) { return target.path().string(); });

        db.setField(P, "Nr", "7");
        db.setField(P2, "Nr", "8");
        // The twin shares name and number with P2, so both arrive at the same file name and the
        // batch has to tell them apart.
        twin = db.newRecord(5);
        db.setField(twin, "n", "P2");
        db.setField(twin, "Nr", "8");
        hall = keyInStock("Haupteingang");
        vault = keyInStock("Tresorraum");
        cellar = keyInStock("Kellerabgang");
        holders = {P, P2, twin};
        installService<IPersonsListing>(&listing);

        // The overview was opened for P after the issue of the hall key: its done list names only that handover, and,
        // as the handover page makes it, no holder.
        auto issue = order(tmIssue, hall, {kEndpointStock, 0}, {kEndpointPerson, P});
        // The done list takes its entry from an order that has been carried out, so the order is
        // executed first. The two later issues are not added: the list knows just the hall key,
        // although all three holders have a key by then.
        EXPECT_TRUE(ExecuteTransferOrder(issue.get()));
        auto done = std::make_unique<TDoneTransfersList>();
        EXPECT_NE(AddFromOrder(*done, *issue), nullptr);
        issueTo(vault, P2);
        issueTo(cellar, twin);

        printOrder = new TPrintOrder;
        printOrder->RecordKind = 4;
        printOrder->TransferMode = tmIssueOverview;
        // Spreadsheet output, an export file and the signature pad are set on purpose, although
        // the order is for a batch: the batch is expected to put them aside and say so.
        printOrder->WhatIndex = kProtocolBatch;
        printOrder->OutputKind = kOutputSpreadsheet;
        printOrder->ExportFile = target.path().string() + "/list.xlsx";
        printOrder->SignPad = true;
        // release() gives up the pointer here, and the true passes the ownership on, so the list
        // is now the order's to free.
        printOrder->SetDoneTransfers(done.release(), true);
        ResolveStandardTemplate();
    }
    void TearDown() override
    {
        delete printOrder;
        installService<IPersonsListing>(nullptr);
        setProtocolFolderChooser(nullptr);
        desktopServices() = savedDesktop;
        setHtmlConverterSettings(nullptr);
        gPgmSet.programFolder = savedProgram;
        gPgmSet.dataPath = savedData;
        TransferFixture::TearDown();
    }
    // All three copies start in stock, so a later issue to a person has something to take from.
    std::int32_t keyInStock(const std::string& name)
    {
        const std::int32_t key = named(4, name);
        db.setField(key, "cnt", "3");
        db.setField(key, "total", "3");
        return key;
    }
    void issueTo(std::int32_t key, std::int32_t holder)
    {
        auto o = order(tmIssue, key, {kEndpointStock, 0}, {kEndpointPerson, holder});
        EXPECT_TRUE(ExecuteTransferOrder(o.get()));
    }
    // Loads the shipped German overview straight into the order, so no template has to be chosen.
    // Kind and transfer type repeat the values the order itself carries.
    void ResolveStandardTemplate()
    {
        printOrder->Template.dskind = 4;
        printOrder->Template.transtype = tmIssueOverview;
        const std::string file =
            std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/de/Templates/HandoverOverview.html";
        ASSERT_TRUE(std::filesystem::exists(file));
        printOrder->Template.HtmlText = testsupport::readFileBytes(file);
    }
    std::string file(const std::string& name) const { return target.path().string() + "/" + name; }
    // Returns all entries of the folder, not just PDFs, so a stray spreadsheet would break the
    // comparisons. The order of a directory listing is unspecified, hence the sort; a blank sorts
    // before a dot, which puts "P2 (2).pdf" ahead of "P2.pdf".
    std::vector<std::string> pdfs() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(target.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TScriptedDialogHost host;
    // Declared after host, so it is destroyed before the host it refers to.
    TScopedDialogHost hostScope{&host};
    testsupport::TempDir target;
    THtmlConverterSettings noConverter;
    TDesktopServices savedDesktop;
    std::vector<std::string> explored;
    std::vector<std::int32_t> holders;
    // The list of holders is read anew at each call, so a test can change holders after SetUp and
    // the batch sees the change.
    TPersonsListingFake listing{[this] { return holders; }};
    std::int32_t twin = 0, hall = 0, vault = 0, cellar = 0;
    TPrintOrder* printOrder = nullptr;
    std::string savedProgram = gPgmSet.programFolder;
    std::string savedData = gPgmSet.dataPath;
};

// The overview's "Datum" row: the day of the handovers it was made for, in the receipts' form; today without them.
TEST_F(BatchProtocolsTest, TheOverviewNamesTheDayOfItsHandovers)
{
    const auto* done = dynamic_cast<const TDoneTransfersList*>(printOrder->DoneTransfers);
    ASSERT_TRUE(done && done->count() == 1);
    const std::string handoverDay = isoDateToDisplayText(packedDateToIsoText(done->entry(0)->Date));
    // Guards the comparison below, which would also succeed with two empty texts.
    ASSERT_NE(handoverDay, "");
    // Switches the order from the batch to the protocol of a single holder, which ProtocolOfPerson
    // then fills for P.
    printOrder->WhatIndex = kProtocolOfHolder;
    ASSERT_TRUE(ProtocolOfPerson(P, printOrder, false, false));
    EXPECT_EQ(TPrintOrder::GetValuesSampler(printOrder)->Values.value("handover.date"), handoverDay);

    // Without a done list there is no handover to take the day from, and the value must fall back
    // to today.
    printOrder->SetDoneTransfers(nullptr, false);
    ASSERT_TRUE(ProtocolOfPerson(P, printOrder, false, false));
    EXPECT_EQ(TPrintOrder::GetValuesSampler(printOrder)->Values.value("handover.date"),
              isoDateToDisplayText(packedDateToIsoText(todayPacked())));
}

TEST_F(BatchProtocolsTest, EachHolderGetsOwnHoldingsInANamedPdfAndTheSpreadsheetAndPadAreIgnored)
{
    host.answer(mrOk);
    BatchProtocols(printOrder);

    // The batch follows the order of holders: P2 comes before the twin and gets the plain name,
    // the twin gets "(2)".
    EXPECT_EQ(pdfs(),
              (std::vector<std::string>{"2025-02-20 7 P.pdf", "2025-02-20 8 P2 (2).pdf", "2025-02-20 8 P2.pdf"}));
    const std::string ofP = pdfText(file("2025-02-20 7 P.pdf"));
    const std::string ofP2 = pdfText(file("2025-02-20 8 P2.pdf"));
    const std::string ofTwin = pdfText(file("2025-02-20 8 P2 (2).pdf"));
    EXPECT_NE(ofP.find("Haupteingang"), std::string::npos) << ofP;
    EXPECT_EQ(ofP.find("Tresorraum"), std::string::npos);
    EXPECT_NE(ofP2.find("Tresorraum"), std::string::npos) << ofP2;
    // The order carries a done list that names the hall key. It must not leak into the other
    // documents: P2's protocol shows the vault key alone, the twin's the cellar key.
    EXPECT_EQ(ofP2.find("Haupteingang"), std::string::npos) << "another holder's keys never appear";
    EXPECT_EQ(ofP2.find("Kellerabgang"), std::string::npos);
    EXPECT_NE(ofTwin.find("Kellerabgang"), std::string::npos) << ofTwin;

    EXPECT_EQ(ui.plainMessages,
              (std::vector<std::string>{"Excel/Word will be ignored", "The signature pad will be ignored"}));
    // Output kind and pad stay changed after the batch, unlike AllHeldItems, which is put back.
    EXPECT_EQ(printOrder->OutputKind, kOutputPdf);
    EXPECT_FALSE(printOrder->SignPad);
    EXPECT_FALSE(printOrder->AllHeldItems) << "the order is restored after the batch";
    // The folder is opened once for the whole batch, not once per document.
    EXPECT_EQ(explored, std::vector<std::string>{target.path().string()});
}

TEST_F(BatchProtocolsTest, ASecondBatchOfTheDayAddsFilesAndKeepsTheFirstOnes)
{
    // A file from earlier already has the first holder's name, so files on disk must count as
    // taken as well as names of the current run.
    testsupport::writeFileBytes(file("2025-02-20 7 P.pdf"), "kept");
    host.answer(mrOk);
    BatchProtocols(printOrder);
    host.answer(mrOk);
    BatchProtocols(printOrder);
    // The first run writes P as "(2)", P2 without a number and the twin as "(2)". The second finds
    // those taken and writes P as "(3)", P2 as "(3)" and the twin as "(4)". That makes seven files
    // with the one placed beforehand.
    EXPECT_EQ(pdfs(),
              (std::vector<std::string>{"2025-02-20 7 P (2).pdf", "2025-02-20 7 P (3).pdf", "2025-02-20 7 P.pdf",
                                        "2025-02-20 8 P2 (2).pdf", "2025-02-20 8 P2 (3).pdf", "2025-02-20 8 P2 (4).pdf",
                                        "2025-02-20 8 P2.pdf"}));
    EXPECT_EQ(testsupport::readFileBytes(file("2025-02-20 7 P.pdf")), "kept");
    // "(3)" is P2's document from the second run, so it must list the vault key again.
    EXPECT_NE(pdfText(file("2025-02-20 8 P2 (3).pdf")).find("Tresorraum"), std::string::npos);
}

TEST_F(BatchProtocolsTest, CancelStopsAfterTheCurrentHolderAndACancelledConfirmationPrintsNothing)
{
    host.answer(mrCancel);
    BatchProtocols(printOrder);
    EXPECT_TRUE(pdfs().empty());
    EXPECT_TRUE(explored.empty());

    // The panel asks to cancel as soon as the bar reaches the first holder. That holder's document
    // is still completed, and the second is not begun.
    setWaitPanelFactory([](const std::string&, const std::string&) { return std::make_unique<CancellingPanel>(1); });
    host.answer(mrOk);
    BatchProtocols(printOrder);
    // An empty function takes the test's factory out again, so later waits no longer get this
    // panel.
    setWaitPanelFactory({});
    EXPECT_EQ(pdfs(), std::vector<std::string>{"2025-02-20 7 P.pdf"});
    // The single entry comes from the second run; the refused confirmation has opened nothing.
    EXPECT_EQ(explored, std::vector<std::string>{target.path().string()}) << "the folder is opened at the end";
}

// The batch's bar counts its documents: nothing written for one of them (its list of keys) takes it over meanwhile.
TEST_F(BatchProtocolsTest, TheBarCountsTheDocumentsAlone)
{
    std::vector<std::pair<int, int>> bar;
    setWaitPanelFactory(
        [&bar](const std::string&, const std::string&) { return std::make_unique<BarLoggingPanel>(bar); });
    host.answer(mrOk);
    BatchProtocols(printOrder);
    // Must happen before bar goes out of scope, since the factory holds a reference to it.
    setWaitPanelFactory({});
    EXPECT_EQ(pdfs().size(), 3u);
    // Three holders give the maximum 3 and one step each. A list of keys that moved the same bar
    // would leave further entries or another maximum.
    EXPECT_EQ(bar, (std::vector<std::pair<int, int>>{{3, 1}, {3, 2}, {3, 3}}));
}

// Each document of the batch draws and commits a receipt number of its own; a listed person without keys gets no
// receipt over an empty table and is not counted in the question.
TEST_F(BatchProtocolsTest, ABatchOfLoanOverviewsGivesEachDocumentItsOwnNumber)
{
    // The question and the label "Beleg-Nr." are searched for in German below, so the language has
    // to be fixed first.
    const testsupport::TScopedShippedLanguage german(lngGerman);
    const std::int32_t keyless = db.newRecord(5);
    db.setField(keyless, "n", "Ohne");
    db.setField(keyless, "Nr", "9");
    // The person without keys stands between the two others, so a number drawn for that person
    // would leave a gap between the two receipts.
    holders = {P, keyless, P2};
    host.answer(mrOk);
    BatchProtocols(printOrder);

    ASSERT_EQ(host.requests().size(), 1u);
    EXPECT_NE(host.requests()[0].text.find("von 2 Personen"), std::string::npos)
        << "the person without keys is not counted: " << host.requests()[0].text;
    EXPECT_EQ(pdfs(), (std::vector<std::string>{"2025-02-20 7 P.pdf", "2025-02-20 8 P2.pdf"}));
    const auto numberIn = [](const std::string& text) {
        const std::size_t at = text.find("Beleg-Nr.");
        // Takes the first digits after the label. If the label is missing, the search starts at
        // the end of the text, finds nothing and gives 0, which the check for a number above 0
        // then catches.
        const std::size_t digits = text.find_first_of("0123456789", at == std::string::npos ? text.size() : at);
        return digits == std::string::npos ? 0 : std::atoi(text.c_str() + digits);
    };
    const int ofP = numberIn(pdfText(file("2025-02-20 7 P.pdf")));
    const int ofP2 = numberIn(pdfText(file("2025-02-20 8 P2.pdf")));
    EXPECT_GT(ofP, 0);
    // Numbers are drawn in the order of the list and without a gap. With P's number at n, P2 has n
    // + 1 and the next request gives n + 2, so the batch has used up exactly two.
    EXPECT_EQ(ofP2, ofP + 1);
    EXPECT_EQ(NextFormSeqNo(false), ofP + 2) << "the next single receipt draws the third number";
}

// A batch's protocols are filed as a single one kept is: each beside the chosen folder's copy in the documents folder
// of its year under its own number and GUID, and recorded with the holdings it lists.
TEST_F(BatchProtocolsTest, ABatchFilesEachProtocolAsASingleOneIsFiled)
{
    const testsupport::TempDir documents;
    DocPathSetting = documents.path().string();
    // Clears the setting even when an ASSERT leaves the test early. Being declared after the
    // temporary folder, it runs before that folder is removed.
    const auto restoreDocuments = qScopeGuard([] { DocPathSetting.clear(); });
    holders = {P, P2};
    host.answer(mrOk);
    BatchProtocols(printOrder);
    ASSERT_EQ(pdfs(), (std::vector<std::string>{"2025-02-20 7 P.pdf", "2025-02-20 8 P2.pdf"}));

    std::vector<std::string> filed;
    for (const auto& entry : std::filesystem::directory_iterator(documents.path() / "2025"))
        filed.push_back(entry.path().string());
    // The names begin with date and time, followed by the number. Within the same minute the
    // sorted order is therefore the order of the receipts, with P's first.
    std::sort(filed.begin(), filed.end());
    ASSERT_EQ(filed.size(), 2u);
    // Expected are the date, the time with a dot, a number of four digits after "#" and the GUID
    // in braces. The first group yields the number, the second the GUID with its braces.
    const std::regex name(R"(2025-02-20 \d\d\.\d\d #(\d{4}) (\{[0-9A-F-]{36}\})\.pdf)");
    std::set<std::string> guids;
    std::vector<std::string> numbers;
    for (const std::string& path : filed) {
        std::smatch m;
        const std::string fileName = std::filesystem::path(path).filename().string();
        ASSERT_TRUE(std::regex_match(fileName, m, name)) << fileName;
        numbers.push_back(m[1]);
        guids.insert(m[2]);
    }
    // A set keeps equal values once, so a GUID used twice would give a size of 1.
    EXPECT_EQ(guids.size(), 2u) << "each document its own GUID";
    // The filed copy and the one in the chosen folder must agree byte for byte; a document
    // rendered a second time could differ.
    EXPECT_EQ(testsupport::readFileBytes(filed[0]), testsupport::readFileBytes(file("2025-02-20 7 P.pdf")));
    EXPECT_EQ(testsupport::readFileBytes(filed[1]), testsupport::readFileBytes(file("2025-02-20 8 P2.pdf")));

    // The holdings name the document that lists them.
    for (const auto& [key, number] : {std::pair{hall, numbers[0]}, {vault, numbers[1]}}) {
        // The hall key belongs to the first number and the vault key to the second. The count is
        // checked before the first holding is read, since an empty list has no element 0.
        const auto holdings = LoadHoldersOf(key, 0, true);
        ASSERT_NE(holdings, nullptr);
        ASSERT_GT(holdings->count(), 0);
        EXPECT_EQ(holdings->at(0)->documentNumber, number);
        EXPECT_TRUE(guids.count(holdings->at(0)->receiptGuid)) << holdings->at(0)->receiptGuid;
    }
}

TEST_F(BatchProtocolsTest, NoListedHolderOrNoFolderStopsBeforeAnyFile)
{
    // Two separate reasons to stop: first nobody is listed, then a holder is listed and the
    // question confirmed, but the chooser returns no folder. Neither may leave a file or open a
    // folder.
    holders.clear();
    BatchProtocols(printOrder);
    setProtocolFolderChooser([](const std::string&) { return std::string(); });
    holders = {P};
    host.answer(mrOk);
    BatchProtocols(printOrder);
    EXPECT_TRUE(pdfs().empty());
    EXPECT_TRUE(explored.empty());
    // Without a holder or without a path there is no name to build, and the result is empty.
    EXPECT_EQ(ProtocolFileName(0, "/x/"), "");
    EXPECT_EQ(ProtocolFileName(P, ""), "");
    db.setField(P, "Nr", "");
    db.setField(P, "n", "A/B: C");
    // The path passed in already contains folder and date; number and name are appended. A missing
    // number becomes "-", and the characters "/" and ":" become "_", so "A/B: C" turns into "A_B_
    // C".
    EXPECT_EQ(ProtocolFileName(P, "/x/2025-02-20 "), "/x/2025-02-20 - A_B_ C.pdf");
    // A name ending in a dot gets no second one before the extension.
    db.setField(P, "n", "Hans-Joachim 2.");
    EXPECT_EQ(ProtocolFileName(P, "/x/2025-02-20 "), "/x/2025-02-20 - Hans-Joachim 2.pdf");
}

} // namespace
