// Starting a handover on the panel and the rules of its inputs, without widgets: per kind the rights area, the
// endpoints, which inputs may be edited and which documents are offered; the refusals of a start; the double locks
// of the receiver; and what the date, deadline and quantity inputs accept.
#include "StationTestSupport.h"
#include "TransferPanelTestSupport.h"
#include "shell/ShellWait.h"
#include "store/SaveSteps.h"
#include "support/LoggedWaitPanel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace handovertest;

class TransferPanelTest : public TransferPanelFixture
{
protected:
    bool start(int kind, std::int64_t holder, std::int64_t counterpart, std::vector<std::int64_t> keys,
               std::int32_t quantity = 0)
    {
        return panel.StartTransfer(kind, holder, counterpart, {}, {}, {}, quantity, &keys, {}, {});
    }
    // All three of K to P, with a deadline before the date: the apply asks about that first, a moment in which
    // another workstation can act.
    bool startIssueOfAllThreeAskingFirst()
    {
        if (!start(tmIssue, P, C, {K}))
            return false;
        panel.TransferAdjustQuantityEdChange("3");
        panel.TransferLimitEdChange("19.02.2025");
        return true;
    }
    TTransferPanel panel;
};

struct PanelKindCase {
    int kind;
    TUserAuthIndex area;
    TTransferEndpoint source; // ids: 1 stands for the holder, 2 for the cabinet
    TTransferEndpoint dest;
    int sign;
    bool markingEditable;
    bool deadlineEditable;
    bool receipt;
    bool overview;
};

class TransferKindTest : public TransferPanelTest, public ::testing::WithParamInterface<PanelKindCase>
{
protected:
    std::int64_t idOf(std::int64_t placeholder) const { return placeholder == 1 ? P : placeholder == 2 ? C : 0; }
};

TEST_P(TransferKindTest, StartFillsThePanelOfTheKind)
{
    const PanelKindCase& c = GetParam();
    EXPECT_TRUE(start(c.kind, P, C, {K}));
    ASSERT_EQ(panel.Order->Kind, c.kind);
    EXPECT_EQ(panel.Order->Source, (TTransferEndpoint{c.source.Status, idOf(c.source.Id)}));
    EXPECT_EQ(panel.Order->Dest, (TTransferEndpoint{c.dest.Status, idOf(c.dest.Id)}));
    EXPECT_EQ(panel.Order->Sign, c.sign);
    EXPECT_EQ(panel.TransferQuantitySignLabel, c.sign > 0 ? "+" : "-");
    EXPECT_EQ(panel.Order->Clerk, U);
    EXPECT_EQ(panel.MarkedKind, c.kind);
    EXPECT_EQ(panel.TransferDateEd.Text, "jetzt");
    EXPECT_EQ(panel.TransferOldQuantityEd.Text, "3");
    EXPECT_EQ(panel.TransferAdjustQuantityEd.Text, "1");
    EXPECT_EQ(!panel.TransferKeyEmbossCombo.ReadOnly, c.markingEditable);
    EXPECT_EQ(!panel.TransferOldOwnerEd.ReadOnly, c.markingEditable);
    EXPECT_FALSE(panel.TransferNewOwnerEd.ReadOnly);
    EXPECT_EQ(panel.TransferLimitEd.Enabled, c.deadlineEditable);
    EXPECT_EQ(panel.TransferLimitEd.Look, c.deadlineEditable ? TInputLook::Editable : TInputLook::Greyed);
    EXPECT_EQ(panel.PrintCheck.Enabled, c.receipt);
    EXPECT_EQ(panel.PrintCheck.Checked, c.receipt) << "the last receipt choice starts on";
    EXPECT_EQ(panel.BestandCheck.Enabled, c.overview);
    EXPECT_FALSE(panel.BestandCheck.Checked);
    EXPECT_TRUE(panel.ApplyEnabled);
    EXPECT_EQ(panel.HelpPage, TransferHelpPage(c.kind));
    EXPECT_EQ(shownPages.back(), pgTransfer);
    EXPECT_TRUE(dialogs.requests().empty());

    // The kind's rights area refuses alone.
    panel.Order->Kind = tmNone;
    gUserAuth->SetAllLevels(UaYesAll);
    gUserAuth->Levels[c.area] = UaNo;
    EXPECT_FALSE(start(c.kind, P, C, {K}));
    EXPECT_EQ(panel.Order->Kind, tmNone);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TransferKindTest,
    ::testing::Values(PanelKindCase{tmOrder, UserCanKeyOrder, {1, 0}, {2, 2}, 1, false, false, false, false},
                      PanelKindCase{tmIssue, UserCanKeyIssue, {2, 2}, {4, 1}, -1, true, true, true, true},
                      PanelKindCase{tmReturn, UserCanKeyReturn, {4, 1}, {2, 2}, 1, false, false, true, true},
                      PanelKindCase{tmDamaged, UserCanKeyOrder, {2, 2}, {6, 0}, -1, true, false, true, false},
                      PanelKindCase{tmLost, UserCanKeyLost, {4, 1}, {5, 1}, -1, false, true, true, true},
                      PanelKindCase{tmFound, UserCanKeyLost, {5, 1}, {2, 2}, 1, false, false, false, false}),
    [](const ::testing::TestParamInfo<PanelKindCase>& info) { return std::to_string(info.param.kind); });

TEST_F(TransferPanelTest, OwnerCombosOfferCabinetsStatusWordAndPersons)
{
    // K lies in cabinet C alone: an issue without a cabinet given preselects it.
    ASSERT_TRUE(start(tmIssue, 0, 0, {K}));
    ASSERT_EQ(panel.TransferOldOwnerEd.Entries.size(), 2u);
    EXPECT_EQ(panel.TransferOldOwnerEd.selectedId(), C);
    // A person destination lists every person and is light red while none is chosen.
    std::vector<std::int64_t> offered;
    for (const auto& e : panel.TransferNewOwnerEd.Entries)
        offered.push_back(e.Id);
    EXPECT_EQ(offered, (std::vector<std::int64_t>{0, P, P2}));
    EXPECT_EQ(panel.TransferNewOwnerEd.selectedId(), 0);
    EXPECT_EQ(panel.TransferNewOwnerEd.Look, TInputLook::Invalid);
    EXPECT_TRUE(panel.GoNewOwnerEnabled);
    panel.TransferNewOwnerEdSelect(2);
    EXPECT_EQ(panel.TransferNewOwnerEd.selectedId(), P2);
    EXPECT_EQ(panel.TransferNewOwnerEd.Look, TInputLook::Editable);
    panel.ResetPanel();
    panel.Order->Kind = tmNone;

    // K2 lies in no cabinet: one entry, the status word.
    ASSERT_TRUE(start(tmIssue, P, 0, {K2}));
    ASSERT_EQ(panel.TransferOldOwnerEd.Entries.size(), 1u);
    EXPECT_EQ(panel.TransferOldOwnerEd.Entries[0], (TPanelChoice{CoreText(60), 0}));
    EXPECT_EQ(panel.TransferNewOwnerEd.selectedId(), P);
    EXPECT_EQ(panel.TransferNewOwnerEd.Look, TInputLook::Editable);
}

// The new holder's list reads as every list of names: "Öztürk" among the O's, not after "Weiß".
TEST_F(TransferPanelTest, TheNewHolderListSortsNamesAsTheUserReadsThem)
{
    for (const char* name : {"Weiß", "Öztürk", "Zander", "Abel"})
        named(5, name);
    ASSERT_TRUE(start(tmIssue, 0, 0, {K}));
    std::vector<std::string> offered;
    for (const auto& e : panel.TransferNewOwnerEd.Entries)
        offered.push_back(e.Text);
    EXPECT_EQ(offered, (std::vector<std::string>{"-", "Abel", "Öztürk", "P", "P2", "Weiß", "Zander"}));
}

TEST_F(TransferPanelTest, TheHolderDefaultsToThePersonShownOnTheKeyHoldersPage)
{
    personsPage.current = P2;
    viewState().setCurrentKeyId(K);
    ASSERT_TRUE(panel.StartTransfer(tmIssue, 0, 0, {}, {}, {}, 0, nullptr, {}, {}));
    EXPECT_EQ(panel.Keys, (std::vector<std::int64_t>{K}));
    EXPECT_EQ(panel.Order->Dest, (TTransferEndpoint{kEndpointPerson, P2}));
}

TEST_F(TransferPanelTest, ASecondStartIsRefusedAndKeepsThePendingOrder)
{
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    TTransferOrder* pending = panel.Order.get();
    EXPECT_FALSE(start(tmReturn, P2, 0, {K2}));
    EXPECT_EQ(panel.Order.get(), pending);
    EXPECT_EQ(panel.Order->Kind, tmIssue);
    EXPECT_EQ(panel.Keys, (std::vector<std::int64_t>{K}));
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(boxTexts()[0], FrameTransferText1(1, "Ausgabe"));
    EXPECT_NE(boxTexts()[0].find("(Ausgabe)"), std::string::npos);
}

TEST_F(TransferPanelTest, NoKeyOrAKeysPageInEditModeRefusesTheStart)
{
    dialogs.answer(mrYes);
    EXPECT_FALSE(panel.StartTransfer(tmIssue, P, 0, {}, {}, {}, 0, nullptr, {}, {}));
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(boxTexts()[0], FrameTransferText(2));
    EXPECT_EQ(shownPages.back(), pgKeys) << "Yes leads to the keys page";

    viewState().setKeyEditMode(kKeyEditing);
    EXPECT_FALSE(start(tmIssue, P, C, {K}));
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_EQ(panel.Order->Kind, tmNone);
    EXPECT_FALSE(panel.GroupEnabled);
}

TEST_F(TransferPanelTest, SeveralKeysFixTheQuantityAndOfferOnlyTheOverview)
{
    ASSERT_TRUE(start(tmIssue, P, 0, {K, K2}, 5));
    EXPECT_EQ(panel.Order->Quantity, 1);
    EXPECT_EQ(panel.TransferAdjustQuantityEd.Text, "1");
    EXPECT_FALSE(panel.TransferAdjustQuantityEd.Enabled);
    EXPECT_FALSE(panel.QuantityUpDownEnabled);
    EXPECT_TRUE(panel.TransferOldQuantityEd.Text.empty());
    EXPECT_EQ(panel.TransferKeyNameEd.Text.rfind("2 ", 0), 0u);
    EXPECT_FALSE(panel.PrintCheck.Enabled);
    EXPECT_TRUE(panel.BestandCheck.Checked) << "the last choice was a receipt";
    panel.TransferAdjustQuantityEdChange("4");
    EXPECT_EQ(panel.Order->Quantity, 1);
}

TEST_F(TransferPanelTest, TheSignaturePadStartsCheckedInsteadOfTheReceipt)
{
    SigPadEnabled = true;
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    EXPECT_TRUE(panel.getSignatureCheck.Visible);
    EXPECT_TRUE(panel.getSignatureCheck.Checked);
    EXPECT_TRUE(panel.PrintCheck.Enabled);
    EXPECT_FALSE(panel.PrintCheck.Checked);
    EXPECT_EQ(ReceiptTypeOf(panel.inputs()), 4);
}

// The receiver would hold both keys of double lock D: the panel never fills, the lock's message is shown, the
// start still answers true, and nothing is written.
class DoubleLockStartTest : public TransferPanelTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(DoubleLockStartTest, TheReceiverIsRefusedAtStart)
{
    std::int64_t receiver = P;
    switch (GetParam()) {
    case 0: // P holds K3
        ASSERT_TRUE(issueDirect(K3, {kEndpointPerson, P}));
        break;
    case 1: // P holds key ring R, which holds K3
        ASSERT_TRUE(issueDirect(K3, {kEndpointKeyRing, R}));
        ASSERT_TRUE(issueDirect(R, {kEndpointPerson, P}));
        break;
    default: // K goes to key ring R, which holds K3
        ASSERT_TRUE(issueDirect(K3, {kEndpointKeyRing, R}));
        receiver = R;
        break;
    }
    const std::string before = snapshot();
    EXPECT_TRUE(start(tmIssue, receiver, C, {K}));
    EXPECT_EQ(panel.Order->Kind, tmNone);
    EXPECT_FALSE(panel.GroupEnabled);
    EXPECT_FALSE(panel.ApplyEnabled);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_NE(dialogs.last().text.find("K3"), std::string::npos) << dialogs.last().text;
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Holdings, DoubleLockStartTest, ::testing::Values(0, 1, 2));

struct DateCase {
    const char* text;
    bool valid;
};

class DateInputTest : public TransferPanelTest, public ::testing::WithParamInterface<DateCase>
{
};

TEST_P(DateInputTest, TheDateFieldAcceptsNowDatesWithTimesAndNothing)
{
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    panel.TransferDateEdChange(GetParam().text);
    EXPECT_EQ(panel.TransferDateEd.Look, GetParam().valid ? TInputLook::Editable : TInputLook::Invalid);
    EXPECT_EQ(panel.inputs().DateInvalid, !GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Texts, DateInputTest,
                         ::testing::Values(DateCase{"jetzt", true}, DateCase{"JeTzT", true},
                                           DateCase{"10.02.2025 9:05", true}, DateCase{"", true},
                                           DateCase{"10.02.2025", true}, DateCase{"10.02.2025 25:00", false},
                                           DateCase{"30.02.2025", false}, DateCase{"morgen", false}));

TEST_F(TransferPanelTest, ADeadlineWithATimeKeepsOnlyTheDateAfterLeavingTheField)
{
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    panel.TransferLimitEdChange("1.3.2025 10:00");
    panel.TransferLimitEdExit();
    EXPECT_EQ(panel.TransferLimitEd.Text, gPackedDateToText(packDate(2025, 3, 1)));
    EXPECT_EQ(panel.TransferLimitEd.Look, TInputLook::Editable);
    panel.TransferLimitEdChange("32.3.2025");
    EXPECT_EQ(panel.TransferLimitEd.Look, TInputLook::Invalid);
    panel.TransferLimitEdChange("");
    EXPECT_EQ(panel.TransferLimitEd.Look, TInputLook::Editable);
    panel.TransferLimitUpDownClick(true);
    EXPECT_EQ(panel.TransferLimitEd.Text, gPackedDateToText(packDate(2025, 2, 21))) << "from today, one day on";
    panel.TransferDateEdChange("10.02.2025 10:15");
    panel.TransferDateUpDownClick(false);
    EXPECT_EQ(panel.TransferDateEd.Text, gPackedDateToText(packDate(2025, 2, 9))) << "the time is dropped";
}

struct QuantityCase {
    const char* typed;
    const char* shown;
};

class QuantityInputTest : public TransferPanelTest, public ::testing::WithParamInterface<QuantityCase>
{
};

// The field refuses such texts at the keystroke; one that comes another way is brought within. An empty field
// stands for 1 while the clerk types and shows it once left.
TEST_P(QuantityInputTest, TheQuantityStaysBetweenOneAndTheMaximum)
{
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    panel.TransferAdjustQuantityEdChange(GetParam().typed);
    panel.TransferAdjustQuantityEdExit();
    EXPECT_EQ(panel.TransferAdjustQuantityEd.Text, GetParam().shown);
    EXPECT_EQ(panel.inputs().QuantityText, GetParam().shown);
}

TEST_F(TransferPanelTest, AnEmptyQuantityStaysEmptyWhileTypedAndBooksOne)
{
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    panel.TransferAdjustQuantityEdChange("");
    EXPECT_EQ(panel.TransferAdjustQuantityEd.Text, "") << "the clerk clears the field to type another figure";
    EXPECT_EQ(panel.inputs().QuantityText, "1");
    EXPECT_EQ(panel.TransferNewQuantityEd.Text, "2") << "the new stock is that of one piece";
}

INSTANTIATE_TEST_SUITE_P(Texts, QuantityInputTest,
                         ::testing::Values(QuantityCase{"0", "1"}, QuantityCase{"", "1"}, QuantityCase{"x", "1"},
                                           QuantityCase{"1500", "999"}, QuantityCase{"2", "2"},
                                           QuantityCase{"999", "999"}));

TEST_F(TransferPanelTest, TheNewStockTurnsLightRedBelowZeroOnlyWithAStockEndpoint)
{
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    panel.TransferAdjustQuantityEdChange("3");
    EXPECT_EQ(panel.TransferNewQuantityEd.Text, "0");
    EXPECT_EQ(panel.TransferNewQuantityEd.Look, TInputLook::ReadOnly);
    panel.TransferAdjustQuantityEdChange("4");
    EXPECT_EQ(panel.TransferNewQuantityEd.Text, "-1");
    EXPECT_EQ(panel.TransferNewQuantityEd.Look, TInputLook::Invalid);
    EXPECT_TRUE(panel.inputs().NewStockNegative);
    panel.ResetPanel();
    panel.Order->Kind = tmNone;

    ASSERT_TRUE(start(tmLost, P, 0, {K}));
    panel.TransferAdjustQuantityEdChange("4");
    EXPECT_EQ(panel.TransferNewQuantityEd.Text, "3") << "a loss leaves the stock";
    EXPECT_NE(panel.TransferNewQuantityEd.Look, TInputLook::Invalid);
}

TEST_F(TransferPanelTest, AHoldingsQuantityIsTheMaximum)
{
    ASSERT_TRUE(start(tmReturn, P, C, {K}, 2));
    EXPECT_EQ(panel.TransferAdjustQuantityEd.Text, "2");
    panel.TransferQuantityUpDownClick(true);
    EXPECT_EQ(panel.TransferAdjustQuantityEd.Text, "2");
    panel.TransferQuantityUpDownClick(false);
    EXPECT_EQ(panel.TransferAdjustQuantityEd.Text, "1");
    panel.TransferQuantityUpDownClick(false);
    EXPECT_EQ(panel.TransferAdjustQuantityEd.Text, "1");
}

TEST_F(TransferPanelTest, CancelAsksAndOnYesLeavesNothingPending)
{
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    dialogs.answer(mrNo);
    panel.TransferCancelBtnClick();
    EXPECT_EQ(panel.Order->Kind, tmIssue);
    dialogs.answer(mrYes);
    panel.TransferCancelBtnClick();
    EXPECT_EQ(panel.Order->Kind, tmNone);
    EXPECT_FALSE(panel.GroupEnabled);
    EXPECT_EQ(panel.TransferDateEd.Look, TInputLook::Cleared);
    EXPECT_EQ(boxTexts()[0], FrameTransferText(11));
}

// A loss started from a key ring's holding on the keys page: the ring loses it as a ring.
TEST_F(TransferPanelTest, ARingsHoldingIsLostByTheRing)
{
    auto issue = order(tmIssue, K, {kEndpointStock, C}, {kEndpointKeyRing, R}, 2);
    ASSERT_TRUE(ExecuteTransferOrder(issue.get()));
    auto holdings = LoadHoldersOf(K, R, false);
    ASSERT_EQ(holdings->count(), 1);
    const TOwnerInfo* h = holdings->at(0);
    std::vector<std::int64_t> keys{K};
    ASSERT_TRUE(panel.StartTransfer(tmLost, R, 0, h->date, h->documentNumber, h->copyId, 2, &keys, {}, h->guid));
    EXPECT_EQ(panel.Order->Source, (TTransferEndpoint{kEndpointKeyRing, R}));
    EXPECT_EQ(panel.Order->Dest, (TTransferEndpoint{kEndpointLost, R}));
    panel.TransferAdjustQuantityEdChange("1");
    EXPECT_EQ(panel.TransferApplyBtnClick(), THandoverApplyResult::Applied);
    auto file = reopened();
    EXPECT_TRUE(file->isLinked(K, 14, R));
    EXPECT_FALSE(file->isLinked(K, 5, R));
    EXPECT_EQ(LoadHoldersOf(K, R, true)->count(), 2);
}

// Another workstation's handovers show on the panel before the clerk acts on them: opening the form reads the file
// anew, and an apply on figures that another workstation outdated meanwhile shows the new ones, says so and writes
// nothing; the clerk looks again and applies again.
TEST_F(TransferPanelTest, AnotherWorkstationsChangesShowBeforeTheClerkActsOnThem)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    const std::string issueByBert = "issue " + std::to_string(K) + " " + std::to_string(P2);
    ASSERT_EQ(bert.send(issueByBert), "issue 1");
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    EXPECT_EQ(panel.TransferOldQuantityEd.Text, "2") << "the form opened on the file as it is now";

    ASSERT_EQ(bert.send(issueByBert), "issue 1");
    const std::string before = snapshot();
    EXPECT_EQ(panel.TransferApplyBtnClick(), THandoverApplyResult::Refused);
    EXPECT_EQ(snapshot(), before) << "nothing written";
    EXPECT_EQ(panel.Order->Kind, tmIssue) << "the order stays pending";
    EXPECT_EQ(panel.TransferOldQuantityEd.Text, "1");
    EXPECT_EQ(panel.TransferNewQuantityEd.Text, "0");
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(boxTexts()[0], numberedText(371));
    EXPECT_NE(boxTexts()[0].find("anderen Arbeitsplatz"), std::string::npos);

    EXPECT_EQ(panel.TransferApplyBtnClick(), THandoverApplyResult::Applied);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "0");
    EXPECT_EQ(bert.send("quit"), "bye");
}

// A key issued to everyone takes seconds to carry out and save: "Bitte warten" stands over the apply, its bar moving
// with the keys and then following the save ("Wird gespeichert ...") to its end, and goes when the apply is done.
TEST_F(TransferPanelTest, AnApplyShowsABarThatFollowsTheKeysAndTheSave)
{
    TMainWaitPanelsLogged panels;
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    EXPECT_EQ(panel.TransferApplyBtnClick(), THandoverApplyResult::Applied);
    const TWaitPanelLog& log = panels.log;
    ASSERT_FALSE(log.texts.empty());
    EXPECT_EQ(log.texts.front(), ShellCoreText(45));
    EXPECT_EQ(log.texts.back(), SavingText());
    ASSERT_FALSE(log.positions.empty());
    EXPECT_TRUE(std::is_sorted(log.positions.begin(), log.positions.end()));
    EXPECT_EQ(log.positions.back(), 100);
    EXPECT_EQ(WaitPanel, nullptr);
}

// The panel showed "3 - 3 = 0", but while the clerk answered another question another workstation took two pieces:
// before the question about the stock below zero the panel shows the count read under the write access, and the
// question names it and says that another workstation changed it.
TEST_F(TransferPanelTest, TheStockQuestionShowsTheCountAnotherWorkstationLeft)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_TRUE(startIssueOfAllThreeAskingFirst());
    class Host : public IDialogHost
    {
    public:
        std::function<void(const TDialogRequest&)> onBox;
        TDialogAnswer execute(const TDialogRequest& request) override
        {
            onBox(request);
            return {mrYes, {}, false};
        }
    } host;
    std::vector<std::string> texts, shownStocks;
    host.onBox = [&](const TDialogRequest& request) {
        texts.push_back(request.text);
        shownStocks.push_back(panel.TransferOldQuantityEd.Text + " " + panel.TransferNewQuantityEd.Text);
        if (texts.size() == 1) {
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)), "issue 1");
            }
        }
    };
    const TScopedDialogHost answering(&host);
    EXPECT_EQ(panel.TransferApplyBtnClick(), THandoverApplyResult::Applied);

    std::string question = CoreText(111);
    lngReplacePlaceholder(question, "#13#", "\r");
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], lngNumberedText1(370, "1") + "\r" + question);
    EXPECT_EQ(shownStocks[1], "1 -2") << "the panel shows the count the question is about";
    EXPECT_EQ(reopened()->getField(K, "cnt"), "-2") << "taken knowingly";
    EXPECT_EQ(bert.send("quit"), "bye");
}

// What another workstation saves while the form is open stops the apply only when the form shows it: an issue of K
// to P (or the return of P's two pieces of K) against a change elsewhere. A refusal shows the figure anew, says so
// and writes nothing, and the apply after it goes through.
enum class Meanwhile { OtherKeysRemark, ShownKeysRemark, StockTaken, HoldingPartlyLost, ReceiverRenamed };

struct MeanwhileCase {
    const char* name;
    Meanwhile change;
    bool refused;
    // What the form shows when the apply goes through: the stock, the quantity and the receiver (issue only).
    int stock;
    int quantity;
    const char* receiver;
};

class MeanwhileTest : public TransferPanelTest, public ::testing::WithParamInterface<MeanwhileCase>
{
protected:
    void saveElsewhere(std::int32_t id, const std::string& field, const std::string& value)
    {
        auto other = reopened();
        other->setField(id, field, value);
        other->flushCacheAndSaveDB();
    }
};

TEST_P(MeanwhileTest, OnlyAChangeOfWhatTheFormShowsRefusesTheApply)
{
    const MeanwhileCase& c = GetParam();
    const bool returning = c.change == Meanwhile::HoldingPartlyLost;
    const std::string guid = returning ? issueTwoToP() : std::string();
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    std::vector<std::int64_t> keys{K};
    ASSERT_TRUE(returning ? panel.StartTransfer(tmReturn, P, C, {}, {}, {}, 2, &keys, {}, guid)
                          : start(tmIssue, P, C, keys));
    panel.PrintCheck.Checked = panel.BestandCheck.Checked = false;

    switch (c.change) {
    case Meanwhile::OtherKeysRemark:
        saveElsewhere(K2, "rem", "Schloss getauscht");
        break;
    case Meanwhile::ShownKeysRemark:
        saveElsewhere(K, "rem", "Schloss getauscht");
        break;
    case Meanwhile::StockTaken:
        ASSERT_EQ(bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)), "issue 1");
        break;
    case Meanwhile::HoldingPartlyLost:
        ASSERT_EQ(bert.send("lose " + std::to_string(K) + " " + guid + " 1"), "lose 1");
        break;
    case Meanwhile::ReceiverRenamed:
        saveElsewhere(P, "n", "Paula");
        break;
    }
    const std::string before = snapshot();
    if (c.refused) {
        EXPECT_EQ(panel.TransferApplyBtnClick(), THandoverApplyResult::Refused);
        EXPECT_EQ(snapshot(), before) << "nothing written";
        EXPECT_EQ(boxTexts(), std::vector<std::string>{numberedText(371)});
        EXPECT_EQ(panel.Order->Kind, returning ? tmReturn : tmIssue) << "the order stays pending";
    }
    EXPECT_EQ(panel.TransferOldQuantityEd.Text, std::to_string(c.stock));
    EXPECT_EQ(panel.TransferAdjustQuantityEd.Text, std::to_string(c.quantity));
    if (!returning) {
        EXPECT_EQ(panel.TransferNewOwnerEd.Text, c.receiver);
    }
    EXPECT_EQ(panel.TransferApplyBtnClick(), THandoverApplyResult::Applied);
    EXPECT_EQ(boxTexts().size(), c.refused ? 1u : 0u);
    EXPECT_EQ(reopened()->getField(K, "cnt"), std::to_string(c.stock + (returning ? c.quantity : -c.quantity)));
    EXPECT_EQ(bert.send("quit"), "bye");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MeanwhileTest,
    ::testing::Values(MeanwhileCase{"OtherKeysRemark", Meanwhile::OtherKeysRemark, false, 3, 1, "P"},
                      MeanwhileCase{"ShownKeysRemark", Meanwhile::ShownKeysRemark, false, 3, 1, "P"},
                      MeanwhileCase{"StockTaken", Meanwhile::StockTaken, true, 2, 1, "P"},
                      MeanwhileCase{"HoldingPartlyLost", Meanwhile::HoldingPartlyLost, true, 1, 1, ""},
                      MeanwhileCase{"ReceiverRenamed", Meanwhile::ReceiverRenamed, true, 3, 1, "Paula"}),
    [](const auto& info) { return std::string(info.param.name); });

// The clerk declined the question about the stock another workstation left: the form shows that stock, so the next
// apply asks about it as about any stock below zero and goes through, with no refusal in between.
TEST_F(TransferPanelTest, AfterADeclinedStockQuestionTheNextApplyGoesThrough)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_TRUE(startIssueOfAllThreeAskingFirst());
    panel.PrintCheck.Checked = panel.BestandCheck.Checked = false;
    ActingHost host;
    host.onBox = [&](const TDialogRequest&) {
        for (int i = 0; host.texts.size() == 1 && i < 2; ++i) {
            EXPECT_EQ(bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)), "issue 1");
        }
        return host.texts.size() == 2 ? mrCancel : mrYes;
    };
    const TScopedDialogHost answering(&host);
    EXPECT_EQ(panel.TransferApplyBtnClick(), THandoverApplyResult::Declined);
    ASSERT_EQ(host.texts.size(), 2u);
    EXPECT_EQ(panel.TransferOldQuantityEd.Text, "1");

    std::string question = CoreText(111);
    lngReplacePlaceholder(question, "#13#", "\r");
    EXPECT_EQ(panel.TransferApplyBtnClick(), THandoverApplyResult::Applied);
    EXPECT_EQ(std::vector<std::string>(host.texts.begin() + 2, host.texts.end()),
              (std::vector<std::string>{numberedText(7), question}))
        << "the deadline and the stock below zero, nothing about another workstation";
    EXPECT_EQ(reopened()->getField(K, "cnt"), "-2");
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(TransferPanelTest, ReturnLostAndFoundButtonsOnlyPointToTheHoldings)
{
    panel.KindButtonClick(tmLost);
    EXPECT_EQ(panel.Order->Kind, tmNone);
    EXPECT_EQ(panel.HelpPage, "lost.html");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Information);
    EXPECT_NE(dialogs.last().text.find("\"Verlust\""), std::string::npos);
}

TEST_F(TransferPanelTest, APickedPersonIsTakenOverOnReturningToThePage)
{
    ASSERT_TRUE(start(tmIssue, 0, C, {K}));
    panel.TransferGoNewOwnerBtnClick();
    EXPECT_TRUE(viewState().PersonPickMode());
    EXPECT_EQ(shownPages.back(), pgPersons);
    personsPage.current = P2;
    panel.AdoptCurrentPersonAndUser();
    EXPECT_FALSE(viewState().PersonPickMode());
    EXPECT_EQ(panel.TransferNewOwnerEd.selectedId(), P2);
    EXPECT_EQ(panel.TransferNewOwnerEd.Look, TInputLook::Editable);
}

} // namespace

namespace
{

using namespace handovertest;

TEST_F(TransferPanelTest, EnglishUsersSeeEnglishTextsAndTheirWordForNow)
{
    gUserLangId = lngEnglish;
    gLngEnv->setCurrentLanguage(lngEnglish);
    EXPECT_EQ(FrameTransferText(2), "Please choose a key first.");
    EXPECT_EQ(FrameTransferText(11), "Do you really want to abort this handover?");
    EXPECT_EQ(FrameTransferText1(1, "Issue"), "Please finish the current handover first (Issue)\r(by Apply or Abort)");
    EXPECT_EQ(FrameTransferText1(4, "Lost"),
              "Please choose an entry of the holders list\ron the keys page\rand then the "
              "function \"Lost\" there.");
    EXPECT_EQ(FrameTransferText(12), "now");
    ASSERT_TRUE(start(tmIssue, P, C, {K}));
    EXPECT_EQ(panel.TransferDateEd.Text, "now");
    EXPECT_EQ(panel.inputs().DateText, "jetzt") << "the apply reads it as now";
    panel.TransferDateEdChange("NOW");
    EXPECT_EQ(panel.TransferDateEd.Look, TInputLook::Editable);
}

} // namespace
