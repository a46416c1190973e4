// The apply of the handover page's order as data: the checks refuse in their order with nothing written and the
// order left pending, and an accepted panel writes what the engine writes for the same order.
#include "StationTestSupport.h"
#include "TransferFixture.h"

#include "foundation/LngUnit.h"
#include "handover/HandoverApply.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "support/ReceiptPrintingStub.h"
#include "support/LanguageTables.h"
#include "support/DateFormatScope.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace
{

using namespace handovertest;

// Fills a pending order and the panel's inputs, passes them to ApplyHandover or directly to the
// engine, and compares the outcome with the data file, the history and the boxes shown. The
// scripted dialog host hands out queued answers and records the requests, so answers are queued
// before the call that asks. A snapshot before and after shows that a refusal wrote nothing, while
// reopened() reads what reached the file. A second workstation process works on the same file,
// started from a hook inside the apply or from an open box, to test what happens between check and
// write.
std::string numbered(int n)
{
    std::string text = lngNumberedText(n);
    // The language table writes a line break as a placeholder while the boxes show a carriage
    // return, so a comparison with the raw table text would fail.
    lngReplacePlaceholder(text, "#13#", "\r");
    return text;
}

// Keeps the receipt and the lists it is given, so that a test can look at them after ApplyHandover
// has returned. Ownership moves in with the unique_ptr arguments.
class FakePrinting : public TReceiptPrintingStub
{
public:
    bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done) override
    {
        receipt = std::move(holding);
        receiptList = std::move(done);
        return true;
    }
    void PrintHandoverProtocols(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done,
                                bool allHeldItems) override
    {
        // The counter is needed because an overview may come without a list: a null overviewList
        // alone would not tell such a call from no call.
        ++overviews;
        overviewHolder = holder;
        overviewList = std::move(done);
        overviewAllHeld = allHeldItems;
    }
    std::unique_ptr<TOwnerInfo> receipt;
    std::unique_ptr<TDoneTransfersList> receiptList;
    int overviews = 0;
    std::int64_t overviewHolder = 0;
    std::unique_ptr<TDoneTransfersList> overviewList;
    bool overviewAllHeld = false;
};

// Adds the shipped German texts and a scripted dialog host to the transfer scenario. Language
// environment and language id are globals, so both are saved in SetUp and put back in TearDown;
// otherwise the next test would read texts from a destroyed member.
class HandoverApplyTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        m_savedEnv = gLngEnv;
        gLngEnv = &m_env;
        m_savedLang = gUserLangId;
        gUserLangId = lngGerman;
        ASSERT_TRUE(testsupport::loadShippedLanguageFile(m_env));
    }
    void TearDown() override
    {
        installService<IReceiptPrinting>(nullptr);
        gLngEnv = m_savedEnv;
        gUserLangId = m_savedLang;
        TransferFixture::TearDown();
    }
    // The pending order as the page starts it.
    std::unique_ptr<TTransferOrder> pending(std::int32_t kind)
    {
        // Source, receiver, date and quantity are left open here because they come from the panel
        // inputs. Only the kind, its sign, the key and the clerk belong to the order before the
        // apply.
        auto o = std::make_unique<TTransferOrder>();
        o->Kind = kind;
        o->Key = K;
        o->Sign = SignOfTransferKind(kind);
        o->Clerk = U;
        return o;
    }
    // The panel of the first scenario: 2 of K from C to P.
    THandoverInputs issueInputs()
    {
        // These values pass without a question: K has three pieces in stock, so two leave one, and
        // the deadline lies after the handover date. Tests change single fields of this panel to
        // provoke one particular check.
        THandoverInputs in;
        in.Keys = {K};
        in.Source = {kEndpointStock, C};
        in.Dest = {kEndpointPerson, P};
        in.DateText = "10.02.2025 10:15";
        in.DeadlineText = "01.03.2025";
        in.RemarkText = "Umzug";
        in.QuantityText = "2";
        return in;
    }
    std::string snapshot()
    {
        std::string s = testsupport::readFileBytes(dataFile());
        // The log of 2025 may not exist before its first line, so a missing log and a newly
        // created one give different snapshots.
        if (std::filesystem::exists(logFile(2025)))
            s += "\n--log--\n" + testsupport::readFileBytes(logFile(2025));
        return s;
    }
    std::vector<std::string> askedTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            texts.push_back(r.text);
        return texts;
    }

    TScriptedDialogHost dialogs;
    // Holds the address of the dialogs member, so it has to be declared after it: members are
    // destroyed in reverse order and the host goes first.
    TScopedDialogHost host{&dialogs};

private:
    TLngEnvironment m_env;
    TLngEnvironment* m_savedEnv = nullptr;
    TLngId m_savedLang = 0;
};

TEST_F(HandoverApplyTest, AnIssueFromThePanelWritesTheEnginesIssue)
{
    auto o = pending(tmIssue);
    THandoverInputs in = issueInputs();
    // No printing service is installed in this test, so the ticked receipt leads to the single
    // notice checked at the end instead of a printout.
    in.ReceiptChecked = true;
    EXPECT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Applied);
    EXPECT_EQ(o->Kind, tmNone) << "nothing pending afterwards";

    auto holdings = LoadHoldersOf(K, P, false);
    ASSERT_EQ(holdings->count(), 1);
    const TOwnerInfo* h = holdings->at(0);
    EXPECT_EQ(h->quantity, "2");
    EXPECT_EQ(h->date, "2025-02-10");
    EXPECT_EQ(h->deadline, "2025-03-01");
    EXPECT_EQ(h->remark, "Umzug");
    EXPECT_EQ(h->cabinetId, C);
    auto other = reopened();
    EXPECT_EQ(other->getField(K, "cnt"), "1");
    EXPECT_EQ(other->getIniValue(U, "ReceiptType"), "1");
    // The history keeps the typed time, joined to the ISO date by a no-break space, while the
    // holding above stores the day alone.
    EXPECT_EQ(lastHistoryItems()["d"], "2025-02-10" + kNbsp + "10:15");
    // Without document output the handover is done and one notice says so.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Information);
}

// The final save fails: the handover is not done, the order stays pending, nothing of it stays in memory and the
// history holds no line for it; tried again with room, it is done once.
TEST_F(HandoverApplyTest, AHandoverTheFileNeverGotIsNotReportedAsDone)
{
    auto o = pending(tmIssue);
    const std::string before = snapshot();
    {
        // The limit is the present size of the file, so a save that has to grow it fails. The
        // inner block ends the limit before the second attempt, which then has room again.
        testsupport::FileSizeLimit full(std::filesystem::file_size(dataFile()));
        EXPECT_EQ(ApplyHandover(*o, issueInputs()), THandoverApplyResult::NotSaved);
    }
    EXPECT_EQ(o->Kind, tmIssue) << "the order stays pending";
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(historyLines(2025).empty());
    // The count in memory must be back at 3 as well. Had the failed attempt left 1 there, the
    // second attempt would start from a wrong stock.
    EXPECT_EQ(db.getField(K, "cnt"), "3");
    EXPECT_EQ(LoadHoldersOf(K, P, false)->count(), 0);
    EXPECT_FALSE(dialogs.requests().empty()) << "the failed save is shown";

    EXPECT_EQ(ApplyHandover(*o, issueInputs()), THandoverApplyResult::Applied);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "1");
    EXPECT_EQ(historyLines(2025).size(), 1u);
}

// The same for one order carried out alone and for a list.
TEST_F(HandoverApplyTest, AnOrderOrListTheFileNeverGotAnswersFalse)
{
    auto one = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
    TTransferOrderList list;
    (void)list.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2}));
    TDoneTransfersList done;
    int failed = -1;
    const std::string before = snapshot();
    {
        testsupport::FileSizeLimit full(std::filesystem::file_size(dataFile()));
        EXPECT_FALSE(ExecuteTransferOrder(one.get()));
        EXPECT_FALSE(one->Executed);
        EXPECT_FALSE(ExecuteTransferOrderList(&list, failed, &done));
    }
    // The index of the first order of the list, which is the one that failed. A list declined by
    // the user leaves -1 instead.
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(done.count(), 0);
    EXPECT_FALSE(list.order(0)->Executed);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(historyLines(2025).empty());
    EXPECT_EQ(db.getField(K, "cnt"), "3");
}

// The page showed enough stock, but another workstation took a piece before the write access: the question about a
// stock below zero comes from the count the execution changes.
TEST_F(HandoverApplyTest, StockTakenMeanwhileIsAskedAboutOnTheCountThatIsChanged)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    THandoverPageHooks hooks;
    // This hook runs after the page's checks and before the apply takes the write access. The
    // other workstation's issue could not succeed if the access were already held.
    hooks.RememberChoices = [&] {
        EXPECT_EQ(bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)), "issue 1");
    };
    std::string question = CoreText(111);
    lngReplacePlaceholder(question, "#13#", "\r");
    THandoverInputs in = issueInputs();
    in.QuantityText = "3"; // the page shows 3 in stock

    auto declined = pending(tmIssue);
    dialogs.answer(mrCancel);
    EXPECT_NE(ApplyHandover(*declined, in, hooks), THandoverApplyResult::Applied);
    // Three pieces were shown, one went to the other workstation, and 2 - 3 is below zero: the
    // question appears although the panel's own figures were sufficient.
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_EQ(dialogs.last().text, question);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "2");
    EXPECT_EQ(LoadHoldersOf(K, P, false)->count(), 0);

    auto accepted = pending(tmIssue);
    dialogs.answer(mrYes);
    EXPECT_EQ(ApplyHandover(*accepted, in, hooks), THandoverApplyResult::Applied);
    EXPECT_EQ(dialogs.last().text, question);
    // The hook runs again in the second apply: the stock goes from 2 to 1 by the other workstation
    // and then to 1 - 3 = -2 by the accepted order.
    EXPECT_EQ(reopened()->getField(K, "cnt"), "-2") << "taken knowingly";
    EXPECT_EQ(bert.send("quit"), "bye");
}

// The views show what the reload read once the write access is given back: their refresh pumps messages, and a
// user action run meanwhile must not find the access held.
TEST_F(HandoverApplyTest, TheViewsRefreshAfterTheAccessEnds)
{
    // Stands in for the keys page and notes at each refresh whether the write access was held at
    // that moment.
    struct TKeysPage : IPageView {
        std::vector<bool> accessHeld;
        void refresh() override { accessHeld.push_back(MainDB->hasWriteAccess()); }
    } keysPage;
    // A copy, since pageCallbacks() gives access to shared state that the next line changes and
    // that has to be restored for later tests.
    const TPageCallbacks savedCallbacks = pageCallbacks();
    pageCallbacks().database = [] { return MainDB; };
    SetPageFrame(pgKeys, &keysPage);
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    THandoverPageHooks hooks;
    // The other workstation's write makes the data in memory outdated, so the apply has to reload
    // and the page gets a refresh to record.
    hooks.RememberChoices = [&] {
        EXPECT_EQ(bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)), "issue 1");
    };
    auto o = pending(tmIssue);
    const THandoverApplyResult result = ApplyHandover(*o, issueInputs(), hooks);
    // The page object is local, so it is taken out of the frame before any check can end the test.
    // For the same reason the result is stored first and compared afterwards.
    SetPageFrame(pgKeys, nullptr);
    pageCallbacks() = savedCallbacks;
    EXPECT_EQ(result, THandoverApplyResult::Applied);
    // Without this check a page that was not refreshed at all would pass, because an empty list
    // holds no true either.
    ASSERT_FALSE(keysPage.accessHeld.empty());
    EXPECT_EQ(std::count(keysPage.accessHeld.begin(), keysPage.accessHeld.end(), true), 0);
    EXPECT_EQ(bert.send("quit"), "bye");
}

// A list (the basket) asks once, before any order runs, on the count that all its orders take together; a No
// leaves every order undone.
TEST_F(HandoverApplyTest, AListAsksWhereTheCountRunsOut)
{
    TTransferOrderList list;
    std::vector<std::pair<std::int64_t, std::int64_t>> asked;
    for (int i = 0; i < 4; ++i) {
        TTransferOrder* o = list.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P}));
        o->RowIndex = i + 1;
        // The callback gets the stock before the list runs, which is 3, and not a count already
        // reduced by earlier orders. Returning false is the No of the user.
        o->AskShortOfStock = [&asked](std::int64_t key, std::int64_t stock) {
            asked.emplace_back(key, stock);
            return false;
        };
    }
    TDoneTransfersList done;
    int failed = -1;
    EXPECT_FALSE(ExecuteTransferOrderList(&list, failed, &done));
    // The list returns false for a refusal by the user as well as for a failure; the untouched
    // index tells the two apart.
    EXPECT_EQ(failed, -1) << "declined, not failed";
    EXPECT_EQ(asked, (std::vector<std::pair<std::int64_t, std::int64_t>>{{K, 3}}));
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3");
}

// While this workstation's stock question is open, it holds neither the write access nor a record lock: another
// workstation hands over meanwhile, and after a Yes the count is checked again and asked about again when it moved.
// The same for the handover page, one order and a list.
enum class Execution { HandoverPage, OneOrder, List };

// Sends the same demand through the page, one order and a list, so that one test body and one
// expected final count fit all three.
class WhileAskedTest : public HandoverApplyTest, public ::testing::WithParamInterface<Execution>
{
protected:
    // Four pieces of K, which holds three: true when done.
    bool run(Execution execution)
    {
        // The engine has no question text of its own here, so the callback asks with a marker text
        // that the test can find among the recorded boxes. The page asks with its shipped text
        // instead.
        const auto asking = [](std::int64_t, std::int64_t) { return askErrorYesCancel("unter null?") == mrYes; };
        switch (execution) {
        case Execution::HandoverPage: {
            auto o = pending(tmIssue);
            THandoverInputs in = issueInputs();
            in.QuantityText = "4";
            return ApplyHandover(*o, in) == THandoverApplyResult::Applied;
        }
        case Execution::OneOrder: {
            auto o = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P}, 4);
            o->AskShortOfStock = asking;
            return ExecuteTransferOrder(o.get());
        }
        case Execution::List: {
            TTransferOrderList list;
            // Two orders of two pieces add up to the four of the other cases. The count of done
            // entries then shows that both orders went through.
            for (std::int64_t to : {P, P2})
                list.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, to}, 2))->AskShortOfStock =
                    asking;
            TDoneTransfersList done;
            int failed = -1;
            return ExecuteTransferOrderList(&list, failed, &done) && done.count() == 2;
        }
        }
        return false;
    }
};

// A box during which another workstation acts, once, before the scripted answer.
class ActingWhileOpen : public IDialogHost
{
public:
    ActingWhileOpen(TScriptedDialogHost& answers, std::function<void()> act) : m_answers(answers), m_act(std::move(act))
    {
    }
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        // The action is taken out of the member before it runs, so it happens at the first box
        // only and not again should a box open while it is running.
        if (m_act)
            std::exchange(m_act, nullptr)();
        // The scripted answer comes after the action, so the other workstation has finished
        // writing when the apply continues. Passing the request on also keeps it in the recorded
        // list.
        return m_answers.execute(request);
    }

private:
    TScriptedDialogHost& m_answers;
    std::function<void()> m_act;
};

TEST_P(WhileAskedTest, AnotherWorkstationWritesWhileTheStockQuestionIsOpen)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    std::string bertsAnswer;
    ActingWhileOpen acting(dialogs,
                           [&] { bertsAnswer = bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)); });
    // Replaces the fixture's host for the rest of the test; the answers still come from the
    // fixture's dialogs.
    const TScopedDialogHost actingHost(&acting);
    // More answers than the two questions expected: a surplus question is answered too and then
    // shows up in the count below.
    for (int i = 0; i < 4; ++i)
        dialogs.answer(mrYes);

    EXPECT_TRUE(run(GetParam()));
    EXPECT_EQ(bertsAnswer, "issue 1") << "the other workstation could write while the question was open";
    EXPECT_TRUE(bert.messages.empty()) << (bert.messages.empty() ? "" : bert.messages.front());
    std::string question = CoreText(111);
    lngReplacePlaceholder(question, "#13#", "\r");
    std::vector<std::string> questions;
    // The page may put a sentence about the changed count in front of its question, so its text is
    // searched for, while the marker text of the other two ways must match exactly.
    for (const auto& text : askedTexts())
        if (text.find(question) != std::string::npos || text == "unter null?")
            questions.push_back(text);
    // The first question is about 3 - 4. While it is open one piece goes, so the Yes no longer
    // fits the stock and a second question is asked about 2 - 4.
    EXPECT_EQ(questions.size(), 2u) << "asked again on the count the other workstation left";
    EXPECT_EQ(reopened()->getField(K, "cnt"), "-2") << "3, one taken meanwhile, four taken knowingly";
    EXPECT_EQ(bert.send("quit"), "bye");
}

INSTANTIATE_TEST_SUITE_P(Executions, WhileAskedTest,
                         ::testing::Values(Execution::HandoverPage, Execution::OneOrder, Execution::List),
                         [](const ::testing::TestParamInfo<Execution>& info) {
                             // GoogleTest takes no blanks in the names of parameterised cases, so
                             // the words are run together.
                             return std::string(info.param == Execution::HandoverPage ? "HandoverPage"
                                                : info.param == Execution::OneOrder   ? "OneOrder"
                                                                                      : "List");
                         });

// A refusal found under the write access waits until the access and the record locks are given back, so that
// another workstation can write while the clerk reads it: a receiver deleted meanwhile (one order), and a receiver
// another workstation edits (the handover page, whose own write access encloses the order's).
TEST_F(HandoverApplyTest, AnotherWorkstationWritesWhileARefusalIsShown)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    const std::string issueByBert = "issue " + std::to_string(K) + " " + std::to_string(P2);
    std::string bertsAnswer;
    ActingWhileOpen acting(dialogs, [&] { bertsAnswer = bert.send(issueByBert); });
    const TScopedDialogHost actingHost(&acting);

    // The lock on the receiver makes the apply fail after its first checks, at a point where it
    // already works under the write access.
    ASSERT_EQ(bert.send("lock " + std::to_string(P)), "lock 1");
    auto o = pending(tmIssue);
    EXPECT_EQ(ApplyHandover(*o, issueInputs()), THandoverApplyResult::Stopped);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_NE(dialogs.requests().front().text.find("pc2"), std::string::npos) << dialogs.requests().front().text;
    // The other workstation issued its piece from within the first box. An access still held by
    // the apply would have kept it from writing.
    EXPECT_EQ(bertsAnswer, "issue 1");
    // Only the other workstation's piece is gone: 3 - 1. The stopped handover took nothing.
    EXPECT_EQ(reopened()->getField(K, "cnt"), "2");
    ASSERT_EQ(bert.send("unlock " + std::to_string(P)), "unlock");

    // The first acting host has used up its action, so the second refusal needs a new one.
    ActingWhileOpen againActing(dialogs, [&] { bertsAnswer = bert.send(issueByBert); });
    const TScopedDialogHost againHost(&againActing);
    // Cleared because the old answer is the same text and would satisfy the later comparison even
    // if no second issue happened.
    bertsAnswer.clear();
    // The deletion happens in the other process, so this one still knows the person when it starts
    // the order and finds the record missing only under the write access.
    ASSERT_EQ(bert.send("delete " + std::to_string(P)), "delete 1");
    auto one = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
    EXPECT_FALSE(ExecuteTransferOrder(one.get()));
    EXPECT_EQ(dialogs.last().text, numbered(49));
    EXPECT_EQ(bertsAnswer, "issue 1");
    EXPECT_EQ(reopened()->getField(K, "cnt"), "1");
    EXPECT_TRUE(bert.messages.empty()) << (bert.messages.empty() ? "" : bert.messages.front());
    EXPECT_EQ(bert.send("quit"), "bye");
}

// Another workstation took pieces after the panel was read: the panel shows the count read under the write
// access, and the question names it and says that another workstation changed it. Yes still takes them knowingly.
TEST_F(HandoverApplyTest, TheStockQuestionNamesTheCountChangedElsewhere)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    THandoverPageHooks hooks;
    // Two single issues lower the stock from the 3 the panel shows to 1 before the apply gets the
    // write access.
    hooks.RememberChoices = [&] {
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)), "issue 1");
    };
    std::vector<std::pair<std::int64_t, std::int64_t>> shown;
    hooks.ShowStock = [&](std::int64_t key, std::int64_t stock) { shown.emplace_back(key, stock); };
    THandoverInputs in = issueInputs();
    in.QuantityText = "3";
    // Tells the apply which count the clerk saw. As it differs from the 1 read under the write
    // access, the question gets the extra sentence.
    in.ShownStock = 3; // "3 - 3 = 0"
    auto o = pending(tmIssue);
    dialogs.answer(mrYes);
    EXPECT_EQ(ApplyHandover(*o, in, hooks), THandoverApplyResult::Applied);

    std::string question = CoreText(111);
    lngReplacePlaceholder(question, "#13#", "\r");
    std::string changed = lngNumberedText1(370, "1");
    // Makes sure the shipped text exists and took the number; with an empty text the comparison
    // below would say little.
    EXPECT_NE(changed.find("anderen Arbeitsplatz"), std::string::npos);
    EXPECT_NE(changed.find('1'), std::string::npos);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_EQ(dialogs.requests().front().text, changed + "\r" + question);
    EXPECT_EQ(shown, (std::vector<std::pair<std::int64_t, std::int64_t>>{{K, 1}}));
    // One piece was left and three are taken after the Yes: 1 - 3 = -2.
    EXPECT_EQ(reopened()->getField(K, "cnt"), "-2");
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(HandoverApplyTest, NowStoresSecondsAndAPlainDateStoresTheIsoDate)
{
    auto o = pending(tmIssue);
    THandoverInputs in = issueInputs();
    // The word for the present moment is accepted in any mix of capitals. It gives a time with
    // seconds, unlike a typed time, which is kept to the minute.
    in.DateText = "JeTzT";
    in.DeadlineText.clear();
    in.QuantityText = "1"; // two issues that leave stock: no question about it
    ASSERT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Applied);
    EXPECT_EQ(lastHistoryItems()["d"], "2025-02-20" + kNbsp + "09:30:00");

    // The applied order has gone back to tmNone, so the second handover needs a new one. The panel
    // inputs can be used again.
    o = pending(tmIssue);
    in.DateText = "19.02.2025";
    ASSERT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Applied);
    EXPECT_EQ(lastHistoryItems()["d"], "2025-02-19");
}

TEST_F(HandoverApplyTest, ADeadlineEqualToTheDateAsksNothing)
{
    auto o = pending(tmIssue);
    THandoverInputs in = issueInputs();
    // The handover date carries the time 10:15 and the deadline is a bare day. The days are
    // compared, so a deadline on the same day is not too early.
    in.DeadlineText = "10.02.2025";
    EXPECT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Applied);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(HandoverApplyTest, AnIssueWithoutCabinetGoesOnOnlyAfterIgnore)
{
    auto o = pending(tmIssue);
    THandoverInputs in = issueInputs();
    // Id 0 stands for stock without a cabinet.
    in.Source = {kEndpointStock, 0};
    const std::string before = snapshot();
    // Any answer but the one for going on has to stop the handover; OK is such an answer.
    dialogs.answer(mrOk);
    EXPECT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Refused);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(askedTexts().size(), 1u);
    EXPECT_EQ(askedTexts()[0], numbered(34));
    // If the text were missing from the table, the comparison above would hold between two empty
    // strings.
    EXPECT_FALSE(numbered(34).empty()) << "the shipped language file carries the text";
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);

    dialogs.answer(mrYes); // "Übergehen"
    EXPECT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Applied);
}

// One refusal of the checks: how the panel or the data differ from the accepted issue, the answers given, and the
// text of the last box.
class HandoverRefusalTest;

struct ApplyRefusalCase {
    const char* name;
    // Gets the fixture as well as the order and panel, because some cases first need a change in
    // the database, such as a deleted person or a key already issued.
    std::function<void(HandoverRefusalTest&, TTransferOrder&, THandoverInputs&)> arrange;
    std::vector<int> answers;
    // A function and not a string: the case list is built before SetUp loads the language file, so
    // the text can only be fetched while the test runs.
    std::function<std::string()> text;
};

// The lambdas of the case list are no members of the fixture, so the protected ids and the
// database are opened to them through public methods.
class HandoverRefusalTest : public HandoverApplyTest, public ::testing::WithParamInterface<ApplyRefusalCase>
{
public:
    std::int32_t person() const { return P; }
    std::int32_t key3() const { return K3; }
    std::int32_t cabinet() const { return C; }
    TMiniDB& database() { return db; }
    bool issueDirect(std::int32_t key, std::int32_t to, const std::string& marking = {})
    {
        // Goes straight to the engine, past the checks of the page, to prepare a holding that the
        // page then meets.
        auto direct = order(tmIssue, key, {kEndpointStock, 0}, {kEndpointPerson, to});
        direct->Marking = marking;
        return ExecuteTransferOrder(direct.get());
    }
};

TEST_P(HandoverRefusalTest, NothingIsWrittenAndTheOrderStaysPending)
{
    const ApplyRefusalCase& c = GetParam();
    auto o = pending(tmIssue);
    THandoverInputs in = issueInputs();
    c.arrange(*this, *o, in);
    // Taken after arrange, which may itself write to the file. The kind is read at the same point
    // because one case turns the issue into a return.
    const std::string before = snapshot();
    const auto kind = o->Kind;
    for (int answer : c.answers)
        dialogs.answer(answer);
    EXPECT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Refused);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(o->Kind, kind);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_FALSE(c.text().empty());
    EXPECT_EQ(dialogs.last().text, c.text());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, HandoverRefusalTest,
    ::testing::Values(
        ApplyRefusalCase{
            "NoNewOwner", [](auto&, auto&, THandoverInputs& in) { in.Dest.Id = 0; }, {}, [] { return numbered(5); }},
        ApplyRefusalCase{"PersonDeleted",
                         [](HandoverRefusalTest& t, auto&, auto&) {
                             // The panel keeps naming the person, so the apply meets an id whose
                             // record is gone.
                             ASSERT_TRUE(t.database().deleteRecord(t.person()));
                             t.database().flushCacheAndSaveDB();
                         },
                         {},
                         [] { return numbered(49); }},
        ApplyRefusalCase{"DateInvalid",
                         [](auto&, auto&, THandoverInputs& in) {
                             in.DateText = "10.02.2025 25:00";
                             in.DateInvalid = true;
                         },
                         {},
                         [] { return numbered(230); }},
        ApplyRefusalCase{"DeadlineDayNotInMonth",
                         [](auto&, auto&, THandoverInputs& in) { in.DeadlineText = "30.02.2025"; },
                         {},
                         [] { return numbered(230); }},
        ApplyRefusalCase{"DeadlineBeforeDateCancelled",
                         [](auto&, auto&, THandoverInputs& in) { in.DeadlineText = "09.02.2025"; },
                         {mrCancel},
                         [] { return numbered(7); }},
        ApplyRefusalCase{"MarkingAlreadyOutCancelled",
                         [](HandoverRefusalTest& t, auto&, THandoverInputs& in) {
                             ASSERT_TRUE(t.issueDirect(static_cast<std::int32_t>(in.Keys[0]), t.person(), "A7"));
                             // The blanks around the marking have to be ignored, otherwise it
                             // would not be found equal to the A7 already handed out.
                             in.MarkingText = " A7 ";
                         },
                         {mrCancel},
                         [] { return numbered(246) + "\r" + numbered(245); }},
        ApplyRefusalCase{"ReturnToCabinetNotAssigned",
                         [](HandoverRefusalTest& t, TTransferOrder& o, THandoverInputs& in) {
                             ASSERT_TRUE(t.issueDirect(static_cast<std::int32_t>(in.Keys[0]), t.person()));
                             o.Kind = tmReturn;
                             o.Sign = SignOfTransferKind(tmReturn);
                             in.Source = {kEndpointPerson, t.person()};
                             in.Dest = {kEndpointCabinet, t.cabinet()};
                             // Two reasons to refuse at once: the expected text is the one about
                             // the right, so a changed order of the checks is noticed here.
                             in.DateInvalid = true; // the right is tested first
                             gUserAuth->SetAllLevels(UaAssignedCabinet);
                         },
                         {},
                         [] { return numbered(240); }}),
    [](const ::testing::TestParamInfo<ApplyRefusalCase>& info) { return info.param.name; });

// A handover on the page after 2 of K were issued to P on 10.02.2025: whether it asks first, how it is dated. Yes goes
// on, Cancel writes nothing and keeps the order pending. A damage ends no holding: it takes a piece from stock.
struct HoldingDateCase {
    const char* name;
    std::int32_t kind;
    // The fixed layout matters, because the test cuts day, month and year out by position.
    const char* date; // dd.mm.yyyy
    bool asks;
};

class HandoverHoldingDateTest : public HandoverApplyTest, public ::testing::WithParamInterface<HoldingDateCase>
{
protected:
    void SetUp() override
    {
        HandoverApplyTest::SetUp();
        // The question shows the holding's date, so the format is fixed to keep the expected text
        // independent of the machine. An optional lets the scope start after the base SetUp and
        // end before the base TearDown.
        m_dates.emplace("DD.MM.YYYY");
    }
    void TearDown() override
    {
        m_dates.reset();
        HandoverApplyTest::TearDown();
    }
    // The order as the page starts it (from the holding's menu for a return, loss or find), and its panel.
    std::unique_ptr<TTransferOrder> started(std::int32_t kind, THandoverInputs& in)
    {
        std::string guid = issueTwoToP();
        in.Keys = {K};
        in.QuantityText = "2";
        in.DateText = GetParam().date;
        auto o = pending(kind);
        // Damaged pieces come out of the cabinet, so no earlier holding is attached to the order
        // and there is no date to compare with.
        if (kind == tmDamaged) {
            in.Source = {kEndpointCabinet, C};
            in.Dest = {kEndpointRetired, 0};
            in.QuantityText = "1";
            return o;
        }
        if (kind == tmFound) {
            // A find needs something lost first. The loss is dated 10.02.2025 like the issue, and
            // the holding it creates takes the place of the issued one in the rest of the method.
            auto lost = ending(tmLost, K, guid, {kEndpointPerson, P}, {kEndpointLost, P}, 2);
            lost->Date = packDate(2025, 2, 10);
            EXPECT_TRUE(ExecuteTransferOrder(lost.get()));
            guid = lost->NewHoldingGuid;
        }
        const auto holdings = LoadHoldersOf(K, 0, true);
        const TOwnerInfo* h = holdings->findByGuid(guid);
        EXPECT_NE(h, nullptr);
        // ASSERT macros need a function returning void, so the method checks again and leaves by
        // itself before using the pointer.
        if (!h)
            return o;
        // Copied from the stored holding in the way an order started from the holding's menu
        // carries it.
        o->PrevDateText = h->date;
        o->PrevDocNo = h->documentNumber;
        o->PrevHoldingGuid = guid;
        in.Source = kind == tmFound ? TTransferEndpoint{kEndpointLost, P} : TTransferEndpoint{kEndpointPerson, P};
        in.Dest = kind == tmLost ? TTransferEndpoint{kEndpointLost, P} : TTransferEndpoint{kEndpointCabinet, C};
        if (kind == tmReturn)
            o->Cabinet = h->cabinetId;
        return o;
    }
    // The boxes shown, without the one-time notice about backdated handovers.
    std::vector<std::string> questions() const
    {
        std::vector<std::string> texts;
        // The backdating notice comes only once per run and is no question, so counting it would
        // make the result depend on the call in which it appears.
        for (const std::string& text : askedTexts())
            if (text != numbered(33))
                texts.push_back(text);
        return texts;
    }

private:
    std::optional<testsupport::DateFormatScope> m_dates;
};

TEST_P(HandoverHoldingDateTest, AHandoverDatedBeforeTheHoldingItEndsAsksFirst)
{
    const HoldingDateCase& c = GetParam();
    THandoverInputs in;
    auto o = started(c.kind, in);
    const std::string question = numbered(278);
    const std::size_t statementEnd = question.find('\r');
    ASSERT_NE(statementEnd, std::string::npos) << "the shipped language file carries the question";
    // The line with key and date is put in at the first line break, between the statement and the
    // question that follows it.
    const std::string expected = question.substr(0, statementEnd) + "\rK: 10.02.2025" + question.substr(statementEnd);

    if (c.asks) {
        const std::string before = snapshot();
        dialogs.answer(mrCancel);
        EXPECT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Refused);
        ASSERT_EQ(questions(), std::vector<std::string>{expected});
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
        EXPECT_EQ(dialogs.last().buttons.size(), 2u) << "Yes and Cancel";
        EXPECT_EQ(snapshot(), before) << "no handover written, the holding unchanged";
        EXPECT_EQ(o->Kind, c.kind) << "the order stays pending";
        // The cancelled order is still pending, so the same object is applied once more, this time
        // with a Yes.
        dialogs.answer(mrYes);
    }
    EXPECT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Applied);
    // The boxes of both calls are collected, so a case that asks shows the question twice: once
    // cancelled, once accepted.
    EXPECT_EQ(questions(), (c.asks ? std::vector<std::string>{expected, expected} : std::vector<std::string>{}));
    const std::string typed = c.date;
    // The history is kept by the year of the handover, so the loss dated 01.01.2020 is looked up
    // in 2020 and not in 2025.
    const auto items = lastHistoryItems(std::stoi(typed.substr(6, 4)));
    EXPECT_EQ(items.at("a"), "Trans" + std::to_string(c.kind));
    // The typed day is turned round: "09.02.2025" gives "2025", "02" and "09" and so "2025-02-09".
    EXPECT_EQ(items.at("d"), typed.substr(6, 4) + "-" + typed.substr(3, 2) + "-" + typed.substr(0, 2));
}

// The day before, the same day and the day after mark the limit: only an earlier day asks. A find
// is measured against the loss it ends.
INSTANTIATE_TEST_SUITE_P(Dates, HandoverHoldingDateTest,
                         ::testing::Values(HoldingDateCase{"ReturnBeforeIssue", tmReturn, "09.02.2025", true},
                                           HoldingDateCase{"ReturnOnIssueDay", tmReturn, "10.02.2025", false},
                                           HoldingDateCase{"ReturnAfterIssue", tmReturn, "11.02.2025", false},
                                           HoldingDateCase{"LossBeforeIssue", tmLost, "01.01.2020", true},
                                           HoldingDateCase{"LossOnIssueDay", tmLost, "10.02.2025", false},
                                           HoldingDateCase{"LossAfterIssue", tmLost, "20.02.2025", false},
                                           HoldingDateCase{"FindBeforeLoss", tmFound, "09.02.2025", true},
                                           HoldingDateCase{"FindOnLossDay", tmFound, "10.02.2025", false},
                                           HoldingDateCase{"DamageBeforeIssue", tmDamaged, "09.02.2025", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandoverApplyTest, DoubleLocksAreRefusedBeforeAnythingIsWritten)
{
    // K3 and K form a double-lock pair in the scenario, so once P holds K3 the issue of K to P has
    // to be refused.
    auto k3 = order(tmIssue, K3, {kEndpointStock, 0}, {kEndpointPerson, P});
    ASSERT_TRUE(ExecuteTransferOrder(k3.get()));
    auto o = pending(tmIssue);
    // Taken after the issue of K3, which has already written to the file.
    const std::string before = snapshot();
    EXPECT_EQ(ApplyHandover(*o, issueInputs()), THandoverApplyResult::Refused);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(o->Kind, tmIssue);
}

TEST_F(HandoverApplyTest, ReturnsGrowTheMemorisedReturns)
{
    // The memorised returns belong to the session and not to one order, so the second round finds
    // the first one still there and the count equals the round.
    for (int round = 1; round <= 2; ++round) {
        const std::string guid = issueTwoToP();
        auto o = pending(tmReturn);
        // Names the holding the return ends. Each round creates a new one, so the GUID is taken
        // fresh each time.
        o->PrevHoldingGuid = guid;
        o->Cabinet = C;
        THandoverInputs in;
        in.Keys = {K};
        in.Source = {kEndpointPerson, P};
        in.Dest = {kEndpointCabinet, C};
        in.DateText = "20.02.2025";
        in.QuantityText = "2";
        ASSERT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Applied);
        EXPECT_EQ(handoverSession().memorisedReturns().count(), round);
    }
    // Each round lowers the stock from 3 to 1 and brings it back to 3.
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3");
}

TEST_F(HandoverApplyTest, WithReceiptAndOverviewOnlyTheReceiptGetsTheList)
{
    FakePrinting printing;
    installService<IReceiptPrinting>(&printing);
    auto o = pending(tmIssue);
    THandoverInputs in = issueInputs();
    in.MarkingText = "A7";
    in.ReceiptChecked = true;
    in.OverviewChecked = true;
    in.SignatureChecked = true;
    ASSERT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Applied);
    ASSERT_TRUE(printing.receipt);
    EXPECT_EQ(printing.receipt->item, K);
    EXPECT_EQ(printing.receipt->holderId, P);
    EXPECT_EQ(printing.receipt->quantity, "2");
    EXPECT_EQ(printing.receipt->date, "2025-02-10");
    EXPECT_EQ(printing.receipt->deadline, "2025-03-01");
    EXPECT_EQ(printing.receipt->remark, "Umzug");
    EXPECT_EQ(printing.receipt->copyId, "A7");
    EXPECT_EQ(printing.receipt->cabinetId, C);
    // The list of done transfers has one owner. With both boxes ticked it goes to the receipt, and
    // the overview gets a null list and is told to show all held items instead.
    ASSERT_TRUE(printing.receiptList);
    EXPECT_EQ(printing.receiptList->count(), 1);
    EXPECT_EQ(printing.overviews, 1);
    EXPECT_EQ(printing.overviewHolder, P);
    EXPECT_FALSE(printing.overviewList);
    EXPECT_TRUE(printing.overviewAllHeld) << "without the list the protocol lists every held key";
    // The ticked boxes are remembered together: the receipt alone stored 1 in the first test,
    // receipt, overview and signature store 7.
    EXPECT_EQ(reopened()->getIniValue(U, "ReceiptType"), "7");
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(HandoverApplyTest, TheBackdatingNoticeComesOncePerRun)
{
    for (const char* date : {"10.02.2025", "05.02.2025", "01.02.2025"}) {
        auto o = pending(tmIssue);
        THandoverInputs in = issueInputs();
        in.DateText = date;
        in.DeadlineText.clear();
        // Three single pieces bring the stock from 3 to 0 and not below, so no stock question
        // comes up that would need an answer.
        in.QuantityText = "1";
        ASSERT_EQ(ApplyHandover(*o, in), THandoverApplyResult::Applied);
    }
    int warnings = 0;
    // The comparison gives true or false, which adds 1 or 0. Other boxes do not disturb the count,
    // as both kind and text must match.
    for (const auto& r : dialogs.requests())
        warnings += r.kind == TMsgDlgType::Warning && r.text == numbered(33);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(handoverSession().BackdateNoticeFlag, 2);
}

} // namespace
