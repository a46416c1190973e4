// Fixture F1, step 3, through the table import's passes and the real handover engine: "handovers.csv" issues to
// Meier, issues and takes back from Schulz with the dates swapped, and takes back from Meier without issue date;
// afterwards K1's stock is as before, nobody holds it, and the history has the four handovers.
#include "import/HandoverImportPassTestSupport.h"

#include "foundation/CommaText.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/StringList.h"
#include "handover/ImportTransferExecution.h"
#include "import/ImportTexts.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/LogFilesLock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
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

} // namespace
