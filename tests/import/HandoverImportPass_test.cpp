// Handover rows inside the table import's passes (fixture F1, step 3), with the handover engine recording what it
// is asked to carry out: the orders of the import pass in their order, the row boxes with OK and Cancel, the quiet
// pass, rows without dates, and a column of persons mapped to the key field.
#include "import/ImportTexts.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include "HandoverImportPassTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class TRecordedTransfers : public IImportTransfers
{
public:
    TImportTransferResult ExecuteImportTransfer(const TImportTransfer& t, std::string&) override
    {
        lines.push_back(std::to_string(t.Kind) + " " + std::to_string(t.Key) + " " + std::to_string(t.SourceStatus) +
                        ":" + std::to_string(t.SourceId) + ">" + std::to_string(t.DestStatus) + ":" +
                        std::to_string(t.DestId) + " " + t.DateText + " x" + std::to_string(t.Quantity));
        return TImportTransferResult::Done;
    }
    std::vector<std::string> lines;
};

class HandoverPassRecorded : public HandoverPassTest
{
protected:
    std::string order(int kind, int source, std::int32_t sourceId, int dest, std::int32_t destId, const char* date,
                      int quantity) const
    {
        return std::to_string(kind) + " " + std::to_string(K1) + " " + std::to_string(source) + ":" +
               std::to_string(sourceId) + ">" + std::to_string(dest) + ":" + std::to_string(destId) + " " + date +
               " x" + std::to_string(quantity);
    }

    TRecordedTransfers engine;
    TScopedService<IImportTransfers> installed{&engine};
};

TEST_F(HandoverPassRecorded, TheImportPassCarriesTheRowsOutInTheirOrder)
{
    loadHandovers(kHandoversCsv);
    EXPECT_TRUE(RunImportPass(*model, true, false));
    EXPECT_TRUE(engine.lines.empty()) << "the check pass carries nothing out";
    EXPECT_TRUE(dialogs.requests().empty());

    EXPECT_TRUE(RunImportPass(*model, false, false));
    EXPECT_EQ(engine.lines, (std::vector<std::string>{
                                order(2, 2, 0, 4, meier, "2021-05-03", 1),
                                order(2, 2, 0, 4, schulz, "2021-05-01", 2),
                                order(3, 4, schulz, 2, 0, "2021-05-10", 2),
                                order(3, 4, meier, 2, 0, "2022-05-03", 1),
                            }));
    EXPECT_TRUE(dialogs.requests().empty());
}

// A failing row asks OK or Cancel: OK goes on in the check pass and fails the row in the import pass, where later rows
// still run; Cancel ends the check at the row, which is said once, and fails the row of the import, whose box comes
// after its rows.
TEST_F(HandoverPassRecorded, TheRowBoxesOkAndCancel)
{
    const std::string csv = "Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                            "K1;Meier, Hans;03.05.2021;;verschenkt;1\r\n"
                            "K1;Schulz, Eva;03.05.2021;;Ausgabe;1\r\n";
    const struct {
        bool checkOnly;
        int answer;
        bool result;
    } cases[] = {
        {true, mrOk, true},
        {true, mrCancel, false},
        {false, mrOk, false},
        {false, mrCancel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.checkOnly ? "check" : "import") + (c.answer == mrOk ? " OK" : " Cancel"));
        loadHandovers(csv);
        engine.lines.clear();
        const std::size_t before = dialogs.requests().size();
        dialogs.answer(c.answer);
        EXPECT_EQ(RunImportPass(*model, c.checkOnly, false), c.result);
        const bool stopsTheCheck = c.checkOnly && c.answer == mrCancel;
        ASSERT_EQ(dialogs.requests().size(), before + (stopsTheCheck ? 2 : 1));
        if (stopsTheCheck) {
            EXPECT_EQ(dialogs.requests().back().text, CheckFailedAtRowText(2));
        }
        const TDialogRequest& box = dialogs.requests()[before];
        EXPECT_EQ(box.text, importText1(22, "2") + "\runknown Transfer Type");
        ASSERT_EQ(box.buttons.size(), 2U);
        EXPECT_EQ(engine.lines, c.checkOnly ? std::vector<std::string>{}
                                            : std::vector<std::string>{order(2, 2, 0, 4, schulz, "2021-05-03", 1)});
    }
}

TEST_F(HandoverPassRecorded, AQuietPassShowsNoBoxAndLogsTheRow)
{
    ErrorLogFile = dir.file("errors.log");
    loadHandovers("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                  "K1;Meier, Hans;03.05.2021;;verschenkt;1\r\n"
                  "K1;Schulz, Eva;03.05.2021;;;0\r\n"
                  "K1;Schulz, Eva;03.05.2021;;Ausgabe;1\r\n");
    EXPECT_FALSE(RunImportPass(*model, false, true));
    EXPECT_TRUE(dialogs.requests().empty());
    const std::string log = testsupport::readFileBytes(ErrorLogFile);
    ErrorLogFile.clear();
    EXPECT_NE(log.find(importText1(22, "2") + " unknown Transfer Type"), std::string::npos) << log;
    EXPECT_NE(log.find("Der Zahlenwert muss 1 oder höher sein."), std::string::npos) << log;
    EXPECT_EQ(engine.lines, std::vector<std::string>{order(2, 2, 0, 4, schulz, "2021-05-03", 1)});
}

// Rows with key and person but no date: counted for text 29, no row error; the pass fails unless the fictitious
// date is on, which issues on 1 January 2020.
TEST_F(HandoverPassRecorded, RowsWithoutADate)
{
    const std::string csv = "Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                            "K1;Meier, Hans;;;;1\r\n"
                            "K1;Schulz, Eva;;;;1\r\n";
    loadHandovers(csv);
    EXPECT_FALSE(RunImportPass(*model, true, false));
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{importText1(29, "2")});

    loadHandovers(csv);
    model->options.fictitiousDate = true;
    EXPECT_TRUE(RunImportPass(*model, false, false));
    EXPECT_EQ(engine.lines, (std::vector<std::string>{order(2, 2, 0, 4, meier, "2020-01-01", 1),
                                                      order(2, 2, 0, 4, schulz, "2020-01-01", 1)}));
}

// The check pass looks up what a row names: a key, a key ring and a person may be new when the import pass makes them.
TEST_F(HandoverPassRecorded, TheCheckPassFindsWhatTheRowNames)
{
    (void)db->newNamedRecord(14, "Bund 1", "");
    save();
    loadHandovers("Schlüssel;Person;Bund;Ausgabe\r\n"
                  "K1;Meier, Hans;Bund 1;03.05.2021\r\n"
                  "K9;Meier, Hans;;03.05.2021\r\n"
                  ";Meier, Hans;;03.05.2021\r\n"
                  ";Meier, Hans;Bund 2;03.05.2021\r\n"
                  "K1;Neu, Nora;;03.05.2021\r\n",
                  "191;195;186;181;");
    for (int i = 0; i < 3; ++i)
        dialogs.answer(mrOk);
    EXPECT_TRUE(RunImportPass(*model, true, false));
    EXPECT_EQ(boxes(TMsgDlgType::Confirmation),
              (std::vector<std::string>{importText1(22, "2") + "\r" + importText(31),
                                        importText1(22, "3") + "\r" + KeyMadeNewText("K9"),
                                        importText1(22, "4") + "\r" + importText(16)}));
}

// A key the import pass makes ("Schlüssel erzeugen") passes the check like a stored one, the check saying on each
// row that the key will be made, so rows without a date are counted and the fictitious date lets the import run;
// the import pass makes the key and hands it over.
TEST_F(HandoverPassRecorded, ANewKeyPassesTheCheckAndIsMadeByTheImport)
{
    loadHandovers("Schlüssel;Person;Ausgabe;Anzahl\r\nK9;Meier, Hans;03.05.2021;1\r\nK8;Schulz, Eva;;1\r\n",
                  "191;195;181;188;");
    // Two rows asked in each check pass, and the box of the rows without a date in the first.
    for (int i = 0; i < 5; ++i)
        dialogs.answer(mrOk);
    EXPECT_FALSE(RunImportPass(*model, true, false));
    EXPECT_EQ(boxes(TMsgDlgType::Confirmation),
              (std::vector<std::string>{importText1(22, "2") + "\r" + KeyMadeNewText("K9"),
                                        importText1(22, "3") + "\r" + KeyMadeNewText("K8")}));
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{importText1(29, "1")});
    EXPECT_EQ(find(4, "K9"), 0) << "the check pass makes nothing";

    model->options.fictitiousDate = true;
    EXPECT_TRUE(RunImportPass(*model, true, false));
    EXPECT_TRUE(RunImportPass(*model, false, false));
    const std::int32_t k9 = find(4, "K9"), k8 = find(4, "K8");
    ASSERT_NE(k9, 0);
    ASSERT_NE(k8, 0);
    const auto issue = [](std::int32_t key, std::int32_t person, const char* date) {
        return "2 " + std::to_string(key) + " 2:0>4:" + std::to_string(person) + " " + date + " x1";
    };
    EXPECT_EQ(engine.lines,
              (std::vector<std::string>{issue(k9, meier, "2021-05-03"), issue(k8, schulz, "2020-01-01")}));
}

// A stored key matches the row's key by its name and second name: "K2" names no key "K2 [Raum 2]". The check pass
// says on the row that the import makes a new key; Cancel fails the row, and nothing is made before the import.
TEST_F(HandoverPassRecorded, AKeyOfAnotherSecondNameIsMadeNewAndTheCheckSaysSo)
{
    const std::int32_t k2 = db->newNamedRecord(4, "K2", "Raum 2");
    db->setKeySystem(k2, 1);
    save();
    const std::string csv = "Schlüssel;Person;Art;Anzahl;Ausgabe\r\n"
                            "K1;Weber, Tom;Ausgabe;1;14.12.2026\r\n"
                            "K2;Weber, Tom;Ausgabe;1;14.12.2026\r\n";
    for (const int answer : {mrCancel, mrOk}) {
        SCOPED_TRACE(answer == mrOk ? "OK" : "Cancel");
        loadHandovers(csv, "191;195;184;188;181;");
        const std::size_t before = boxes(TMsgDlgType::Confirmation).size();
        dialogs.answer(answer);
        EXPECT_EQ(RunImportPass(*model, true, false), answer == mrOk);
        const std::vector<std::string> asked = boxes(TMsgDlgType::Confirmation);
        ASSERT_EQ(asked.size(), before + 1) << "the stored K1 asks nothing";
        EXPECT_EQ(asked.back(), importText1(22, "3") + "\r" + KeyMadeNewText("K2", "K2 [Raum 2]"));
        EXPECT_NE(asked.back().find("\"K2\""), std::string::npos);
    }
    TItemList keys;
    (void)db->listActiveIdsOfClass(4, keys);
    EXPECT_EQ(keys.count(), 2) << "the check pass makes nothing";
}

// Every row names an unknown key and asks: Cancel (or Escape, or closing the box) ends the check at that row, which
// is said once; no later row asks. OK on the first goes on to the second, whose Cancel ends it there.
TEST_F(HandoverPassRecorded, CancelOnARowsQuestionEndsTheCheckThere)
{
    const std::string csv = "Schlüssel;Person;Ausgabe\r\n"
                            "K9;Meier, Hans;03.05.2021\r\n"
                            "K8;Meier, Hans;03.05.2021\r\n"
                            "K7;Meier, Hans;03.05.2021\r\n"
                            "K6;Meier, Hans;03.05.2021\r\n";
    struct Case {
        std::vector<int> answers;
        std::vector<std::string> asked;
        int stoppedAt;
    };
    const std::vector<Case> cases{
        {{mrCancel}, {"K9"}, 2},
        {{}, {"K9"}, 2}, // the box closed: the scripted host answers none
        {{mrOk, mrCancel}, {"K9", "K8"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stoppedAt);
        loadHandovers(csv, "191;195;181;");
        const std::size_t askedBefore = boxes(TMsgDlgType::Confirmation).size();
        const std::size_t errorsBefore = boxes(TMsgDlgType::Error).size();
        for (int answer : c.answers)
            dialogs.answer(answer);
        EXPECT_FALSE(RunImportPass(*model, true, false));
        const std::vector<std::string> asked = boxes(TMsgDlgType::Confirmation);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.asked.size(); ++i)
            expected.push_back(importText1(22, std::to_string(i + 2)) + "\r" + KeyMadeNewText(c.asked[i]));
        EXPECT_EQ(std::vector<std::string>(asked.begin() + static_cast<std::ptrdiff_t>(askedBefore), asked.end()),
                  expected);
        const std::vector<std::string> errors = boxes(TMsgDlgType::Error);
        EXPECT_EQ(std::vector<std::string>(errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore), errors.end()),
                  std::vector<std::string>{CheckFailedAtRowText(c.stoppedAt)});
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
    }
    EXPECT_EQ(find(4, "K9"), 0) << "the check pass makes nothing";
}

// Bad input: a column of persons mapped to the key field names nobody to hand a key to. Both passes say so for every
// row; the import pass makes no key and no handover and fails, also unattended, with the rows as its reasons.
TEST_F(HandoverPassRecorded, PersonsInTheKeyColumnAreNoKeys)
{
    loadHandovers("Name;Ausgabe\r\nMeier, Hans;03.05.2021\r\nSchulz, Eva;04.05.2021\r\n", "191;181;");
    const std::vector<std::string> rowErrors{importText1(22, "2") + "\r" + importText(17),
                                             importText1(22, "3") + "\r" + importText(17)};
    const std::string before = fileBytes();
    dialogs.answer(mrOk);
    dialogs.answer(mrOk);
    EXPECT_TRUE(RunImportPass(*model, true, false));
    EXPECT_EQ(boxes(TMsgDlgType::Confirmation), rowErrors);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{importText1(28, "2")});
    EXPECT_EQ(fileBytes(), before);

    dialogs.answer(mrOk);
    dialogs.answer(mrOk);
    EXPECT_FALSE(RunImportPass(*model, false, false));
    EXPECT_EQ(model->passFailures, rowErrors);

    ErrorLogFile = dir.file("errors.log");
    const std::size_t boxesBefore = dialogs.requests().size();
    EXPECT_FALSE(RunImportPass(*model, false, true));
    const std::string log = testsupport::readFileBytes(ErrorLogFile);
    ErrorLogFile.clear();
    EXPECT_EQ(dialogs.requests().size(), boxesBefore);
    EXPECT_EQ(model->passFailures, rowErrors);
    // The log keeps each row on one line: a blank where the box breaks the line.
    EXPECT_NE(log.find(importText1(22, "3") + " " + importText(17)), std::string::npos) << log;

    EXPECT_EQ(find(4, "Meier, Hans"), 0);
    EXPECT_EQ(find(4, "Schulz, Eva"), 0);
    EXPECT_EQ(db->countActive(4), 1) << "K1 alone";
    EXPECT_TRUE(engine.lines.empty());
}

// Each order asks the right of its own kind: a user with the return right but not the issue right imports returns.
TEST_F(HandoverPassRecorded, ReturnsNeedTheReturnRightAlone)
{
    auth.Levels[static_cast<std::size_t>(UserCanKeyIssue)] = UaNo;
    loadHandovers("Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
                  "K1;Meier, Hans;;03.05.2021;Rückgabe;1\r\n"
                  "K1;Meier, Hans;04.05.2021;;Ausgabe;1\r\n");
    EXPECT_TRUE(RunImportPass(*model, true, false));
    dialogs.answer(mrOk);
    EXPECT_FALSE(RunImportPass(*model, false, false));
    EXPECT_EQ(engine.lines, std::vector<std::string>{order(3, 4, meier, 2, 0, "2021-05-03", 1)});
    EXPECT_EQ(model->passFailures, std::vector<std::string>{importText1(22, "3") + "\r" + UserAuthText(65)});
}

// A repeat marker in last place repeats nothing: the column after the last field is none of the row's, so a row with
// text only there is blank and stays unmarked.
TEST_F(HandoverPassRecorded, ARepeatMarkerInLastPlaceHeadsNoColumn)
{
    loadHandovers("Schlüssel;Person;Ausgabe;Notiz\r\nK1;Meier, Hans;03.05.2021;\r\n;;;nur eine Notiz\r\n",
                  "191;195;181;2147483647;");
    EXPECT_TRUE(RunImportPass(*model, true, false));
    EXPECT_EQ(model->grid().object(0, 2), kProcessedMark);
    EXPECT_EQ(model->grid().object(0, 3), 0);
    EXPECT_TRUE(RunImportPass(*model, false, false));
    EXPECT_EQ(engine.lines, std::vector<std::string>{order(2, 2, 0, 4, meier, "2021-05-03", 1)});
}

// Write access held by another workstation stops the pass before its first order and writes nothing.
TEST_F(HandoverPassRecorded, WriteAccessHeldElsewhereStopsThePassBeforeTheFirstOrder)
{
    loadHandovers(kHandoversCsv);
    const std::string before = fileBytes();
    testsupport::LineChild bert(std::string(TEST_PROGS_DIR) + "/store_dbclient", {dataFile(), "bert", "pc2"}, "quit");
    ASSERT_TRUE(bert.ready());
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin").substr(0, 7), "begin 1");

    EXPECT_FALSE(RunImportPass(*model, false, false));
    EXPECT_TRUE(engine.lines.empty());
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(bert.send("end"), "end");
    bert.finish();
}

// A profile that is no ".ipo" is not read; the quiet run logs the file it could not load.
TEST_F(HandoverPassRecorded, AProfileThatIsNoIpoIsNotRead)
{
    ErrorLogFile = dir.file("errors.log");
    const std::string profile = write("handovers.txt", handoversIpo());
    write("handovers.csv", kHandoversCsv);
    EXPECT_FALSE(model->loadProfile(profile, true, true));
    const std::string log = testsupport::readFileBytes(ErrorLogFile);
    ErrorLogFile.clear();
    EXPECT_NE(log.find("File could not be loaded:\t" + profile), std::string::npos) << log;
    EXPECT_NE(model->kind(), 15);
    EXPECT_TRUE(dialogs.requests().empty());
}

} // namespace

// The check's question on a key the import makes names a stored key of that name under another second name in the
// row's locking system, which the row most likely means; Cancel then says that the check did not pass at that row,
// as the question alone reads like a choice about the one key.
TEST_F(HandoverPassRecorded, TheNewKeyQuestionNamesTheLikelyKeyAndCancelSaysTheCheckFailed)
{
    const std::int32_t k2 = db->newNamedRecord(4, "K2", "Raum 2");
    db->setKeySystem(k2, 1);
    const std::int32_t k3 = db->newNamedRecord(4, "K3", "Raum 3");
    db->setKeySystem(k3, 2);
    save();
    const std::string stored = "\" ist nicht gespeichert und wird beim Import neu angelegt. Gespeichert ist der "
                               "Schlüssel \"K2 [Raum 2]\".";
    const std::string alone = "\" ist nicht gespeichert und wird beim Import neu angelegt.";
    const struct {
        const char* key;
        int answer;
        std::string said; // after "Der Schlüssel \"" and the key
    } cases[] = {
        {"K2", mrOk, stored},    {"K2", mrCancel, stored}, {"k2", mrCancel, stored},
        {"K7", mrCancel, alone}, {"K3", mrOk, alone}, // a key of another locking system is no candidate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.answer == mrOk ? " OK" : " Cancel"));
        loadHandovers(std::string("Schlüssel;Person;Art;Anzahl;Ausgabe\r\n"
                                  "K1;Weber, Tom;Ausgabe;1;14.12.2026\r\n") +
                          c.key + ";Weber, Tom;Ausgabe;1;14.12.2026\r\n",
                      "191;195;184;188;181;");
        const std::size_t asked = boxes(TMsgDlgType::Confirmation).size();
        const std::size_t told = boxes(TMsgDlgType::Error).size();
        dialogs.answer(c.answer);
        EXPECT_EQ(RunImportPass(*model, true, false), c.answer == mrOk);
        const std::vector<std::string> questions = boxes(TMsgDlgType::Confirmation);
        ASSERT_EQ(questions.size(), asked + 1);
        EXPECT_EQ(questions.back(), "Fehler in Zeile 3\rDer Schlüssel \"" + std::string(c.key) + c.said);
        const std::vector<std::string> errors = boxes(TMsgDlgType::Error);
        if (c.answer == mrOk) {
            EXPECT_EQ(errors.size(), told);
        } else {
            ASSERT_EQ(errors.size(), told + 1);
            EXPECT_EQ(errors.back(), "Die Prüfung ist in Zeile 3 nicht bestanden; der Import kann nicht gestartet "
                                     "werden.");
        }
    }
}
