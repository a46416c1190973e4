// Fixture F1, step 3, through the table import's passes and the real handover engine: "handovers.csv" issues to
// Meier, issues and takes back from Schulz with the dates swapped, and takes back from Meier without issue date;
// afterwards K1's stock is as before, nobody holds it, and the history has the four handovers.
#include "import/HandoverImportPassTestSupport.h"
#include "foundation/FileFaultText.h"

#include "handover/StationTestSupport.h"
#include "support/LanguageTables.h"

#include "foundation/CommaText.h"
#include "foundation/HeldLocks.h"
#include "foundation/LngUnit.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "handover/ImportTransferExecution.h"
#include "import/ImportTexts.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/LogFilesLock.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

class HandoverImportRun : public HandoverPassTest
{
protected:
    void SetUp() override
    {
        HandoverPassTest::SetUp();
        setLogFileErrorReport([](const std::string&) {});
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder() + "/");
        shellContext().database = [this] { return db.get(); };
        shellContext().coreText = [](int n) { return CoreText(n); };
    }
    void TearDown() override
    {
        shellContext().database = nullptr;
        shellContext().coreText = nullptr;
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
        setLogFileErrorReport(nullptr);
        HandoverPassTest::TearDown();
    }

    // "a=Trans<kind> d cnt" of the year's history lines as they are on disk.
    std::vector<std::string> handovers(int year)
    {
        TLogFilesList log;
        log.setLocation(folder() + "/", "Log", ".cvl", false);
        std::vector<std::string> out;
        if (const TStringList* lines = log.getLines(std::to_string(year)))
            for (int i = 0; i < lines->count(); ++i) {
                std::map<std::string, std::string> items;
                for (const std::string& item : splitCommaText(lines->strings(i)))
                    if (const auto eq = item.find('='); eq != std::string::npos)
                        items.emplace(item.substr(0, eq), item.substr(eq + 1));
                if (items["a"].rfind("Trans", 0) == 0)
                    out.push_back(items["a"] + " " + items["d"].substr(0, 10) + " " + items["cnt"]);
            }
        return out;
    }

    // Key K2 with one piece in stock, saved.
    std::int32_t addKeyK2()
    {
        const std::int32_t K2 = db->newNamedRecord(4, "K2", "");
        db->setKeySystem(K2, 1);
        db->setField(K2, "total", "1");
        db->setField(K2, "cnt", "1");
        save();
        return K2;
    }

    // A table that issues four of K1 (stock 3) to Meier in row 2, takes back one K2 that Meier does not hold in row 3
    // (fails), issues one of K2 to Schulz in row 4 and one of K1 to Schulz in row 5, and takes one of K1 back from
    // Meier in row 6: row 2 asks the stock question, and K1's later rows wait behind it.
    void loadStockQuestionTable()
    {
        loadHandovers("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                      "K1;Meier, Hans;03.05.2021;;Ausgabe;4\r\n"
                      "K2;Meier, Hans;;06.05.2021;Rückgabe;1\r\n"
                      "K2;Schulz, Eva;03.05.2021;;Ausgabe;1\r\n"
                      "K1;Schulz, Eva;04.05.2021;;Ausgabe;1\r\n"
                      "K1;Meier, Hans;;05.05.2021;Rückgabe;1\r\n");
    }
    // The question asked before a handover takes a key's stock below zero.
    static std::string stockQuestion()
    {
        std::string question = CoreText(111);
        lngReplacePlaceholder(question, "#13#", "\r");
        return question;
    }

    TScopedService<IImportTransfers> engine{&importTransfersService()};
};

TEST_F(HandoverImportRun, HandoversCsvLeavesTheStockAsItWasWithFourHistoryLines)
{
    loadHandovers(kHandoversCsv);
    ASSERT_TRUE(RunImportPass(*model, true, false));
    ASSERT_TRUE(RunImportPass(*model, false, false)) << (dialogs.requests().empty() ? "" : dialogs.last().text);

    TMiniDB file;
    setWorkstationNames("leser", "pc9");
    ASSERT_TRUE(file.openDB(folder(), "Kunde", "Clavora"));
    EXPECT_EQ(file.getField(K1, "total"), "3");
    EXPECT_EQ(file.getField(K1, "cnt"), "3");
    EXPECT_EQ(file.getField(K1, "own"), "") << "no open holding";
    file.closeDB();
    setWorkstationNames("anna", "pc1");
    EXPECT_EQ(handovers(2021),
              (std::vector<std::string>{"Trans2 2021-05-03 1", "Trans2 2021-05-01 2", "Trans3 2021-05-10 2"}));
    EXPECT_EQ(handovers(2022), std::vector<std::string>{"Trans3 2022-05-03 1"});
    EXPECT_TRUE(dialogs.requests().empty());
}

// The engine's refusal is the row's error: a return of what the person does not hold fails its row, and the rows
// after it are still carried out.
TEST_F(HandoverImportRun, ARefusedHandoverFailsItsRowAndLaterRowsGoOn)
{
    loadHandovers("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                  "K1;Meier, Hans;;04.05.2021;Rückgabe;1\r\n"
                  "K1;Schulz, Eva;03.05.2021;;Ausgabe;1\r\n");
    dialogs.answer(mrOk);
    EXPECT_FALSE(RunImportPass(*model, false, false));
    ASSERT_EQ(dialogs.requests().size(), 1U);
    EXPECT_EQ(dialogs.last().text.rfind(importText1(22, "2") + "\r", 0), 0U) << dialogs.last().text;
    const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(K1, 0, true);
    ASSERT_EQ(holdings->count(), 1);
    EXPECT_EQ(holdings->at(0)->holderId, schulz);
    EXPECT_EQ(db->getField(K1, "cnt"), "2");
}

// A key or key ring the import makes ("Schlüssel erzeugen") has no count of its own: it gets the pieces its rows hand
// out, in the window and unattended alike, without a question and never below zero.
TEST_F(HandoverImportRun, AKeyTheImportMakesHasThePiecesItsRowsHandOut)
{
    const struct {
        const char* what;
        const char* fields;
        std::uint8_t kind;
    } made[] = {{"key", "191;195;181;182;184;188;", 4}, {"key ring", "186;195;181;182;184;188;", 14}};
    for (const auto& m : made)
        for (const bool unattended : {false, true}) {
            SCOPED_TRACE(std::string(m.what) + (unattended ? ", unattended" : ", window"));
            const std::string name = std::string("Neu ") + m.what + (unattended ? " 2" : " 1");
            loadHandovers("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n" + name +
                              ";Meier, Hans;03.05.2021;;Ausgabe;2\r\n" + name +
                              ";Schulz, Eva;04.05.2021;06.05.2021;Rückgabe defekt;1\r\n",
                          m.fields);
            // The check says on each row that it makes the key; the pieces need no question.
            if (!unattended) {
                const std::size_t before = dialogs.requests().size();
                dialogs.answer(mrOk);
                dialogs.answer(mrOk);
                ASSERT_TRUE(RunImportPass(*model, true, false));
                EXPECT_EQ(dialogs.requests().size() - before, m.kind == 4 ? 2u : 0u);
            }
            const std::size_t asked = dialogs.requests().size();
            EXPECT_TRUE(RunImportPass(*model, false, unattended))
                << (model->passFailures.empty() ? "" : model->passFailures.front());
            EXPECT_EQ(dialogs.requests().size(), asked) << dialogs.last().text;

            const std::int32_t key = find(m.kind, name);
            ASSERT_NE(key, 0);
            EXPECT_EQ(db->getField(key, "total"), "3") << "two held by Meier, one retired";
            EXPECT_EQ(db->getField(key, "cnt"), "0");
            const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(key, 0, true);
            ASSERT_EQ(holdings->count(), 2);
            EXPECT_EQ(holdings->at(0)->holderId, meier);
            EXPECT_EQ(holdings->at(0)->quantity, "2");
            EXPECT_EQ(holdings->at(1)->holderType, kHolderRetired);
        }
}

// How the clerk meets a handover that would take a key's stock below zero (the stock question's table).
struct StockQuestionCase {
    const char* name;
    bool unattended;
    std::vector<int> answers;           // to the boxes in their order
    std::vector<std::string> boxes;     // "question", or "row n" for a row's error box
    bool row2Booked;                    // and its cells marked processed
    const char* cnt;                    // K1's stock afterwards
    std::vector<std::string> holders;   // K1's holdings, "Meier 3"
    std::vector<std::string> handovers; // of 2021 in the order written
    std::vector<std::string> failed;    // the pass's failures, "row n"
};

const char* const kCancelAccount = "stopped at 2, imported 1, not 4: 3 failed, 2 and 5-6 not reached";

void PrintTo(const StockQuestionCase& c, std::ostream* os)
{
    *os << c.name;
}

class HandoverImportStockQuestion : public HandoverImportRun, public ::testing::WithParamInterface<StockQuestionCase>
{
};

// The question waits until the pass has saved and given the write access and the whole database back (the dialog
// layer's check fails the test otherwise), and so does the row error the pass found; the key's later rows wait behind
// the question, so that they are booked in the table's order. Yes books knowingly below zero, No fails that row alone,
// Cancel ends the rows still to book; the failures keep the order of the rows. The unattended import asks nothing and
// refuses the row.
TEST_P(HandoverImportStockQuestion, IsAskedOnceThePassHasGivenTheAccessBack)
{
    const StockQuestionCase& c = GetParam();
    const std::int32_t K2 = addKeyK2();
    loadStockQuestionTable();
    const std::string question = stockQuestion();
    for (const int answer : c.answers)
        dialogs.answer(answer);

    EXPECT_FALSE(RunImportPass(*model, false, c.unattended)) << "row 3 fails";

    const auto rowOf = [](const std::string& text) {
        for (const char* n : {"2", "3", "4", "5", "6"}) {
            if (text.rfind(importText1(22, n) + "\r", 0) == 0)
                return std::string("row ") + n;
            if (text == importText1(35, n))
                return std::string("stopped at row ") + n;
        }
        if (text == "Der Import wurde in Zeile 2 abgebrochen.\r"
                    "Zeilen importiert und gespeichert: 1; nicht importiert: 4.\r"
                    "Fehlerhafte Zeilen: 3\r"
                    "Nicht mehr erreichte Zeilen: 2, 5-6")
            return std::string("stopped at 2, imported 1, not 4: 3 failed, 2 and 5-6 not reached");
        return text;
    };
    std::vector<std::string> boxes;
    for (const TDialogRequest& request : dialogs.requests())
        boxes.push_back(request.text == question ? "question" : rowOf(request.text));
    EXPECT_EQ(boxes, c.boxes);
    std::vector<std::string> failed;
    for (const std::string& failure : model->passFailures)
        failed.push_back(rowOf(failure));
    EXPECT_EQ(failed, c.failed);
    if (!c.row2Booked) {
        EXPECT_EQ(model->passFailures.front(), importText1(22, "2") + "\r" + question.substr(0, question.find('\r')));
    }
    EXPECT_EQ(model->grid().object(0, 2) == kProcessedMark, c.row2Booked);

    TMiniDB file;
    setWorkstationNames("leser", "pc9");
    ASSERT_TRUE(file.openDB(folder(), "Kunde", "Clavora"));
    EXPECT_EQ(file.getField(K1, "cnt"), c.cnt);
    EXPECT_EQ(file.getField(K2, "cnt"), "0") << "another key's row is booked in the pass";
    file.closeDB();
    setWorkstationNames("anna", "pc1");
    std::vector<std::string> holders;
    const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(K1, 0, true);
    for (const auto& holding : *holdings)
        holders.push_back((holding->holderId == meier    ? "Meier "
                           : holding->holderId == schulz ? "Schulz "
                                                         : "? ") +
                          holding->quantity);
    EXPECT_EQ(holders, c.holders);
    EXPECT_EQ(handovers(2021), c.handovers);
}

INSTANTIATE_TEST_SUITE_P(Answers, HandoverImportStockQuestion,
                         ::testing::Values(StockQuestionCase{"Yes",
                                                             false,
                                                             {mrOk, mrYes, mrYes},
                                                             {"row 3", "question", "question"},
                                                             true,
                                                             "-1",
                                                             {"Meier 3", "Schulz 1"},
                                                             {"Trans2 2021-05-03 1", "Trans2 2021-05-03 4",
                                                              "Trans2 2021-05-04 1", "Trans3 2021-05-05 1"},
                                                             {"row 3"}},
                                           StockQuestionCase{"No",
                                                             false,
                                                             {mrOk, mrNo, mrOk, mrOk},
                                                             {"row 3", "question", "row 2", "row 6"},
                                                             false,
                                                             "2",
                                                             {"Schulz 1"},
                                                             {"Trans2 2021-05-03 1", "Trans2 2021-05-04 1"},
                                                             {"row 2", "row 3", "row 6"}},
                                           // Cancel leaves the rows still to book: said once, with what was
                                           // imported (row 4 was, after the row stopped at) and which rows were
                                           // not: those that failed apart from those never reached.
                                           StockQuestionCase{"Cancel",
                                                             false,
                                                             {mrOk, mrCancel},
                                                             {"row 3", "question", kCancelAccount},
                                                             false,
                                                             "3",
                                                             {},
                                                             {"Trans2 2021-05-03 1"},
                                                             {"row 2", "row 3", kCancelAccount}},
                                           // The row's error box left by Escape or its close button: the rows
                                           // put off are booked all the same.
                                           StockQuestionCase{"RowBoxLeft",
                                                             false,
                                                             {mrCancel, mrYes, mrYes},
                                                             {"row 3", "question", "question"},
                                                             true,
                                                             "-1",
                                                             {"Meier 3", "Schulz 1"},
                                                             {"Trans2 2021-05-03 1", "Trans2 2021-05-03 4",
                                                              "Trans2 2021-05-04 1", "Trans3 2021-05-05 1"},
                                                             {"row 3"}},
                                           StockQuestionCase{"Unattended",
                                                             true,
                                                             {},
                                                             {},
                                                             false,
                                                             "2",
                                                             {"Schulz 1"},
                                                             {"Trans2 2021-05-03 1", "Trans2 2021-05-04 1"},
                                                             {"row 2", "row 3", "row 6"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopped while a row waits for its stock question (the wait panel's Cancel, or the window closed as a terminating
// signal closes it), the pass cannot ask it any more: saving the rows booked after it would leave the table imported
// out of its order, that row missing. The stop drops the whole pass, and says so; where nobody is there to read it
// (the program ends by a signal), the account is kept, naming the table, for the next start to tell.
TEST_F(HandoverImportRun, AStopWhileARowWaitsForItsQuestionDropsThePass)
{
    const std::int32_t K2 = addKeyK2();
    loadHandovers("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                  "K1;Meier, Hans;03.05.2021;;Ausgabe;4\r\n"
                  "K2;Schulz, Eva;03.05.2021;;Ausgabe;1\r\n"
                  "K1;Schulz, Eva;04.05.2021;;Ausgabe;1\r\n"
                  "K2;Schulz, Eva;;05.05.2021;Rückgabe;1\r\n");
    for (const bool nobodyThere : {false, true}) {
        SCOPED_TRACE(nobodyThere ? "ended by a signal" : "Cancel");
        int rows = 0;
        model->seams.progress = [&rows](int) {
            if (++rows == 3)
                (void)stopRunningLoops(); // after row 4, with rows 2 and 4 put off and row 3 booked
        };
        std::vector<std::string> kept;
        std::optional<TNobodyAnswers> nobody;
        if (nobodyThere)
            nobody.emplace([](std::string_view) {}, [&kept](const TToldText& text) { kept.push_back(text.shown()); });
        const std::size_t before = dialogs.requests().size();
        EXPECT_FALSE(RunImportPass(*model, false, false));
        nobody.reset();

        std::vector<std::string> shown;
        for (std::size_t i = before; i < dialogs.requests().size(); ++i)
            shown.push_back(dialogs.requests()[i].text);
        if (nobodyThere) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(kept, std::vector<std::string>{importText1(42, model->fileName()) + "\r" + importText(45)})
                << "the system ended the program, nobody cancelled";
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{importText(37)}) << "no question after the stop";
        }
        EXPECT_EQ(model->passFailures.back(), importText(nobodyThere ? 45 : 37));
        EXPECT_NE(model->grid().object(0, 3), kProcessedMark);

        TMiniDB file;
        setWorkstationNames("leser", "pc9");
        ASSERT_TRUE(file.openDB(folder(), "Kunde", "Clavora"));
        EXPECT_EQ(file.getField(K1, "cnt"), "3");
        EXPECT_EQ(file.getField(K2, "cnt"), "1") << "row 3 is not saved without row 2 before it";
        file.closeDB();
        setWorkstationNames("anna", "pc1");
        EXPECT_EQ(db->getField(K2, "cnt"), "1");
        EXPECT_TRUE(handovers(2021).empty());
    }
    model->seams.progress = nullptr;
}

// How the system ends the program after the pass saved its rows: at the row's box or at a row's stock question; by a
// terminating signal (the box is left as the end leaves every box, and nobody answers what follows) or by the
// display's death (the toolkit's exit() from inside the box: nothing after it runs).
struct SystemsEndCase {
    const char* name;
    bool atQuestion;
    bool byExit;
    std::size_t boxes; // shown up to the end
};

class HandoverImportSystemsEnd : public HandoverImportRun, public ::testing::WithParamInterface<SystemsEndCase>
{
protected:
    struct TExited {
    };
};

// Every end keeps the same account: it says that the system ended the program, not that anybody cancelled, names the
// rows not imported, those that failed apart from those never reached, and is kept in its parts, for the next start
// to show in its own language. Before, the display's death kept nothing and logged nothing.
TEST_P(HandoverImportSystemsEnd, KeepsTheWholeAccountForTheNextStart)
{
    const SystemsEndCase& c = GetParam();
    (void)addKeyK2();
    loadStockQuestionTable();
    const std::string question = stockQuestion();
    std::vector<TToldText> kept;
    std::vector<std::string> logged;
    std::optional<TNobodyAnswers> nobody;
    class EndAtABox : public IDialogHost
    {
    public:
        EndAtABox(std::function<void()> end, std::string question, bool atQuestion)
            : m_end(std::move(end)), m_question(std::move(question)), m_atQuestion(atQuestion)
        {
        }
        TDialogAnswer execute(const TDialogRequest& request) override
        {
            texts.push_back(request.text);
            if ((request.text == m_question) != m_atQuestion)
                return {mrOk, {}, false};
            m_end();
            return {mrCancel, {}, false};
        }
        std::vector<std::string> texts;

    private:
        std::function<void()> m_end;
        std::string m_question;
        bool m_atQuestion;
    } host(
        [&] {
            const auto log = [&logged](std::string_view text) { logged.emplace_back(text); };
            const auto keep = [&kept](const TToldText& t) { kept.push_back(t); };
            if (!c.byExit) {
                nobody.emplace(log, keep);
                return;
            }
            const TNobodyAnswers end(log, keep);
            tellAccountsCutOff();
            throw TExited();
        },
        question, c.atQuestion);
    {
        const TScopedDialogHost scoped(&host);
        if (c.byExit)
            EXPECT_THROW((void)RunImportPass(*model, false, false), TExited);
        else
            EXPECT_FALSE(RunImportPass(*model, false, false));
    }
    nobody.reset();
    EXPECT_EQ(host.texts.size(), c.boxes) << "nothing asked after the end";
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().shown(), "Tabellenimport aus " + model->fileName() +
                                        ":\r"
                                        "Das Programm wurde in Zeile 2 des Imports vom System beendet.\r"
                                        "Zeilen importiert und gespeichert: 1; nicht importiert: 4.\r"
                                        "Fehlerhafte Zeilen: 3\r"
                                        "Nicht mehr erreichte Zeilen: 2, 5-6");
    const std::string line = "Tabellenimport aus " + model->fileName() +
                             ": Das Programm wurde in Zeile 2 des Imports vom System beendet. Zeilen importiert und "
                             "gespeichert: 1; nicht importiert: 4. Fehlerhafte Zeilen: 3; Nicht mehr erreichte "
                             "Zeilen: 2, 5-6";
    EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << "in the error log, its parts apart";

    const testsupport::TScopedShippedLanguage english(lngEnglish);
    ASSERT_TRUE(english.loaded());
    TToldText read;
    ASSERT_TRUE(TToldText::fromKept(kept.front().kept(), read));
    EXPECT_EQ(read.shown(), "Table import from " + model->fileName() +
                                ":\r"
                                "The program was ended by the system at row 2 of the import.\r"
                                "Rows imported and saved: 1; not imported: 4.\r"
                                "Rows that failed: 3\r"
                                "Rows not reached: 2, 5-6");
}

INSTANTIATE_TEST_SUITE_P(Ends, HandoverImportSystemsEnd,
                         ::testing::Values(SystemsEndCase{"SignalAtTheQuestion", true, false, 2},
                                           SystemsEndCase{"SignalAtTheRowsBox", false, false, 1},
                                           SystemsEndCase{"DisplayDiesAtTheQuestion", true, true, 2},
                                           SystemsEndCase{"DisplayDiesAtTheRowsBox", false, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the question is open the other workstations go on; one that changes the key's stock meanwhile makes the
// question asked again on the count the booking finds.
TEST_F(HandoverImportRun, AStockChangedWhileTheQuestionIsOpenIsAskedAgain)
{
    loadHandovers("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\nK1;Meier, Hans;03.05.2021;;Ausgabe;4\r\n");
    handovertest::Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    handovertest::ActingHost clerk;
    clerk.onBox = [&](const TDialogRequest&) {
        EXPECT_EQ(heldLocksDescription(), "");
        if (clerk.texts.size() == 1) {
            EXPECT_EQ(bert.send("issue " + std::to_string(K1) + " " + std::to_string(schulz)), "issue 1");
        }
        return mrYes;
    };
    const TScopedDialogHost asking(&clerk);
    EXPECT_TRUE(RunImportPass(*model, false, false));
    EXPECT_EQ(clerk.texts.size(), 2U) << "asked on 3, and again on the 2 the other workstation left";
    EXPECT_EQ(db->getField(K1, "cnt"), "-2");
    EXPECT_EQ(bert.send("quit"), "bye");
}

// A row booked after the stock question whose history line its log does not take says so, as a row booked in the
// pass does: the warning comes once nothing is held, after the question.
TEST_F(HandoverImportRun, ARowBookedAfterTheQuestionShowsItsLineNotWritten)
{
    loadHandovers("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\nK1;Meier, Hans;03.05.2021;;Ausgabe;4\r\n");
    std::filesystem::create_directory(folder() + "/Log2021.cvl"); // no line can be appended there
    dialogs.answer(mrYes);
    EXPECT_TRUE(RunImportPass(*model, false, false));
    std::string question = CoreText(111);
    lngReplacePlaceholder(question, "#13#", "\r");
    std::vector<std::string> boxes;
    for (const TDialogRequest& request : dialogs.requests())
        boxes.push_back(request.text == question               ? "question"
                        : request.kind == TMsgDlgType::Warning ? "warning"
                                                               : request.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{"question", "warning"}));
    EXPECT_EQ(db->getField(K1, "cnt"), "-1") << "booked";
}

// A row booked in the pass and a row booked after the question save apart, but make one import: a year log that takes
// none of their lines is told about once, counting them all.
TEST_F(HandoverImportRun, LinesOfThePassAndOfARowAfterTheQuestionAreToldOnce)
{
    const std::int32_t K2 = addKeyK2();
    loadHandovers("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                  "K1;Meier, Hans;03.05.2021;;Ausgabe;4\r\n"
                  "K2;Schulz, Eva;03.05.2021;;Ausgabe;1\r\n");
    std::filesystem::create_directory(folder() + "/Log2021.cvl"); // no line can be appended there
    TLngEnvironment language;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(language));
    TLngEnvironment* const savedLanguage = std::exchange(gLngEnv, &language);
    const TLngId savedUserLanguage = std::exchange(gUserLangId, lngEnglish);
    dialogs.answer(mrYes);
    EXPECT_TRUE(RunImportPass(*model, false, false));
    std::string question = CoreText(111);
    lngReplacePlaceholder(question, "#13#", "\r");
    // The import is named, not the handover inside it.
    // The log named with why its lines could not be written: a folder stands at its name.
    const std::string warning = "The 2 history lines of this import could not be written:\r" + HistoryFileName("2021") +
                                " (" + FileFaultText(EISDIR) + ")" +
                                "\rThe import is saved; the lines are added when the client is opened next or at "
                                "the next change.";
    gLngEnv = savedLanguage;
    gUserLangId = savedUserLanguage;
    std::vector<std::string> boxes;
    for (const TDialogRequest& request : dialogs.requests())
        boxes.push_back(request.text == question ? "question" : request.text == warning ? "both lines" : request.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{"question", "both lines"}));
    EXPECT_EQ(db->getField(K1, "cnt"), "-1") << "booked after the question";
    EXPECT_EQ(db->getField(K2, "cnt"), "0") << "booked in the pass";
}

} // namespace
