// The double-lock window of a key on the handover scenario database (double lock D of K and K3): its partners,
// partners taken from the basket, removing a pair and its remark, all under the key-edit right.
#include "handover/TransferFixture.h"

#include "handover/DoubleLockEdit.h"
#include "handover/BasketTableUnit.h"
#include "handover/ui/BasketGridUnit.h"
#include "handover/ui/BasketWinUnit.h"
#include "handover/ui/DoubleLockFormUnit.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "store/AccessProtectUnit.h"
#include "store/StoreWait.h"
#include "foundation/WaitPanelUnit.h"
#include "support/TestSupport.h"
#include "support/SilentWaitPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// Clicks the window's own buttons and checks the outcome in three places: the grid, FindDoubleLock
// and the records read through reopened(). SetUp logs the session in and takes the form for K. A
// test then selects a row, queues an answer in the scripted dialogs and clicks, in that order,
// since the click runs the whole action before it returns. The form and the basket window are
// reached through free functions, not owned by the fixture, so TearDown frees both before the base
// fixture is torn down.
class DoubleLockFormTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        shellSession().LoggedIn = true;
        form = DoubleLockFormFor(K);
    }
    void TearDown() override
    {
        FreeDoubleLockForm();
        FreeBasketForm();
        TransferFixture::TearDown();
    }
    // A missing item reads as an empty string, so an expected "" holds for a blank cell and for
    // one without an item.
    std::string cell(int row, int col) const
    {
        const QTableWidgetItem* item = form->Grid->item(row, col);
        return item ? item->text().toStdString() : std::string();
    }
    // Column 0 carries the partner's id under Qt::UserRole. If no row has the id, the selection
    // stays as it was.
    void selectRowOf(std::int32_t partner)
    {
        for (int r = 0; r < form->Grid->rowCount(); ++r)
            if (const QTableWidgetItem* item = form->Grid->item(r, 0); item && item->data(Qt::UserRole) == partner)
                form->Grid->selectRow(r);
    }

    TDoubleLockForm* form = nullptr;
    TScriptedDialogHost dialogs;
    // Declared after dialogs because it holds its address: members are destroyed in reverse order,
    // so the host goes first.
    TScopedDialogHost host{&dialogs};
};

TEST_F(DoubleLockFormTest, ShowsThePartnersAndEnablesTheRowButtonsOnlyForAPartner)
{
    EXPECT_NE(form->KeyLabel->text().toStdString().find(":  K"), std::string::npos);
    ASSERT_EQ(form->Grid->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "K3");
    EXPECT_FALSE(form->RemBtn->isEnabled());
    EXPECT_FALSE(form->DelKeyBtn->isEnabled());
    selectRowOf(K3);
    EXPECT_EQ(form->selectedPartner(), K3);
    EXPECT_TRUE(form->RemBtn->isEnabled() && form->DelKeyBtn->isEnabled());

    form->Fill(K2);
    ASSERT_EQ(form->Grid->rowCount(), 1) << "the grid keeps one row";
    // The remaining row stands for no partner, so selecting it must not enable the removal.
    form->Grid->selectRow(0);
    EXPECT_FALSE(form->DelKeyBtn->isEnabled());

    // The keys page opens it modally through the basket's service.
    QTimer::singleShot(0, [] { DoubleLockForm()->reject(); });
    // Blocks in the modal loop until the timer queued above rejects the window; without it the
    // test would hang here.
    basketWindowsService().ShowDoubleLockForm(K3);
    EXPECT_EQ(form->CurrentKey, K3);
    // The same pair seen from its other side: filled for K3, the partner is K.
    EXPECT_EQ(cell(0, 0), "K");
}

TEST_F(DoubleLockFormTest, AddingFromANeverOpenedBasketOpensItAndLinksNothing)
{
    ASSERT_EQ(BasketForm(), nullptr);
    const std::string before = testsupport::readFileBytes(dataFile());
    form->AddKeyBtn->click();
    ASSERT_NE(BasketForm(), nullptr);
    EXPECT_TRUE(BasketForm()->isVisible());
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
}

// The current key itself in the basket makes no pair and no message; the basket is emptied after linking.
TEST_F(DoubleLockFormTest, AddingFromTheBasketLinksItsKeysAndEmptiesIt)
{
    AddRecordToBasket(K2, "", 0, false);
    AddRecordToBasket(K, "", 0, false);
    form->AddKeyBtn->click();
    const std::int32_t pair = FindDoubleLock(K, K2);
    EXPECT_NE(pair, 0);
    EXPECT_EQ(reopened()->kindOfId(pair), 67);
    EXPECT_TRUE(dialogs.requests().empty());
    // K3 from the scenario plus the new K2; K itself adds no row.
    EXPECT_EQ(form->Grid->rowCount(), 2);
    EXPECT_TRUE(BasketTableOfWindow(false)->isEmpty());
}

TEST_F(DoubleLockFormTest, RemovingAsksFirstAndLeavesAnEmptyPairRecord)
{
    selectRowOf(K3);
    dialogs.answer(mrCancel);
    form->DelKeyBtn->click();
    EXPECT_EQ(FindDoubleLock(K, K3), D);

    selectRowOf(K3);
    dialogs.answer(mrYes);
    form->DelKeyBtn->click();
    // One question per click, the cancelled one included.
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.last().text, lngNumberedText(46));
    EXPECT_EQ(FindDoubleLock(K, K3), 0);
    EXPECT_EQ(reopened()->kindOfId(D), 67) << "the record stays, without members";
    ASSERT_EQ(form->Grid->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "");
}

TEST_F(DoubleLockFormTest, TheRemarkIsStoredAndShown)
{
    selectRowOf(K3);
    dialogs.answer(mrOk, "Tresorraum");
    form->RemBtn->click();
    // The remark belongs to the pair record D, not to either key.
    EXPECT_EQ(reopened()->getField(D, "n"), "Tresorraum");
    EXPECT_EQ(cell(0, 1), "Tresorraum");
}

// While another workstation's save holds the write access, the remark's save waits with the panel over this window.
TEST_F(DoubleLockFormTest, TheRemarkWaitsForTheWriteAccessOverTheWindow)
{
    std::vector<QWidget*> panelsOver;
    TAccessProtection other(MainDB->fileName() + ".wpf"); // a lock object of its own, as another workstation's
    std::int32_t otherTicket = 0;
    ASSERT_TRUE(other.Start(nullptr, otherTicket));
    int waits = 0;
    setStoreWaitPanel([&](QWidget* control) -> std::unique_ptr<IWaitPanel> {
        panelsOver.push_back(control);
        return std::make_unique<TSilentWaitPanel>();
    });
    setStoreWait([&](int) {
        // Waits 1 and 2 find the access still taken; the third gives it back, so the next attempt
        // can succeed.
        if (++waits == 3 && other.held())
            other.Finish(otherTicket);
    });
    selectRowOf(K3);
    dialogs.answer(mrOk, "Tresorraum");
    form->RemBtn->click();
    // Both hooks capture locals by reference and must be cleared before the test returns.
    setStoreWait({});
    setStoreWaitPanel({});
    // Reached with the lock still held if the save gave up before the third wait.
    if (other.held())
        other.Finish(otherTicket);

    // Exactly one panel, placed over this form; a second one or another control would fail.
    EXPECT_EQ(panelsOver, std::vector<QWidget*>{form});
    EXPECT_EQ(reopened()->getField(D, "n"), "Tresorraum");
}

// Without the key-edit right nothing is linked, removed or renamed, and the refusal is shown.
TEST_F(DoubleLockFormTest, EveryChangeNeedsTheKeyEditRight)
{
    gUserAuth->Levels[UserCanEditKeys] = UaNo;
    const std::string before = testsupport::readFileBytes(dataFile());
    AddRecordToBasket(K2, "", 0, false);
    form->AddKeyBtn->click();
    selectRowOf(K3);
    // A yes is ready, so a missing confirmation cannot be why the pair survives.
    dialogs.answer(mrYes);
    form->DelKeyBtn->click();
    selectRowOf(K3);
    dialogs.answer(mrOk, "Tresorraum");
    form->RemBtn->click();
    // One comparison covers all three clicks, as any write would change the bytes.
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    EXPECT_EQ(FindDoubleLock(K, K2), 0);
    EXPECT_EQ(FindDoubleLock(K, K3), D);
    int refusals = 0;
    // Each comparison adds 1 for an error dialog and 0 for any other kind.
    for (const TDialogRequest& r : dialogs.requests())
        refusals += r.kind == TMsgDlgType::Error;
    EXPECT_GE(refusals, 1) << "the refusal is shown";
}

} // namespace
