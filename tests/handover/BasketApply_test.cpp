// "Ausführen" of the basket as data on the handover scenario database: the checks refuse with nothing written and
// "Ausführen" enabled again, the return needs the return right, and an accepted batch writes every order once.
#include "StationTestSupport.h"
#include "handover/TransferFixture.h"

#include "foundation/IntegerListUnit.h"
#include "foundation/LngUnit.h"
#include "shell/DoneTransfers.h"
#include "handover/HandoverApply.h"
#include "handover/HandoverSession.h"
#include "handover/BasketApply.h"
#include "handover/BasketTableUnit.h"
#include "handover/FrameHistoryUnit.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/ShellWait.h"
#include "store/HolderLists.h"
#include "shell/Services.h"
#include "shell/ReceiptPrinting.h"
#include "support/LanguageTables.h"
#include "support/ReceiptPrintingStub.h"
#include "support/DateFormatScope.h"
#include "support/TestSupport.h"
#include "support/LoggedWaitPanel.h"
#include "store/SaveSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace
{

using namespace handovertest;

// Runs ApplyBasket without a window: the hooks stand in for the window's marks and button, and the
// scripted dialogs supply the clerk's answers and keep the questions for checking.
class BasketApplyTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        shellSession().LoggedIn = true;
    }
    void TearDown() override
    {
        // Takes out any printing service a test has put in before the rest of the fixture is torn
        // down.
        installService<IReceiptPrinting>(nullptr);
        TransferFixture::TearDown();
    }
    // Joins the bytes of the data file and of the 2025 log, so one comparison shows whether
    // anything was written. A log that does not exist yet is left out, and its creation would
    // therefore also show as a difference.
    std::string snapshot()
    {
        std::string s = testsupport::readFileBytes(dataFile());
        if (std::filesystem::exists(logFile(2025)))
            s += "\n--log--\n" + testsupport::readFileBytes(logFile(2025));
        return s;
    }
    // The window's share: marks kept here, removed rows leave the table.
    TBasketApplyHooks hooks()
    {
        TBasketApplyHooks h;
        h.MarkedRows = [this]() -> std::unique_ptr<TIntegerList> {
            // No marks are reported as a null list rather than an empty one; this is the case that
            // leads to the question about marking all rows.
            if (marks.empty())
                return nullptr;
            auto list = std::make_unique<TIntegerList>();
            for (int r : marks)
                list->add(r);
            return list;
        };
        h.MarkAll = [this] {
            marks.clear();
            // Begins at 1 because row 0 is the heading.
            for (int r = 1; r < basket.count(); ++r)
                marks.push_back(r);
        };
        h.DeleteRows = [this](const TIntegerList& rows) {
            TItemList ascending;
            std::vector<int> sorted(rows.begin(), rows.end());
            // The rows may come in any order, while the list given to the table is built
            // ascending.
            std::sort(sorted.begin(), sorted.end());
            for (int r : sorted)
                ascending.add(r);
            basket.DeleteRows(&ascending);
            // Row numbers shift once rows are deleted, so the old marks would point at other rows.
            marks.clear();
        };
        // Each call is kept in order, so tests can check both that the button was switched off
        // during the batch and that it ended switched on.
        h.EnableApply = [this](bool on) { applyEnabled.push_back(on); };
        return h;
    }
    // The valid starting point of most tests, an issue to P on 20.02.2025; refusal cases then
    // spoil one thing in it.
    TBasketApplyInputs toP()
    {
        TBasketApplyInputs in;
        in.Mode = bmToPerson;
        in.Receiver = P;
        in.DateText = "20.02.2025";
        return in;
    }
    std::vector<std::string> asked() const
    {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            texts.push_back(r.text);
        return texts;
    }
    // Counts K's or another key's holdings with one holder instead of only asking whether there is
    // one, so an order carried out twice gives 2 and fails the test.
    int holdingsOf(std::int32_t key, const std::string& holderKey)
    {
        int n = 0;
        auto holdings = LoadHoldersOf(key, 0, true);
        for (int i = 0; i < holdings->count(); ++i)
            n += holdings->at(i)->holderKey == holderKey;
        return n;
    }

    TBasketTable basket;
    std::vector<int> marks;
    std::vector<bool> applyEnabled;
    TScriptedDialogHost dialogs;
    // Declared after dialogs on purpose: members are destroyed in reverse order, so the scope ends
    // before the host it points to.
    TScopedDialogHost host{&dialogs};
};

// K has three pieces and K2 none, so only K2 falls short. One question is expected for the whole
// batch, and Yes lets the stock go below zero.
TEST_F(BasketApplyTest, AnIssueShortOfStockAsksAboutThatKeyAndWritesEveryRowOnce)
{
    basket.AddRecord(K, "", 0);
    basket.AddRecord(K2, "", 0);
    marks = {1, 2};
    dialogs.answer(mrYes); // continue despite the stock
    EXPECT_EQ(ApplyBasket(basket, toP(), hooks()), TBasketApplyResult::Applied);
    ASSERT_EQ(dialogs.requests().size(), 1u) << asked()[0];
    EXPECT_NE(asked()[0].find("K2"), std::string::npos);
    // Keys stand in the question between carriage returns, so this pattern matches K alone and is
    // not fooled by the K in "K2".
    EXPECT_EQ(asked()[0].find("\rK\r"), std::string::npos);

    auto other = reopened();
    // One piece of each was issued: K goes from 3 to 2, K2 from 0 to -1.
    EXPECT_EQ(other->getField(K, "cnt"), "2");
    EXPECT_EQ(other->getField(K2, "cnt"), "-1");
    const std::string holder = "E" + std::to_string(P);
    EXPECT_EQ(holdingsOf(K, holder), 1);
    EXPECT_EQ(holdingsOf(K2, holder), 1);
    int trans2 = 0;
    // Two rows must leave exactly two issue entries in the year's history; a batch written twice
    // would give four.
    for (const std::string& line : historyLines(2025))
        trans2 += itemsOf(line)["a"] == "Trans2";
    EXPECT_EQ(trans2, 2);
    EXPECT_TRUE(basket.isEmpty()) << "both rows left the basket";
    // Off when the batch starts and on again at its end, with no further switching between.
    EXPECT_EQ(applyEnabled, (std::vector<bool>{false, true}));
}

// The stock sufficed when the batch was checked, but another workstation took it while the clerk answered about the
// unmarked rows: the question before the batch runs names the count read then and the other workstation.
TEST_F(BasketApplyTest, TheStockQuestionNamesTheCountAnotherWorkstationLeft)
{
    const LanguageScope german(lngGerman, true);
    // A second workstation working on the same data file, told what to do by text commands and
    // answering each with a line.
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    basket.AddRecord(K, "", 0);
    basket.AddRecord(K3, "", 0);
    // Only one of two rows is marked so that the question about unmarked rows comes first. That
    // question is the moment in which the other workstation can act.
    marks = {1};
    ActingHost acting;
    acting.onBox = [&](const TDialogRequest&) {
        // Acts only during the first question: the text is already recorded then, so the size is
        // 1. Three issues take K from 3 to 0; at the second question the size is 2 and the loop
        // does not run.
        for (int i = 0; acting.texts.size() == 1 && i < 3; ++i) {
            EXPECT_EQ(bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)), "issue 1");
        }
        return mrYes;
    };
    // Takes the place of the fixture's scripted host until the end of the test, since the answer
    // here must also do something.
    const TScopedDialogHost answering(&acting);
    EXPECT_EQ(ApplyBasket(basket, toP(), hooks()), TBasketApplyResult::Applied);
    ASSERT_EQ(acting.texts.size(), 2u);
    // The 0 is the count left by the other workstation's three issues, not the 3 seen when the
    // batch was first checked.
    const std::string changed = lngNumberedText1(370, "0");
    const std::string question = lngNumberedText(226);
    EXPECT_NE(changed.find("anderen Arbeitsplatz"), std::string::npos);
    EXPECT_EQ(acting.texts[1], changed + "\r" + question + "\rK");
    // The clerk's Yes lets the issue go through with nothing in stock: 0 - 1 = -1.
    EXPECT_EQ(reopened()->getField(K, "cnt"), "-1") << "taken knowingly";
    EXPECT_EQ(bert.send("quit"), "bye");
}

// Each value spoils one part of an otherwise acceptable one-row issue of K to P, so a refusal can
// be put down to that part.
enum class Arrange {
    DoubleLock,
    NoReceiver,
    NoDate,
    NothingMarkedCancelled,
    KeyRingOnKeyRing,
    ReturnWithoutHolding,
    ZeroQuantity
};

struct RefusalCase {
    const char* name;
    Arrange arrange;
    // Answers queued for the dialogs in the order they are asked; empty where the refusal needs no
    // answer from the clerk.
    std::vector<int> answers;
};

class BasketRefusalTest : public BasketApplyTest, public ::testing::WithParamInterface<RefusalCase>
{
protected:
    // Runs after K was added as row 1 and before the snapshot is taken, so what it changes does
    // not count as written by the batch.
    void arrange(TBasketApplyInputs& in)
    {
        marks = {1};
        switch (GetParam().arrange) {
        // K and K3 must both be marked: the check looks at the marked rows only, and with K3
        // merely lying in the basket the batch is accepted.
        case Arrange::DoubleLock:
            basket.AddRecord(K3, "", 0);
            marks = {1, 2};
            break;
        case Arrange::NoReceiver:
            in.Receiver = 0;
            break;
        case Arrange::NoDate:
            // A word that cannot be read as a date, to stand for any unusable entry in the date
            // field.
            in.DateText = "morgen";
            break;
        case Arrange::NothingMarkedCancelled:
            marks.clear();
            break;
        // The ring R is both the receiver and the second row, so the batch would hang a ring on a
        // ring.
        case Arrange::KeyRingOnKeyRing:
            in.Mode = bmToKeyRing;
            in.Receiver = R;
            basket.AddRecord(R, "", 0);
            marks = {1, 2};
            break;
        // The row was added as a record and carries no holding, so there is nothing a return could
        // end. The receiver is cleared because a return takes none.
        case Arrange::ReturnWithoutHolding:
            in.Mode = bmReturn;
            in.Receiver = 0;
            break;
        case Arrange::ZeroQuantity:
            // Typed into the cell after the row was added, as a clerk would do it, since AddRecord
            // itself fills in 1.
            basket.basketRow(1)->SetCellText(bcQuantity, "0");
            break;
        }
    }
};

TEST_P(BasketRefusalTest, RefusesWithNothingWrittenAndTheButtonBack)
{
    TBasketApplyInputs in = toP();
    basket.AddRecord(K, "", 0);
    arrange(in);
    for (int a : GetParam().answers)
        dialogs.answer(a);
    // Taken after everything is arranged and directly before the call, so a difference can only
    // come from ApplyBasket.
    const std::string before = snapshot();
    const int rows = basket.count();
    EXPECT_EQ(ApplyBasket(basket, in, hooks()), TBasketApplyResult::Refused);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(basket.count(), rows);
    // Must stop the test here when the button was never switched, because back() on an empty
    // vector is undefined.
    ASSERT_FALSE(applyEnabled.empty());
    EXPECT_TRUE(applyEnabled.back()) << "Ausführen is enabled again";
    EXPECT_FALSE(asked().empty()) << "every refusal says why";
}

// Two cases queue an answer. For the double lock even Yes does not let the batch through; for the
// unmarked basket Cancel is what refuses it.
INSTANTIATE_TEST_SUITE_P(
    Checks, BasketRefusalTest,
    ::testing::Values(RefusalCase{"DoubleLock", Arrange::DoubleLock, {mrYes}},
                      RefusalCase{"NoReceiver", Arrange::NoReceiver, {}}, RefusalCase{"NoDate", Arrange::NoDate, {}},
                      RefusalCase{"NothingMarkedCancelled", Arrange::NothingMarkedCancelled, {mrCancel}},
                      RefusalCase{"KeyRingOnKeyRing", Arrange::KeyRingOnKeyRing, {}},
                      RefusalCase{"ReturnWithoutHolding", Arrange::ReturnWithoutHolding, {}},
                      RefusalCase{"ZeroQuantity", Arrange::ZeroQuantity, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Yes to the first question marks both rows through the MarkAll hook. The checks then have to run
// again on the new marks, which is the only way the clash of K and K3 can come to light.
TEST_F(BasketApplyTest, NothingMarkedAsksOnceAndMarkAllRepeatsTheChecks)
{
    basket.AddRecord(K, "", 0);
    basket.AddRecord(K3, "", 0);
    dialogs.answer(mrYes); // mark all
    const std::string before = snapshot();
    EXPECT_EQ(ApplyBasket(basket, toP(), hooks()), TBasketApplyResult::Refused);
    EXPECT_EQ(dialogs.requests().size(), 2u) << "the question, then the double lock found with every row marked";
    EXPECT_EQ(marks, (std::vector<int>{1, 2}));
    EXPECT_EQ(snapshot(), before);
}

// The pages that show what a handover changed learn of the batch: the deadlines page is filled again (a loan issued
// with its deadline past is due at once) and the history page lets go of the records the batch involves.
TEST_F(BasketApplyTest, AnAppliedBatchRefillsTheDeadlinesPageAndEmptiesTheHistoryOfItsRecords)
{
    // Stands in for the deadlines page and only counts how often it is filled.
    struct TDeadlinesPage : IPageView {
        int fills = 0;
        int fillGrid() override { return ++fills; }
    } deadlinesPage;
    // The callbacks are shared by the whole program, so they are kept here and put back after the
    // call.
    const TPageCallbacks savedCallbacks = pageCallbacks();
    pageCallbacks().database = [] { return MainDB; };
    SetPageFrame(pgLimits, &deadlinesPage);
    std::vector<std::pair<std::int32_t, std::int32_t>> cleared;
    history::setHistoryClearHook([&cleared](std::int32_t a, std::int32_t b) { cleared.emplace_back(a, b); });
    // Makes U the clerk of the batch, so the history of U has to be cleared along with those of
    // the key and the receiver.
    storeSession().LoggedInUserId = U;
    basket.AddRecord(K, "", 0);
    basket.basketRow(1)->SetCellText(bcDeadline, "01.01.2020");
    marks = {1};
    dialogs.answer(mrYes); // the deadline lies before the issue: go on
    const TBasketApplyResult result = ApplyBasket(basket, toP(), hooks());
    // Page, callbacks and hook are released before the first assertion: a failing ASSERT leaves
    // the test at once, and the program would be left pointing at this function's local variables.
    SetPageFrame(pgLimits, nullptr);
    pageCallbacks() = savedCallbacks;
    history::setHistoryClearHook(nullptr);
    ASSERT_EQ(result, TBasketApplyResult::Applied);
    EXPECT_GE(deadlinesPage.fills, 1);
    // A record may stand on either side of a cleared pair, so both sides are searched.
    const auto clearedFor = [&cleared](std::int32_t id) {
        return std::any_of(cleared.begin(), cleared.end(),
                           [id](const auto& p) { return p.first == id || p.second == id; });
    };
    EXPECT_TRUE(clearedFor(K));
    EXPECT_TRUE(clearedFor(U)) << "the clerk";
    EXPECT_TRUE(clearedFor(P)) << "the receiver";
}

// A key issued to everyone takes seconds to carry out and save: "Bitte warten" stands over the batch, its bar moving
// with the orders and then following the save ("Wird gespeichert ...") to its end, and goes when the batch is done.
TEST_F(BasketApplyTest, AnAppliedBatchShowsABarThatFollowsTheOrdersAndTheSave)
{
    // Records texts and positions of the wait panel instead of showing it, so its course can be
    // checked after the batch is over.
    TMainWaitPanelsLogged panels;
    basket.AddRecord(K, "", 0);
    marks = {1};
    ASSERT_EQ(ApplyBasket(basket, toP(), hooks()), TBasketApplyResult::Applied);
    const TWaitPanelLog& log = panels.log;
    ASSERT_FALSE(log.texts.empty());
    EXPECT_EQ(log.texts.front(), ShellCoreText(45));
    EXPECT_EQ(log.texts.back(), SavingText());
    ASSERT_GE(log.positions.size(), 2u) << "the orders, then the save";
    // Orders and save share one bar: the positions may stand still but must not fall back when the
    // save takes over, and they end at 100.
    EXPECT_TRUE(std::is_sorted(log.positions.begin(), log.positions.end()));
    EXPECT_EQ(log.positions.back(), 100);
    // The panel must be gone after the batch, or it would go on covering the program.
    EXPECT_EQ(WaitPanel, nullptr);
    EXPECT_EQ(holdingsOf(K, HolderKeyOf(kHolderPerson, P)), 1);
}

// Taking keys back needs the return right, whatever the issue right says.
TEST_F(BasketApplyTest, AReturnNeedsTheReturnRight)
{
    // Two of K's three pieces go to P, leaving 1 in stock.
    const std::string guid = issueTwoToP();
    auto after = LoadHoldersOf(K, 0, true);
    basket.AddHolding(*after->findByGuid(guid));
    marks = {1};
    TBasketApplyInputs in;
    in.Mode = bmReturn;
    in.DateText = "20.02.2025";
    // The issue right is left as it was, so the refusal can only come from the missing return
    // right.
    gUserAuth->Levels[UserCanKeyReturn] = UaNo;
    const std::string before = snapshot();
    EXPECT_EQ(ApplyBasket(basket, in, hooks()), TBasketApplyResult::Refused);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(applyEnabled.back());

    // The rights are now turned round. The refused call left the row and its mark in place, so the
    // same batch is simply run again.
    gUserAuth->Levels[UserCanKeyReturn] = UaYesAll;
    gUserAuth->Levels[UserCanKeyIssue] = UaNo;
    EXPECT_EQ(ApplyBasket(basket, in, hooks()), TBasketApplyResult::Applied);
    // The two pieces come back to the one left in stock: 1 + 2 = 3.
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3");
    EXPECT_TRUE(basket.isEmpty());
    EXPECT_EQ(handoverSession().memorisedReturns().count(), 1) << "the return is memorised";
}

// A holding returned meanwhile elsewhere stops a return list at its row. The failure line reads in German with its
// umlaut, and only a row after the first says that the rows before it were saved.
struct FailingRowCase {
    // Counted as in the table, where row 1 is the first row below the heading.
    int failingRow;
    const char* line;
    const char* cnt; // of K afterwards
};

class BasketFailingRowTest : public BasketApplyTest, public ::testing::WithParamInterface<FailingRowCase>
{
};

TEST_P(BasketFailingRowTest, TheFailureLineSaysWhatWasSavedBeforeTheFailingRow)
{
    const FailingRowCase& c = GetParam();
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    env.switchLanguage(lngGerman, lngEnglish);
    // The language tables are reached through one global pointer; it is set to the local German
    // set for the batch and put back before the messages are compared.
    TLngEnvironment* savedEnv = gLngEnv;
    gLngEnv = &env;
    const std::string atP = issueTwoToP();
    // A second holding of one piece at P2. With P's two pieces, all three of K are now out and the
    // stock is 0.
    auto toP2 = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2});
    ASSERT_TRUE(ExecuteTransferOrder(toP2.get()));
    const std::string atP2 = toP2->NewHoldingGuid;
    auto holdings = LoadHoldersOf(K, 0, true);
    // P2's holding, the one that will fail, is placed first or second depending on the case.
    basket.AddHolding(*holdings->findByGuid(c.failingRow == 1 ? atP2 : atP));
    basket.AddHolding(*holdings->findByGuid(c.failingRow == 1 ? atP : atP2));
    marks = {1, 2};
    // P2's holding goes back at another workstation first.
    auto back = ending(tmReturn, K, atP2, {kEndpointPerson, P2}, {kEndpointStock, C});
    // This raises the stock from 0 to 1 and ends P2's holding, while the basket row still refers
    // to it. The basket only finds out when it reaches that row.
    ASSERT_TRUE(ExecuteTransferOrder(back.get()));
    TBasketApplyInputs in;
    in.Mode = bmReturn;
    in.DateText = "20.02.2025";
    // Stopped differs from Refused: the batch had begun, and rows before the failing one stay
    // saved.
    EXPECT_EQ(ApplyBasket(basket, in, hooks()), TBasketApplyResult::Stopped);
    gLngEnv = savedEnv;
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_EQ(dialogs.requests().back().text, c.line);
    // With row 1 failing nothing is added to the 1 in stock. With row 2 failing, P's two pieces
    // were returned before it, giving 3.
    EXPECT_EQ(reopened()->getField(K, "cnt"), c.cnt);
}

// The literals are split after \x9C because a hexadecimal escape takes in every hex digit that
// follows, and the "be" of "bergabe" would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Rows, BasketFailingRowTest,
    ::testing::Values(FailingRowCase{1,
                                     "Die \xC3\x9C"
                                     "bergabe in Zeile 1 ist gescheitert. Es wurde nichts gespeichert.",
                                     "1"},
                      FailingRowCase{2,
                                     "Die \xC3\x9C"
                                     "bergabe in Zeile 2 ist gescheitert. Die Zeilen davor wurden gespeichert.",
                                     "3"}));

// The dates the handover page asks about, asked by the basket too: a return dated before the holding it ends (2 of K
// issued to P on 10.02.2025), a deadline before the date of an issue. Yes goes on, Cancel writes nothing and keeps
// the rows.
struct BasketDateCase {
    const char* name;
    int mode;
    const char* date;
    const char* deadline; // of the row, for an issue
    int askedText;        // the numbered text asked, 0 for none
};

class BasketDateTest : public BasketApplyTest, public ::testing::WithParamInterface<BasketDateCase>
{
protected:
    // The base fixture comes first, then the German texts and a fixed date format, so typed dates
    // and the expected questions do not depend on the machine's settings.
    void SetUp() override
    {
        BasketApplyTest::SetUp();
        ASSERT_TRUE(testsupport::loadShippedLanguageFile(m_env));
        m_env.switchLanguage(lngGerman, lngEnglish);
        m_savedEnv = gLngEnv;
        gLngEnv = &m_env;
        m_dates.emplace("DD.MM.YYYY");
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the global language pointer put back before
        // the base fixture is torn down.
        m_dates.reset();
        gLngEnv = m_savedEnv;
        BasketApplyTest::TearDown();
    }
    // The question with the row's line between its statement and "Trotzdem fortsetzen?".
    static std::string question(int n, const std::string& line)
    {
        std::string text = lngNumberedText(n);
        lngReplacePlaceholder(text, "#13#", "\r");
        const std::size_t statementEnd = text.find('\r');
        return statementEnd == std::string::npos
                   ? std::string()
                   : text.substr(0, statementEnd) + "\r" + line + text.substr(statementEnd);
    }

private:
    TLngEnvironment m_env;
    TLngEnvironment* m_savedEnv = nullptr;
    // Optional so that the format can begin in SetUp and end in TearDown instead of lasting as
    // long as the object.
    std::optional<testsupport::DateFormatScope> m_dates;
};

TEST_P(BasketDateTest, ADateThePageAsksAboutIsAskedFirst)
{
    const BasketDateCase& c = GetParam();
    TBasketApplyInputs in;
    in.Mode = c.mode;
    in.DateText = c.date;
    // A return has no receiver, so it gets 0.
    in.Receiver = c.mode == bmToPerson ? P : c.mode == bmToKeyRing ? R : 0;
    if (c.mode == bmReturn) {
        const std::string guid = issueTwoToP();
        basket.AddHolding(*LoadHoldersOf(K, 0, true)->findByGuid(guid));
    } else {
        basket.AddRecord(K, "", 0);
        basket.basketRow(1)->SetCellText(bcDeadline, c.deadline);
    }
    marks = {1};
    // The line names the key and the date the entry is measured against: the day of issue for a
    // return, the date of the handover for a deadline. The offending date itself is not in it.
    const std::string expected =
        c.askedText == 0 ? std::string()
                         : question(c.askedText, c.mode == bmReturn ? "K: 10.02.2025" : std::string("K: ") + c.date);
    const auto holdingsOfK = [this] { return LoadHoldersOf(K, 0, true)->count(); };
    // Counted after the holding to be returned was issued, so a return must end one below this
    // number and an issue one above.
    const int holdingsBefore = holdingsOfK();

    // A case with a question is played twice on the same row: first Cancel, which must leave
    // everything as it was, then Yes.
    if (c.askedText != 0) {
        ASSERT_FALSE(expected.empty()) << "the shipped language file carries the question";
        const std::string before = snapshot();
        dialogs.answer(mrCancel);
        EXPECT_EQ(ApplyBasket(basket, in, hooks()), TBasketApplyResult::Refused);
        ASSERT_EQ(asked(), std::vector<std::string>{expected});
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
        EXPECT_EQ(dialogs.last().buttons.size(), 2u) << "Yes and Cancel";
        EXPECT_EQ(snapshot(), before) << "no handover written, the holding unchanged";
        // The heading and the one row.
        EXPECT_EQ(basket.count(), 2) << "the row stays";
        EXPECT_TRUE(applyEnabled.back());
        dialogs.answer(mrYes);
    }
    EXPECT_EQ(ApplyBasket(basket, in, hooks()), TBasketApplyResult::Applied);
    // The same question appears twice, once for the cancelled run and once for the confirmed one;
    // an answer is not remembered from one run to the next.
    EXPECT_EQ(asked(), (c.askedText == 0 ? std::vector<std::string>{} : std::vector<std::string>{expected, expected}));
    EXPECT_TRUE(basket.isEmpty());
    EXPECT_EQ(holdingsOfK(), holdingsBefore + (c.mode == bmReturn ? -1 : 1));
    // The history keeps the year first, so "20.02.2025" is taken apart into 2025, 02 and 20 and
    // expected as "2025-02-20".
    const std::string typed = c.date;
    EXPECT_EQ(lastHistoryItems()["d"], typed.substr(6, 4) + "-" + typed.substr(3, 2) + "-" + typed.substr(0, 2));
}

// The same day is the limit and is not asked about: a return on 10.02.2025 passes, one on
// 09.02.2025 is questioned. Hanging a key on a ring is held to the same deadline rule as an issue
// to a person.
INSTANTIATE_TEST_SUITE_P(
    Dates, BasketDateTest,
    ::testing::Values(BasketDateCase{"ReturnBeforeIssue", bmReturn, "09.02.2025", "", 278},
                      BasketDateCase{"ReturnOnIssueDay", bmReturn, "10.02.2025", "", 0},
                      BasketDateCase{"ReturnAfterIssue", bmReturn, "20.02.2025", "", 0},
                      BasketDateCase{"DeadlineBeforeIssue", bmToPerson, "20.02.2025", "01.01.2020", 7},
                      BasketDateCase{"DeadlineOnIssueDay", bmToPerson, "20.02.2025", "20.02.2025", 0},
                      BasketDateCase{"DeadlineAfterIssue", bmToPerson, "20.02.2025", "01.03.2025", 0},
                      BasketDateCase{"DeadlineBeforeAttachingToAKeyRing", bmToKeyRing, "20.02.2025", "19.02.2025", 7}),
    [](const auto& info) { return std::string(info.param.name); });

// What the basket hands to receipt printing: the kind of the list at the time of each call.
class KindRecordingPrinting : public TReceiptPrintingStub
{
public:
    // The kind is noted during the call because the list belongs to this function and is destroyed
    // when it returns. -1 stands for a call that came without one.
    bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done) override
    {
        receiptKind = done ? done->Kind : -1;
        receiptAction = holding ? holding->action : -1;
        return true;
    }
    void PrintHandoverProtocols(std::int64_t, std::unique_ptr<TDoneTransfersList> done, bool) override
    {
        overviewKind = done ? done->Kind : -1;
    }
    std::int32_t receiptKind = 0, receiptAction = 0, overviewKind = 0;
};

// A single receipt of returns is a return receipt (its action word and signature set come from the kind); only the
// overview is the overview of returns.
TEST_F(BasketApplyTest, ASingleReceiptOfAReturnKeepsTheReturnKind)
{
    KindRecordingPrinting printing;
    TScopedService<IReceiptPrinting> installed(&printing);
    // The first round prints only the single receipt, the second only the overview. Each round can
    // use row 1 again because the applied return emptied the basket and put the two pieces back in
    // stock.
    for (const bool overview : {false, true}) {
        const std::string guid = issueTwoToP();
        auto after = LoadHoldersOf(K, 0, true);
        basket.AddHolding(*after->findByGuid(guid));
        marks = {1};
        TBasketApplyInputs in;
        in.Mode = bmReturn;
        in.DateText = "20.02.2025";
        in.PrintSingle = !overview;
        in.PrintOverview = overview;
        ASSERT_EQ(ApplyBasket(basket, in, hooks()), TBasketApplyResult::Applied);
    }
    EXPECT_EQ(printing.receiptKind, tmReturn);
    EXPECT_EQ(printing.receiptAction, tmReturn) << "the receipt's holding names the return";
    // Only here may the kind be that of the overview; both rounds returned the same kind of
    // holding and differ only in what was printed.
    EXPECT_EQ(printing.overviewKind, tmReturnOverview);
}

// One row marked of two: the question about the unmarked rows offers that row in the singular.
TEST_F(BasketApplyTest, TheQuestionAboutUnmarkedRowsOffersOneMarkedRowInTheSingular)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    env.switchLanguage(lngGerman, lngEnglish);
    TLngEnvironment* savedEnv = gLngEnv;
    gLngEnv = &env;
    basket.AddRecord(K, "", 0);
    basket.AddRecord(K3, "", 0);
    marks = {1};
    // Cancel ends the batch at this first question, so no other dialog can follow and only its
    // buttons are checked.
    dialogs.answer(mrCancel);
    EXPECT_EQ(ApplyBasket(basket, toP(), hooks()), TBasketApplyResult::Refused);
    gLngEnv = savedEnv;
    ASSERT_EQ(dialogs.requests().size(), 1u);
    ASSERT_FALSE(dialogs.requests()[0].buttons.empty());
    EXPECT_EQ(dialogs.requests()[0].buttons[0].caption, "Nur die markierte Zeile");
}

} // namespace
