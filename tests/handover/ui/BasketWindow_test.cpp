// The basket window on the handover scenario database: the modes and their panels, hiding, and "Ausführen" from
// the window with scripted task dialogs (issue, refusal, returns, a failure in the middle, the documents).
#include "handover/TransferFixture.h"

#include "foundation/LngUnit.h"
#include "shell/DoneTransfers.h"
#include "handover/HandoverApply.h"
#include "handover/HandoverSession.h"
#include "handover/TransferExecution.h"
#include "store/TypesUnit.h"
#include "handover/BasketTableUnit.h"
#include "handover/ui/BasketGridUnit.h"
#include "handover/ui/BasketWinUnit.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/ui/ComboHelpers.h"
#include "store/HolderLists.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"
#include "support/TestSupport.h"
#include "foundation/ui/MsgDlgHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using namespace handovertest;

struct TPrinted {
    std::int64_t Holder = 0; // the overview's holder; 0 for a single receipt
    std::int64_t Item = 0;   // the single receipt's key
    std::int32_t Kind = 0;
    int Count = 0;
    bool AllHeld = false; // the overview lists every key the holder holds
};

class TRecordingPrinting : public TReceiptPrintingStub
{
public:
    bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done) override
    {
        printed.push_back({0, holding ? holding->item : 0, done ? done->Kind : -1, done ? done->count() : 0});
        basketShown.push_back(BasketForm() && BasketForm()->isVisible());
        return true;
    }
    void PrintHandoverProtocols(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done,
                                bool allHeldItems) override
    {
        printed.push_back({holder, 0, done ? done->Kind : -1, done ? done->count() : 0, allHeldItems});
        basketShown.push_back(BasketForm() && BasketForm()->isVisible());
    }
    std::vector<TPrinted> printed;
    std::vector<bool> basketShown; // whether the basket window covered the main window while printing
};

class BasketWindowTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        shellSession().LoggedIn = true;
        form = BasketFormCreated();
    }
    void TearDown() override
    {
        installService<IReceiptPrinting>(nullptr);
        FreeBasketForm();
        TransferFixture::TearDown();
    }
    std::string snapshot()
    {
        std::string s = testsupport::readFileBytes(dataFile());
        if (std::filesystem::exists(logFile(2025)))
            s += "\n--log--\n" + testsupport::readFileBytes(logFile(2025));
        return s;
    }
    TBasketTable& basket() { return *form->Grid->getBasketTable(); }
    int dataRows() { return basket().isEmpty() ? 0 : basket().count() - 1; }
    // Marks every row as Ctrl+A does, enters the mode and chooses the receiver.
    void prepare(int mode, std::int64_t receiver = 0)
    {
        QTest::keyClick(form->Grid, Qt::Key_A, Qt::ControlModifier);
        form->SetMode(mode);
        if (receiver != 0) {
            ASSERT_TRUE(ComboSelectObjectOrIndex(form->NewOwnerCombo, receiver, false));
        }
    }
    // A holding of the key by the holder, as the keys page hands it over.
    TOwnerInfo holdingOf(std::int32_t key, std::int32_t holder)
    {
        auto holdings = LoadHoldersOf(key, 0, true);
        for (int i = 0; i < holdings->count(); ++i)
            if (holdings->at(i)->holderKey == "E" + std::to_string(holder))
                return *holdings->at(i);
        ADD_FAILURE() << "no holding of " << holder;
        return {};
    }
    // K: two at P (issueTwoToP) and one at P2.
    std::string issueOneToP2()
    {
        auto o = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2});
        EXPECT_TRUE(ExecuteTransferOrder(o.get()));
        return o->NewHoldingGuid;
    }
    int historyActions(const std::string& action)
    {
        int n = 0;
        for (const std::string& line : historyLines(2025))
            n += itemsOf(line)["a"] == action;
        return n;
    }
    std::string lastText() const { return dialogs.requests().empty() ? std::string() : dialogs.last().text; }

    TBasketForm* form = nullptr;
    TScriptedDialogHost dialogs;
    TScopedDialogHost host{&dialogs};
};

TEST_F(BasketWindowTest, ModesSetTheirPanelCombosAndCaptions)
{
    form->SetMode(bmToPerson);
    EXPECT_EQ(form->ActionLabel->text().toStdString(), lngNumberedText(241));
    EXPECT_TRUE(form->NewOwnerCombo->isEnabled());
    EXPECT_GE(form->NewOwnerCombo->findText("P"), 0);
    EXPECT_EQ(form->DateLabel->text().toStdString(), lngNumberedText(254));
    EXPECT_EQ(DateOfDateText(form->DateEd->text().toStdString()), packDate(2025, 2, 20));
    EXPECT_EQ(form->PrintOverviewCheck->text().toStdString(), lngNumberedText(252));
    EXPECT_TRUE(form->PrintOverviewCheck->isChecked());
    EXPECT_FALSE(form->OverviewForAllCheck->isHidden());
    EXPECT_TRUE(form->PrintSingleCheck->isEnabled());
    EXPECT_FALSE(form->IssuePanel->isHidden());
    EXPECT_TRUE(form->TopPanel->isHidden() && form->CabinetPanel->isHidden() && form->ButtonsPanel->isHidden());

    form->SetMode(bmToKeyRing);
    EXPECT_EQ(form->ActionLabel->text().toStdString(), lngNumberedText(242));
    EXPECT_GE(form->NewOwnerCombo->findText("R"), 0);
    EXPECT_LT(form->NewOwnerCombo->findText("P"), 0);
    EXPECT_FALSE(form->PrintOverviewCheck->isEnabled());
    EXPECT_FALSE(form->PrintOverviewCheck->isChecked());
    EXPECT_TRUE(form->OverviewForAllCheck->isHidden());
    EXPECT_FALSE(form->PrintSingleCheck->isEnabled());
    EXPECT_FALSE(form->PrintSingleCheck->isChecked());

    form->SetMode(bmToPerson);
    EXPECT_TRUE(form->PrintOverviewCheck->isEnabled());
    EXPECT_TRUE(form->PrintOverviewCheck->isChecked()) << "the overview is checked again after mode 2";

    form->SetMode(bmReturn);
    EXPECT_EQ(form->ActionLabel->text().toStdString(), lngNumberedText(248));
    EXPECT_FALSE(form->NewOwnerCombo->isEnabled());
    ASSERT_EQ(form->NewOwnerCombo->count(), 1);
    EXPECT_EQ(form->NewOwnerCombo->currentText().toStdString(), lngNumberedText(250));
    EXPECT_EQ(form->DateLabel->text().toStdString(), lngNumberedText(251));
    EXPECT_EQ(form->PrintOverviewCheck->text().toStdString(), lngNumberedText(253));
    EXPECT_EQ(form->Mode, bmReturn);

    form->PrintSingleCheck->setChecked(true);
    EXPECT_FALSE(form->PrintOverviewCheck->isChecked());
    form->PrintOverviewCheck->setChecked(true);
    EXPECT_FALSE(form->PrintSingleCheck->isChecked());

    form->CancelBtn->click();
    EXPECT_EQ(form->Mode, bmList);
    EXPECT_TRUE(form->IssuePanel->isHidden());
    EXPECT_FALSE(form->TopPanel->isHidden() || form->CabinetPanel->isHidden() || form->ButtonsPanel->isHidden());
}

// The new holder's list reads as every list of names: "Öztürk" among the O's, not after "Weiß".
TEST_F(BasketWindowTest, TheNewHolderListSortsNamesAsTheUserReadsThem)
{
    for (const char* name : {"Weiß", "Öztürk", "Zander", "Abel"})
        named(5, name);
    form->SetMode(bmToPerson);
    std::vector<std::string> offered;
    for (int i = 0; i < form->NewOwnerCombo->count(); ++i)
        offered.push_back(form->NewOwnerCombo->itemText(i).toStdString());
    EXPECT_EQ(offered, (std::vector<std::string>{"-", "Abel", "Öztürk", "P", "P2", "Weiß", "Zander"}));
}

// The new-holder combo takes its width from the panel: the names of every person (a hundred thousand, some long) are
// not measured for it each time the list comes, which froze the mode button of a large organisation.
TEST_F(BasketWindowTest, TheNewHolderComboIsNotWidenedByTheNamesItOffers)
{
    const std::string longName(200, 'W');
    named(5, longName.c_str());
    form->SetMode(bmToPerson);
    form->show();
    QApplication::processEvents();
    const int nameWidth = QFontMetrics(form->NewOwnerCombo->font()).horizontalAdvance(QString::fromStdString(longName));
    EXPECT_LT(form->NewOwnerCombo->sizeHint().width(), nameWidth / 2);
    EXPECT_LT(form->NewOwnerCombo->minimumSizeHint().width(), nameWidth / 2);
    EXPECT_GE(form->NewOwnerCombo->findText(QString::fromStdString(longName)), 0);
}

// A switch of the language while the window is open gives the headings of the new language, each column wide
// enough for its heading; and back.
TEST_F(BasketWindowTest, ASwitchOfTheLanguageWhileOpenGivesHeadingsThatFit)
{
    AddRecordToBasket(K, "", 0, true);
    const auto headings = [this] {
        std::vector<std::string> texts;
        for (int c = 0; c < bcColumnCount; ++c) {
            texts.push_back(basket().row(0)->GetCellText(c));
            const int needed = form->Grid->fontMetrics().horizontalAdvance(QString::fromStdString(texts.back()));
            EXPECT_GE(form->Grid->columnWidth(c), needed + 6) << texts.back() << " is cut";
        }
        return texts;
    };
    {
        LanguageScope english(lngEnglish, true);
        form->ApplyLanguage();
        EXPECT_EQ(headings(), (std::vector<std::string>{" Type", "Entry", "ID", "Quantity", "Issued", "Deadline",
                                                        "Cabinet", "Remark"}));
    }
    form->ApplyLanguage();
    EXPECT_EQ(headings(), (std::vector<std::string>{" Typ", "Eintrag", "Kennung", "Menge", "ausgegeben", "Frist",
                                                    "Schrank", "Bemerkung"}));
}

// A mode button goes with the buttons it swaps for the mode's panel: the panel's first control takes the keys, so
// that a holder's name typed next chooses in the panel and never lands in a row's cell (the remark of a row was
// stored as "Sch"). Each mode is opened by the keyboard, as a clerk without a mouse does; back in the list the rows
// take the keys again.
TEST_F(BasketWindowTest, EveryPanelOpenedByAButtonTakesTheTyping)
{
    issueTwoToP();
    issueOneToP2();
    AddHoldingToBasket(holdingOf(K, P), true);
    AddHoldingToBasket(holdingOf(K, P2), true);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    const auto cells = [this] {
        std::vector<std::string> texts;
        for (int r = 1; r < basket().count(); ++r)
            for (int c = 0; c < bcColumnCount; ++c)
                texts.push_back(basket().row(r)->GetCellText(c));
        return texts;
    };
    const std::vector<std::string> before = cells();
    // Each key goes where the keyboard's would: to the control that has the keys at that moment. A list searches
    // for the letters typed in one go; a clerk's pause between two modes starts a new search.
    const auto type = [](const QString& text) {
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    };
    struct TModeCase {
        QPushButton* button;
        int mode;
        QString typed;
        QWidget* chooser;
    };
    for (const TModeCase& c : {TModeCase{form->ModeToPersonBtn, bmToPerson, "P2", form->NewOwnerCombo},
                               TModeCase{form->ModeToBunchBtn, bmToKeyRing, "R", form->NewOwnerCombo},
                               TModeCase{form->ReturnBtn, bmReturn, "19.02.2025", form->DateEd}}) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        c.button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.button, Qt::Key_Space);
        ASSERT_EQ(form->Mode, c.mode);
        EXPECT_EQ(QApplication::focusWidget(), c.chooser);
        type(c.typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (c.mode == bmToPerson)
            EXPECT_EQ(ComboSelectedObject(form->NewOwnerCombo, 0), P2);
        else if (c.mode == bmToKeyRing)
            EXPECT_EQ(ComboSelectedObject(form->NewOwnerCombo, 0), R);
        else
            EXPECT_EQ(form->DateEd->text(), c.typed);
        EXPECT_EQ(cells(), before) << "no row's cell took the typing";
        form->CancelBtn->click();
        EXPECT_EQ(QApplication::focusWidget(), form->Grid) << "the list takes the keys again";
    }
}

// Without pages nothing is selected in the main window.
TEST_F(BasketWindowTest, AddWithNothingSelectedDoesNothing)
{
    form->AddBtn->click();
    EXPECT_TRUE(basket().isEmpty());
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(BasketWindowTest, AClickedRowEnablesRemoveWhichDeletesOnlyThatRow)
{
    AddRecordToBasket(K, "", 0, true);
    AddRecordToBasket(K2, "", 0, true);
    EXPECT_FALSE(form->DelBtn->isEnabled());
    const QRect cell = form->Grid->visualRect(form->Grid->model()->index(2, bcEntry));
    QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_TRUE(form->DelBtn->isEnabled());
    EXPECT_TRUE(form->GotoBtn->isEnabled());
    form->DelBtn->click();
    ASSERT_EQ(dataRows(), 1);
    EXPECT_EQ(basket().basketRow(1)->Record, K);
    EXPECT_FALSE(form->DelBtn->isEnabled());
}

TEST_F(BasketWindowTest, LosingTheFocusHidesOnlyAnEmptyBasketAndTheLogoutHidesIt)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    auto deactivate = [&] {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    };
    ShowBasketForm();
    ASSERT_TRUE(form->isVisible());
    deactivate();
    EXPECT_FALSE(form->isVisible()) << "an empty basket hides";

    ASSERT_NE(AddRecordToBasket(K, "", 0, true), nullptr);
    ASSERT_TRUE(form->isVisible());
    deactivate();
    EXPECT_TRUE(form->isVisible()) << "a basket with items stays";

    IBasketWindows& windows = basketWindowsService();
    ASSERT_TRUE(windows.BasketVisible());
    windows.HideBasketForm();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dataRows(), 1) << "hiding keeps the basket";
    windows.ToggleBasketForm();
    EXPECT_TRUE(form->isVisible());
}

// All keys of a holder put in for their return (the key-holders page's context menu) are taken back in the basket:
// it takes the activation and its grid the keys at once. Before, the main window was given them back, and with a
// window manager the keys typed next went there.
TEST_F(BasketWindowTest, AllKeysOfAHolderPutInForTheirReturnGiveTheBasketTheKeys)
{
    issueTwoToP();
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_TRUE(basketWindowsService().TakeBackAllOfHolder(P));
    EXPECT_EQ(dataRows(), 1);
    EXPECT_EQ(QApplication::activeWindow(), form);
    EXPECT_EQ(form->focusWidget(), form->Grid);
}

// Without a window manager Alt+F4 closes the basket as it does with one, from the grid and from the issue panel;
// the rows stay. Escape only hands the keys to the main window.
TEST_F(BasketWindowTest, AltF4ClosesTheBasketAlsoWithoutAWindowManager)
{
    ASSERT_NE(AddRecordToBasket(K, "", 0, true), nullptr);
    for (QWidget* keys : std::initializer_list<QWidget*>{form->Grid, form->NewOwnerCombo}) {
        SCOPED_TRACE(keys->objectName().toStdString());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        if (keys == form->NewOwnerCombo)
            form->ModeToPersonBtn->click();
        keys->setFocus();
        QTest::keyClick(keys, Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible()) << "Escape leaves it standing";
        QTest::keyClick(keys, Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(dataRows(), 1) << "closing keeps the basket";
    }
}

TEST_F(BasketWindowTest, AnIssueLeavesTheBasketAndTheEmptyWindowHidesInListMode)
{
    AddRecordToBasket(K, "", 0, true);
    AddRecordToBasket(K2, "", 0, true);
    prepare(bmToPerson, P);
    dialogs.answer(mrYes); // K2 is short of stock: issue anyway
    form->ApplyBtn->click();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(lastText().find(lngNumberedText(226)), std::string::npos);
    EXPECT_NE(lastText().find("K2"), std::string::npos);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "2");
    EXPECT_EQ(reopened()->getField(K2, "cnt"), "-1");
    EXPECT_EQ(historyActions("Trans2"), 2);
    EXPECT_TRUE(basket().isEmpty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Mode, bmList);
    EXPECT_TRUE(form->ApplyBtn->isEnabled());
}

TEST_F(BasketWindowTest, ARefusalKeepsTheWindowInItsModeWithAusfuehrenEnabled)
{
    AddRecordToBasket(K, "", 0, true);
    AddRecordToBasket(K3, "", 0, true);
    prepare(bmToPerson, P);
    const std::string before = snapshot();
    EXPECT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Refused);
    EXPECT_FALSE(dialogs.requests().empty()) << "the double lock is shown";
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dataRows(), 2);
    EXPECT_EQ(form->Mode, bmToPerson);
    EXPECT_FALSE(form->IssuePanel->isHidden());
    EXPECT_TRUE(form->ApplyBtn->isEnabled());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(BasketWindowTest, AKeyRingCarryingOneKeyOfAPairIsRefusedToTheHolderOfTheOther)
{
    db.link(R, K, 14, 4); // the ring carries K
    db.link(P, K3, 5, 4); // P holds K3
    db.flushCacheAndSaveDB();
    AddRecordToBasket(R, "", 0, true);
    prepare(bmToPerson, P);
    for (int i = 0; i < 3; ++i)
        dialogs.answer(mrYes); // any question before the rule: go on
    const std::string before = snapshot();
    EXPECT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Refused);
    EXPECT_EQ(snapshot(), before);
    ASSERT_FALSE(dialogs.requests().empty());
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_NE(lastText().find("K3"), std::string::npos) << lastText();
    EXPECT_EQ(form->Mode, bmToPerson);
}

TEST_F(BasketWindowTest, AReturnFromTwoHoldersNeedsNoOverviewAndIsOfferedAgainAsPreviousReturns)
{
    issueTwoToP();
    issueOneToP2();
    AddHoldingToBasket(holdingOf(K, P), true);
    AddHoldingToBasket(holdingOf(K, P2), true);
    prepare(bmReturn);
    ASSERT_TRUE(form->PrintOverviewCheck->isChecked());
    const std::string before = snapshot();
    EXPECT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Refused);
    EXPECT_EQ(lastText(), lngNumberedText(255));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(form->Mode, bmReturn);

    form->PrintOverviewCheck->setChecked(false);
    EXPECT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied);
    auto other = reopened();
    EXPECT_EQ(other->getField(K, "cnt"), "3");
    EXPECT_EQ(other->getLinkAttr(K, C, "ct"), "3") << "each piece is back in its cabinet";
    EXPECT_EQ(historyActions("Trans3"), 2);
    EXPECT_TRUE(basket().isEmpty());

    form->GridPopupMenuPopup();
    ASSERT_TRUE(form->AddMemorizedReturns1->isEnabled());
    form->AddMemorizedReturns1->trigger();
    ASSERT_EQ(dataRows(), 2);
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(basket().basketRow(r)->Record, K);
        EXPECT_EQ(basket().basketRow(r)->Cabinet, C);
        EXPECT_EQ(basket().basketRow(r)->RowHolding, nullptr) << "offered for a new issue";
    }
    EXPECT_EQ(basket().basketRow(1)->GetCellText(bcQuantity), "2");
    EXPECT_EQ(handoverSession().memorisedReturns().count(), 0) << "taken over";
    form->GridPopupMenuPopup();
    EXPECT_FALSE(form->AddMemorizedReturns1->isEnabled());
}

// A holding returned meanwhile elsewhere stops the list at its row: the rows before it are saved and leave.
TEST_F(BasketWindowTest, AnOrderFailingInTheMiddleKeepsItsRowAndTheRest)
{
    issueTwoToP();
    const std::string atP2 = issueOneToP2();
    AddHoldingToBasket(holdingOf(K, P), true);
    AddHoldingToBasket(holdingOf(K, P2), true);
    auto back = ending(tmReturn, K, atP2, {kEndpointPerson, P2}, {kEndpointStock, C});
    ASSERT_TRUE(ExecuteTransferOrder(back.get()));
    prepare(bmReturn);
    form->PrintOverviewCheck->setChecked(false);
    EXPECT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Stopped);
    EXPECT_EQ(lastText(), lngNumberedTextInt(244, 2));
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3") << "the first row was saved";
    ASSERT_EQ(dataRows(), 1);
    EXPECT_EQ(basket().basketRow(1)->RowHolding->holderId, P2);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Mode, bmList);
    EXPECT_TRUE(form->ApplyBtn->isEnabled());
}

// Typed with the keyboard alone: the issue date, the Down key, Tab, a blank. Tab goes from the date to the next
// choice and never onto the date's arrows, so the blank ticks the single receipt instead of stepping the date; the
// holding carries the date typed.
TEST_F(BasketWindowTest, TypedFieldToFieldTheHoldingKeepsTheDateTyped)
{
    TRecordingPrinting printing;
    installService<IReceiptPrinting>(&printing);
    AddRecordToBasket(K, "", 0, true);
    prepare(bmToPerson, P);
    form->DateEd->setFocus();
    QTest::keyClick(form->DateEd, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->DateEd, "19.02.2025");
    QTest::keyClick(form->DateEd, Qt::Key_Down);
    QTest::keyClick(form->DateEd, Qt::Key_Tab);
    ASSERT_EQ(form->focusWidget(), form->PrintSingleCheck);
    QTest::keyClick(form->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(form->DateEd->text(), "18.02.2025");
    EXPECT_TRUE(form->PrintSingleCheck->isChecked());
    ASSERT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied) << lastText();
    auto holdings = LoadHoldersOf(K, P, false);
    ASSERT_EQ(holdings->count(), 1);
    EXPECT_EQ(holdings->at(0)->date.substr(0, 10), "2025-02-18");
    ASSERT_EQ(printing.printed.size(), 1u);
    EXPECT_EQ(printing.printed[0].Holder, 0) << "the single receipt ticked by the blank";
}

TEST_F(BasketWindowTest, DoneTransfersGoToTheOverviewOrASingleReceipt)
{
    TRecordingPrinting printing;
    installService<IReceiptPrinting>(&printing);
    AddRecordToBasket(K, "", 0, true);
    prepare(bmToPerson, P);
    ASSERT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied);
    ASSERT_EQ(printing.printed.size(), 1u);
    EXPECT_EQ(printing.printed[0].Holder, P);
    EXPECT_EQ(printing.printed[0].Kind, tmIssue);
    EXPECT_EQ(printing.printed[0].Count, 1);

    AddHoldingToBasket(holdingOf(K, P), true);
    prepare(bmReturn);
    ASSERT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied);
    ASSERT_EQ(printing.printed.size(), 2u);
    EXPECT_EQ(printing.printed[1].Holder, P);
    EXPECT_EQ(printing.printed[1].Kind, tmReturnOverview);

    AddRecordToBasket(K, "", 0, true);
    prepare(bmToPerson, P);
    form->PrintSingleCheck->setChecked(true);
    ASSERT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied);
    ASSERT_EQ(printing.printed.size(), 3u);
    EXPECT_EQ(printing.printed[2].Holder, 0);
    EXPECT_EQ(printing.printed[2].Item, K);
    EXPECT_EQ(printing.printed[2].Count, 1);

    // Without document output the batch completes and is saved.
    installService<IReceiptPrinting>(nullptr);
    AddRecordToBasket(K, "", 0, true);
    prepare(bmToPerson, P);
    EXPECT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "1");
    EXPECT_TRUE(basket().isEmpty());
}

// A row that is no holding of a person cannot be taken back: "Zurücknehmen" says so at once and stays in the list,
// until only returnable rows are marked.
TEST_F(BasketWindowTest, TakingBackSaysAtOnceWhenARowIsOnNoLoan)
{
    issueTwoToP();
    AddHoldingToBasket(holdingOf(K, P), true);
    AddRecordToBasket(K2, "", 0, true);
    form->ReturnBtn->click();
    EXPECT_EQ(lastText(), lngNumberedText(249));
    EXPECT_EQ(form->Mode, bmList);
    EXPECT_TRUE(form->IssuePanel->isHidden());

    const QRect held = form->Grid->visualRect(form->Grid->model()->index(1, bcEntry));
    QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, Qt::NoModifier, held.center());
    const std::size_t said = dialogs.requests().size();
    form->ReturnBtn->click();
    EXPECT_EQ(dialogs.requests().size(), said);
    EXPECT_EQ(form->Mode, bmReturn);
}

// Closes every box shown while it lives with its Escape button (Cancel, or the single OK), noting the window each
// belongs to.
class TBoxCloser
{
public:
    TBoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            parents.push_back(box->parentWidget());
            transientParents.push_back(box->windowHandle() ? box->windowHandle()->transientParent() : nullptr);
            texts.push_back(box->text().toStdString());
            if (QAbstractButton* b = box->escapeButton())
                b->click();
            else
                box->reject();
        });
        m_timer.start(1);
    }
    std::vector<QWidget*> parents;
    std::vector<QWindow*> transientParents;
    std::vector<std::string> texts;

private:
    QTimer m_timer;
};

enum class BoxArrange { ReturnBeforeHolding, DeadlineBeforeIssue, StaleRow };

class BasketBoxTest : public BasketWindowTest, public ::testing::WithParamInterface<BoxArrange>
{
};

// The window is kept on top of the main window: a box of its apply that belonged to the main window would open
// behind it, out of reach. Every one, the handover engine's included, belongs to the basket and stands over it.
TEST_P(BasketBoxTest, EveryBoxOfTheApplyBelongsToTheBasket)
{
    QWidget mainWindow;
    TQtDialogHost qtDialogs(&mainWindow);
    issueTwoToP();
    switch (GetParam()) {
    case BoxArrange::ReturnBeforeHolding:
        AddHoldingToBasket(holdingOf(K, P), true);
        prepare(bmReturn);
        form->DateEd->setText("09.02.2025");
        break;
    case BoxArrange::DeadlineBeforeIssue:
        AddRecordToBasket(K, "", 0, true);
        basket().basketRow(1)->SetCellText(bcDeadline, "01.01.2020");
        prepare(bmToPerson, P);
        break;
    case BoxArrange::StaleRow: {
        const std::string atP2 = issueOneToP2();
        AddHoldingToBasket(holdingOf(K, P2), true);
        auto back = ending(tmReturn, K, atP2, {kEndpointPerson, P2}, {kEndpointStock, C});
        ASSERT_TRUE(ExecuteTransferOrder(back.get()));
        prepare(bmReturn);
        break;
    }
    }
    form->PrintOverviewCheck->setChecked(false);
    form->show();
    TBoxCloser closer;
    {
        TScopedDialogHost real(&qtDialogs);
        (void)form->ApplyBtnClick();
    }
    ASSERT_FALSE(closer.parents.empty());
    for (std::size_t i = 0; i < closer.parents.size(); ++i) {
        EXPECT_EQ(closer.parents[i], form) << closer.texts[i];
        EXPECT_EQ(closer.transientParents[i], form->windowHandle()) << closer.texts[i];
    }
    if (GetParam() == BoxArrange::DeadlineBeforeIssue) {
        EXPECT_NE(closer.texts[0].find("K: 20.02.2025"), std::string::npos) << "the issue day: " << closer.texts[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, BasketBoxTest,
                         ::testing::Values(BoxArrange::ReturnBeforeHolding, BoxArrange::DeadlineBeforeIssue,
                                           BoxArrange::StaleRow));

// The print dialog opens in the main window: the basket, kept on top, is out of its way while it runs, and comes back
// for the rows left.
TEST_F(BasketWindowTest, TheBasketStepsAsideWhileTheReceiptIsPrinted)
{
    TRecordingPrinting printing;
    installService<IReceiptPrinting>(&printing);
    AddRecordToBasket(K, "", 0, true);
    AddRecordToBasket(K2, "", 0, true);
    const QRect first = form->Grid->visualRect(form->Grid->model()->index(1, bcEntry));
    QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    form->SetMode(bmToPerson);
    ASSERT_TRUE(ComboSelectObjectOrIndex(form->NewOwnerCombo, P, false));
    dialogs.answer(mrYes); // only the marked row
    ASSERT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied) << lastText();
    EXPECT_EQ(printing.basketShown, std::vector<bool>{false});
    EXPECT_TRUE(form->isVisible()) << "one row is left";
    EXPECT_EQ(dataRows(), 1);

    prepare(bmToPerson, P);
    dialogs.answer(mrYes); // K2 short of stock
    ASSERT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied) << lastText();
    EXPECT_EQ(printing.basketShown, (std::vector<bool>{false, false}));
    EXPECT_FALSE(form->isVisible()) << "the empty basket stays hidden";
}

// A single receipt ticked for one row is not kept for a batch of several rows, which it would refuse.
TEST_F(BasketWindowTest, ASingleReceiptTickedEarlierIsNotKeptForSeveralRows)
{
    TRecordingPrinting printing;
    installService<IReceiptPrinting>(&printing);
    AddRecordToBasket(K, "", 0, true);
    prepare(bmToPerson, P);
    form->PrintSingleCheck->setChecked(true);
    ASSERT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied);

    AddRecordToBasket(K, "", 0, true);
    AddRecordToBasket(K2, "", 0, true);
    prepare(bmToPerson, P);
    EXPECT_FALSE(form->PrintSingleCheck->isChecked());
    EXPECT_TRUE(form->PrintOverviewCheck->isChecked());
    dialogs.answer(mrYes); // K2 short of stock
    EXPECT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied) << lastText();
}

// "listet alle Schlüssel" reaches the handover protocol as it is checked, with the done list.
TEST_F(BasketWindowTest, TheListAllKeysChoiceReachesTheProtocol)
{
    TRecordingPrinting printing;
    const TScopedService<IReceiptPrinting> scoped(&printing);
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all);
        AddRecordToBasket(K, "", 0, true);
        prepare(bmToPerson, P);
        form->OverviewForAllCheck->setChecked(all);
        printing.printed.clear();
        ASSERT_EQ(form->ApplyBtnClick(), TBasketApplyResult::Applied);
        ASSERT_EQ(printing.printed.size(), 1u);
        EXPECT_EQ(printing.printed[0].Holder, P);
        EXPECT_EQ(printing.printed[0].AllHeld, all);
        EXPECT_EQ(printing.printed[0].Count, 1) << "the done list goes along";
    }
}

} // namespace
