// Handover rows carried out by the real handover engine on a client in a temporary folder: the rows of
// "handovers.csv" (issue, swapped dates, a return without issue date) leave the key's stock as it was with four
// history lines; another workstation's record lock fails only its row; write access held elsewhere writes nothing.
#include "handover/StationTestSupport.h"
#include "handover/TransferFixture.h"

#include "handover/ImportTransferExecution.h"
#include "import/ImportHandoverRows.h"
#include "shell/Services.h"
#include "store/CoreTexts.h"
#include "store/MiniDBTexts.h"
#include "support/LanguageTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace handovertest;

// Sends rows of four text cells through ImportHandoverRow and checks the outcome in the row's
// error, the data file opened anew and the history lines. SetUp saves a key with a stock of three
// and two persons; importRow then puts the real transfer engine in place for the length of one
// call. Rows within a test build on each other, since an accepted row changes the stock and
// holdings the next one meets. A derived fixture adds the shipped language texts for rows dated
// around an issue. The date format is global, so it is saved before it is changed and put back at
// the end.
class HandoverImportTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        savedOrder = gDateOrder;
        savedSep = gDateSep;
        savedText = gPackedDateToText;
        // Day comes first in the rows' dates: "03.05.2021" is 3 May, which the history shows as
        // 2021-05-03.
        setDateFormatFromSample("DD.MM.YYYY");
        K1 = inSystem(4, "K1", 1);
        db.setField(K1, "total", "3");
        db.setField(K1, "cnt", "3");
        meier = named(5, "Hans Meier");
        schulz = named(5, "Schulz, Eva");
        // The key and persons must be in the file before a test starts: Station and reopened()
        // work from the file, not from the values set here.
        db.flushCacheAndSaveDB();
    }
    void TearDown() override
    {
        gDateOrder = savedOrder;
        gDateSep = savedSep;
        gPackedDateToText = savedText;
        TransferFixture::TearDown();
    }

    // One row of the import pass (unattended: nobody to ask); the answer is the row's error.
    std::string importRow(const std::vector<std::string>& cells, std::int32_t key, std::int32_t person,
                          bool unattended = false)
    {
        // Cells are matched to these codes by position, so a row may have at most four; an unused
        // cell is passed as an empty string to keep the later ones in place.
        static const char* const codes[] = {"transdate", "backdate", "transtype", "transcnt"};
        THandoverValues values;
        for (std::size_t i = 0; i < cells.size(); ++i)
            (void)values.set(codes[i], cells[i]);
        THandoverParties parties;
        parties.key = key;
        parties.person = person;
        // A person of 0 means that the row names nobody.
        parties.personNamed = person != 0;
        THandoverRowContext context;
        context.checkOnly = false;
        context.quiet = unattended;
        context.returnDateMapped = true;
        std::string error;
        // Has to be in place before the row runs; it goes out of scope on return, so no engine
        // stays registered between rows.
        const TScopedService<IImportTransfers> engine(&importTransfersService());
        ImportHandoverRow(error, values, parties, context);
        return error;
    }
    // Gives one text per handover line of that year, in history order, as action, ISO date and
    // count, for example "Trans2 2021-05-03 1". Lines with another action are skipped. The date
    // test cuts the day out by position, so a change to this layout must be made there too.
    std::vector<std::string> transLines(int year)
    {
        std::vector<std::string> actions;
        for (const std::string& line : historyLines(year)) {
            auto items = itemsOf(line);
            const auto action = items.find("a");
            if (action != items.end() && action->second.rfind("Trans", 0) == 0)
                actions.push_back(action->second + " " + items["d"].substr(0, 10) + " " + items["cnt"]);
        }
        return actions;
    }

    std::int32_t K1 = 0, meier = 0, schulz = 0;
    char savedOrder = 0, savedSep = 0;
    PackedDateFormatter savedText = nullptr;
};

TEST_F(HandoverImportTest, TheRowsOfHandoversCsvLeaveTheStockAsItWasWithFourHistoryLines)
{
    EXPECT_EQ(importRow({"03.05.2021", "", "Ausgabe", "1"}, K1, meier), "");
    // Both dates and no type: the earlier date becomes the issue and the later one the return,
    // although the cells hold them the other way round. Stock runs 3 - 1 = 2 after the first row,
    // 2 - 2 + 2 = 2 after this one, and 2 + 1 = 3 after the last.
    EXPECT_EQ(importRow({"10.05.2021", "01.05.2021", "", "2"}, K1, schulz), "");
    EXPECT_EQ(importRow({"", "am 3.5.2022 zurück", "Rückgabe", "1"}, K1, meier), "");

    const auto file = reopened();
    EXPECT_EQ(file->getField(K1, "total"), "3");
    EXPECT_EQ(file->getField(K1, "cnt"), "3");
    EXPECT_EQ(file->getField(K1, "own"), "") << "no open holding";
    EXPECT_EQ(transLines(2021),
              (std::vector<std::string>{"Trans2 2021-05-03 1", "Trans2 2021-05-01 2", "Trans3 2021-05-10 2"}));
    // The return is filed under the year of its own date, taken out of the free text "am 3.5.2022
    // zurück", not under the year of the issue.
    EXPECT_EQ(transLines(2022), std::vector<std::string>{"Trans3 2022-05-03 1"});
    EXPECT_TRUE(errors().empty());
}

TEST_F(HandoverImportTest, ALossMovesTheHoldingToTheLostEntry)
{
    EXPECT_EQ(importRow({"03.05.2021", "04.05.2021", "verloren", "1"}, K1, meier), "");
    const auto holdings = LoadHoldersOf(K1, 0, true);
    ASSERT_EQ(holdings->count(), 1);
    // The lost piece stays a holding that still names the person, but with the holder type
    // changed. It does not go back to stock, hence 3 - 1 = 2 below.
    EXPECT_EQ(holdings->at(0)->holderType, kHolderLost);
    EXPECT_EQ(holdings->at(0)->holderId, meier);
    EXPECT_EQ(reopened()->getField(K1, "cnt"), "2");
}

TEST_F(HandoverImportTest, AReturnOfWhatThePersonDoesNotHoldFailsItsRow)
{
    const std::string error = importRow({"", "04.05.2021", "Rückgabe", "1"}, K1, meier);
    EXPECT_NE(error, "");
    EXPECT_EQ(reopened()->getField(K1, "cnt"), "3");
    EXPECT_TRUE(errors().empty()) << "the engine's text is the row's, no box of its own";
}

// A row ending the holding of K1 issued to Hans Meier on 10.05.2021: dated before that day it fails with a row
// error that names the key and the day, in the window and unattended alike, and writes nothing; nobody is asked.
struct HoldingDateRow {
    const char* name;
    const char* transtype;
    const char* backdate;
    bool fails;
};

// The base already derives from the test class, so WithParamInterface is added just for
// GetParam().
class HandoverImportDateTest : public HandoverImportTest, public ::testing::WithParamInterface<HoldingDateRow>
{
protected:
    void SetUp() override
    {
        HandoverImportTest::SetUp();
        ASSERT_TRUE(testsupport::loadShippedLanguageFile(m_env));
        m_env.switchLanguage(lngGerman, lngEnglish);
        m_savedEnv = gLngEnv;
        gLngEnv = &m_env;
    }
    void TearDown() override
    {
        // The global must stop pointing at m_env before this fixture, which owns it, is destroyed.
        gLngEnv = m_savedEnv;
        HandoverImportTest::TearDown();
    }

private:
    TLngEnvironment m_env;
    TLngEnvironment* m_savedEnv = nullptr;
};

TEST_P(HandoverImportDateTest, ARowDatedBeforeTheHoldingItEndsFails)
{
    const HoldingDateRow& row = GetParam();
    ASSERT_EQ(importRow({"10.05.2021", "", "Ausgabe", "1"}, K1, meier), "");
    TScriptedDialogHost user;
    const TScopedDialogHost asking(&user);
    const std::vector<std::string> cells{"", row.backdate, row.transtype, "1"};
    if (!row.fails) {
        EXPECT_EQ(importRow(cells, K1, meier), "");
        // Skips the seven characters of "Trans2 " to reach the date. The expected day is the first
        // two digits of the cell, "11.05.2021" giving 2021-05-11, so an accepted row has to lie in
        // May 2021.
        EXPECT_EQ(transLines(2021).back().substr(7, 10),
                  std::string("2021-05-") + std::string(row.backdate).substr(0, 2));
        EXPECT_TRUE(user.requests().empty());
        return;
    }
    std::string statement = lngNumberedText(278);
    statement = statement.substr(0, statement.find("#13#"));
    ASSERT_FALSE(statement.empty()) << "the shipped language file carries the text";
    // Taken after the issue, so the bytes include the open holding that a refused row must leave
    // alone.
    const std::string before = testsupport::readFileBytes(dataFile());
    const auto lines = transLines(2021);
    for (const bool unattended : {false, true}) {
        // The date in the error is the day the holding was issued, not the date of the refused
        // row.
        EXPECT_EQ(importRow(cells, K1, meier, unattended), statement + "\rK1: 10.05.2021");
        EXPECT_EQ(testsupport::readFileBytes(dataFile()), before) << "the holding and the stock unchanged";
        EXPECT_EQ(transLines(2021), lines) << "no handover written";
    }
    EXPECT_TRUE(user.requests().empty()) << "nobody asked";
    EXPECT_TRUE(errors().empty());
}

// Each way of ending a holding is tried before, on and after the issue day; the issue day itself
// is accepted. The names become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Dates, HandoverImportDateTest,
                         ::testing::Values(HoldingDateRow{"ReturnBeforeIssue", "Rückgabe", "09.05.2021", true},
                                           HoldingDateRow{"ReturnOnIssueDay", "Rückgabe", "10.05.2021", false},
                                           HoldingDateRow{"ReturnAfterIssue", "Rückgabe", "11.05.2021", false},
                                           HoldingDateRow{"LossBeforeIssue", "verloren", "01.01.2020", true},
                                           HoldingDateRow{"LossOnIssueDay", "verloren", "10.05.2021", false},
                                           HoldingDateRow{"LossAfterIssue", "verloren", "11.05.2021", false},
                                           HoldingDateRow{"DamageBeforeIssue", "Defekt", "09.05.2021", true},
                                           HoldingDateRow{"DamageOnIssueDay", "Defekt", "10.05.2021", false},
                                           HoldingDateRow{"DamageAfterIssue", "Defekt", "11.05.2021", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An issue beyond the key's stock asks the handover page's question first: Cancel fails the row and keeps the stock,
// Yes takes it below zero. The unattended import has nobody to ask and refuses.
TEST_F(HandoverImportTest, AnIssueBeyondTheStockAsksFirst)
{
    TScriptedDialogHost user;
    const TScopedDialogHost asking(&user);
    const std::string negative = "Der neue Bestand wird negativ (kleiner Null).";
    const std::vector<std::string> fourIssued{"03.05.2021", "", "Ausgabe", "4"};

    // Cancel comes first because it leaves the stock at 3, so the unattended row and the Yes below
    // start from the same count. Yes then gives 3 - 4 = -1.
    user.answer(mrCancel);
    EXPECT_EQ(importRow(fourIssued, K1, meier), negative);
    ASSERT_EQ(user.requests().size(), 1U);
    EXPECT_EQ(user.requests()[0].text, negative + "\rTrotzdem fortsetzen? (nicht empfohlen!)");
    EXPECT_EQ(reopened()->getField(K1, "cnt"), "3");

    EXPECT_EQ(importRow(fourIssued, K1, meier, true), negative);
    EXPECT_EQ(user.requests().size(), 1U) << "nobody asked";
    EXPECT_EQ(reopened()->getField(K1, "cnt"), "3");

    user.answer(mrYes);
    EXPECT_EQ(importRow(fourIssued, K1, meier), "");
    EXPECT_EQ(user.requests().size(), 2U);
    EXPECT_EQ(reopened()->getField(K1, "cnt"), "-1");
    EXPECT_EQ(importRow({"03.05.2021", "", "Ausgabe", "3"}, K1, schulz, true), negative) << "already below zero";
}

TEST_F(HandoverImportTest, AKeyLockedByAnotherWorkstationFailsOnlyItsRow)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    ASSERT_EQ(bert.send("lock " + std::to_string(K1)), "lock 1");
    // Gives up write access but keeps the record lock. Without this step the row for the other key
    // would be refused as well, as in the next test.
    ASSERT_EQ(bert.send("end"), "end");

    const std::string error = importRow({"03.05.2021", "", "Ausgabe", "1"}, K1, meier);
    EXPECT_NE(error.find("bert@pc2"), std::string::npos) << error;
    EXPECT_EQ(importRow({"03.05.2021", "", "Ausgabe", "1"}, K, meier), "") << "later rows go on";
    const auto file = reopened();
    EXPECT_EQ(file->getField(K1, "cnt"), "3");
    EXPECT_EQ(file->getField(K, "cnt"), "2");
    EXPECT_EQ(file->getLinkAttr(K, C, "ct"), "2") << "taken from the key's only cabinet";
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(HandoverImportTest, WriteAccessHeldElsewhereWritesNothing)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    // No "end" follows, so the other station holds write access while the row runs.
    ASSERT_EQ(bert.send("begin"), "begin 1");
    // Read after "begin", so the comparison covers just what the row does.
    const std::string before = testsupport::readFileBytes(dataFile());

    // The unattended row's refusal ends in that nothing was saved (the wait's question went unanswered).
    const std::string refusal = importRow({"03.05.2021", "", "Ausgabe", "1"}, K1, meier);
    EXPECT_TRUE(refusal.ends_with(MiniDBText(15))) << refusal;
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    EXPECT_TRUE(transLines(2021).empty());
    EXPECT_EQ(bert.send("quit"), "bye");
}

} // namespace
