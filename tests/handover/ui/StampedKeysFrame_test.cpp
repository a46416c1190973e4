// The copies window on the offscreen platform with scripted answers: its rows and summary, the popup by holder,
// closing with an action or with the close button, the edit panel for new markings and places, and the keys
// page's button that carries the action out.
#include "handover/ui/StampedKeysFrameUnit.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/QtMessagePump.h"
#include "handover/CabinetRowsTestSupport.h"
#include "platform/FileLock.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ContentFormUnit.h"
#include "tables/ui/StringGrid.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreTexts.h"
#include "tables/ViewState.h"
#include "store/ItemKinds.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Stands in for the transfer page and notes each start as kind, holder and copy marking in one
// string. Returning true reports the transfer as started, and the arguments left unnamed are
// ignored.
class TransferPage : public IPageView
{
public:
    bool startTransfer(int kind, std::int32_t holderId, std::int32_t, const std::string&, const std::string&,
                       const std::string& copyId, std::int32_t, const TItemList*, const std::string&,
                       const std::string&) override
    {
        starts.push_back(std::to_string(kind) + ":" + std::to_string(holderId) + ":" + copyId);
        return true;
    }
    std::vector<std::string> starts;
};

// The fixture builds one key with four copies from three sources: marking 1 from a key piece
// stored in the cabinet "Chemie", 2 and 3 from the holdings of one person, and 11 from the key's
// own field. ShowStampedKeys blocks while its window is open, so a test first hands its user
// actions to whileShown, then opens the window, and afterwards checks Action, ChosenLine and the
// database.
class StampedKeysFrameTest : public KeyPlaceDbTest
{
protected:
    void SetUp() override
    {
        KeyPlaceDbTest::SetUp();
        resetSession();
        // With every right granted, the enabled menu items depend on the selected copy alone.
        gUserAuth->SetAllLevels(UaYesAll);
        // This function captures the fixture, so TearDown has to take it out again before the
        // database goes.
        shellContext().database = [this] { return &db; };
        shellContext().coreText = [](int n) { return CoreText(n); };
        installQtMessagePump();
        form = new TContentForm;
        form->resize(1200, 800);
        form->show();

        key = withFields(named(kKindKey, "Haupttür"), {{"total", "4"}});
        person = named(kKindPerson, "Meier", "Paul");
        chemie = named(kKindCabinet, "Chemie");
        const std::string p = std::to_string(person);
        // The entry starting with E makes copy 3 a held one with document 0007; the one starting
        // with F makes copy 2 a lost one with document 0003.
        db.setField(key, "own", "E" + p + "=1|2025-02-10|||0007|3;F" + p + "=1|2025-01-05|||0003|2");
        // Copy 11 has neither a piece nor a holding, so its row shows no document and it can be
        // issued.
        db.setField(key, "embs", "11\x0B\t");
        const std::int32_t piece = withFields(db.newRecord(kKindKeyPiece), {{"emb", "1"}, {"po", "C4"}});
        // The place is reached in two steps, from the key to its piece and from the piece to the
        // cabinet.
        db.link(key, piece, kKindKey, kKindKeyPiece);
        db.link(piece, chemie, kKindKeyPiece, kKindCabinet);
        db.flushCacheAndSaveDB();
        frame = new TStampedKeysFrame(form);
    }
    void TearDown() override
    {
        // Closing the window leaves the frame without a parent, so deleting the form would not
        // free it. If it is already gone, the QPointer is null and the delete does nothing.
        delete frame.data();
        delete form.data();
        // A test may have registered a page that lived on its own stack and is gone by now.
        SetPageFrame(pgTransfer, nullptr);
        pageCallbacks() = {};
        shellContext().database = nullptr;
        shellContext().coreText = nullptr;
        resetSession();
        KeyPlaceDbTest::TearDown();
    }

    // Acts once the window's modal loop runs.
    void whileShown(std::function<void(TWindowFrame*)> act)
    {
        auto* timer = new QTimer(form);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, form, [this, act = std::move(act), timer] {
            TWindowFrame* top = form->TopModalFrame();
            // The window may not exist yet, or its loop may not have begun; the timer then tries
            // again 5 milliseconds later.
            if (!top || !top->modalLoopRunning())
                return;
            // Stopped before acting, because the action can run event loops of its own in which
            // the timer would fire a second time.
            timer->stop();
            // The timer is still inside its own signal here, so it is freed later and not deleted
            // at once.
            timer->deleteLater();
            act(top);
        });
        timer->start();
    }
    // The column of the grid's data rows.
    std::vector<std::string> column(int col) const
    {
        std::vector<std::string> texts;
        const TGridCells& cells = frame->CopiesGrid->cells();
        for (int row = cells.fixedRows(); row < cells.rowCount(); ++row)
            texts.push_back(cells.cell(col, row));
        return texts;
    }
    // Cell texts carry a leading blank, so it is added before comparing. If no row matches, the
    // selection stays where it was.
    void select(const std::string& marking)
    {
        TGridCells& cells = frame->CopiesGrid->cells();
        for (int row = cells.fixedRows(); row < cells.rowCount(); ++row)
            if (cells.cell(0, row) == " " + marking)
                cells.setRow(row);
    }
    // The popup handler sets which items are enabled, so it runs before they are read. Names come
    // in the order of this list, which the expected lists follow.
    std::vector<std::string> enabledItems()
    {
        frame->GridPopupMenuPopup();
        std::vector<std::string> names;
        for (QAction* a : {frame->IssueMenu, frame->ReturnMenu, frame->LostMenu, frame->FoundMenu, frame->DefectMenu,
                           frame->NotDefectMenu, frame->NewMenu, frame->EditDepotMenu, frame->ShowPersonMenu})
            if (a->isEnabled())
                names.push_back(a->objectName().toStdString());
        return names;
    }

    LanguageScope texts{lngGerman, true};
    // Declared before the host that points to it, so it is destroyed after that host.
    TScriptedDialogHost dialogs;
    TScopedDialogHost host{&dialogs};
    QPointer<TContentForm> form;
    QPointer<TStampedKeysFrame> frame;
    std::int32_t key = 0, person = 0, chemie = 0;
};

TEST_F(StampedKeysFrameTest, ListsTheCopiesAndClosingWithTheCloseButtonStartsNothing)
{
    std::string caption;
    whileShown([&](TWindowFrame* window) {
        caption = window->windowBar()->text().toStdString();
        // Asks whether the panel would be seen if the window were, so the answer does not depend
        // on the window's own visibility.
        EXPECT_FALSE(window->footPanel()->isVisibleTo(window));
        EXPECT_TRUE(frame->EdPanel->isHidden());
        window->WindowCloseBtnClick();
    });
    frame->ShowStampedKeys(form, key);
    EXPECT_NE(caption.find(lngNumberedTextRec(kCopyTextCaption).Text), std::string::npos) << caption;
    // Markings are ordered as numbers: compared as text, 11 would come right after 1.
    EXPECT_EQ(column(0), (std::vector<std::string>{" 1", " 2", " 3", " 11"}));
    EXPECT_EQ(column(1)[0], " Chemie");
    EXPECT_EQ(column(2)[0], " C4");
    EXPECT_EQ(column(4), (std::vector<std::string>{"", " 0003", " 0007", ""}));
    EXPECT_EQ(frame->CopiesGrid->cells().cell(0, 0), " " + CoreText(94) + " ");
    // Four copies are listed, and the key's total is four.
    EXPECT_EQ(frame->SumLabel->text().toStdString(), lngNumberedTextRec2(kCopyTextSummary, "4", "4").Text);
    EXPECT_EQ(frame->KeyNameLabel->text(), "Haupttür");
    EXPECT_EQ(frame->KennungLabel->text().toStdString(), lngNumberedTextRec(kCopyTextMarkingLabel).Text);
    EXPECT_EQ(frame->Action, kCopyNone);
    // With no action chosen there is no copy to hand over either.
    EXPECT_EQ(frame->ChosenLine, nullptr);
    EXPECT_EQ(frame->parent(), nullptr) << "the frame left the freed window";
    EXPECT_TRUE(form->windowFrames().empty());
}

TEST_F(StampedKeysFrameTest, PopupByHolderAndClosingWithTheChosenCopy)
{
    whileShown([this](TWindowFrame*) {
        select("3");
        // Copy 3 is held, so it can come back or be lost. The lost copy 2 can be found, and 11,
        // which nobody holds, can be issued or marked defective.
        EXPECT_EQ(enabledItems(),
                  (std::vector<std::string>{"ReturnMenu", "LostMenu", "NewMenu", "EditDepotMenu", "ShowPersonMenu"}));
        select("2");
        EXPECT_EQ(enabledItems(),
                  (std::vector<std::string>{"FoundMenu", "NewMenu", "EditDepotMenu", "ShowPersonMenu"}));
        select("11");
        EXPECT_EQ(enabledItems(), (std::vector<std::string>{"IssueMenu", "DefectMenu", "NewMenu", "EditDepotMenu"}));
        // The header is no copy, so what remains is creating new ones.
        frame->CopiesGrid->cells().setRow(0);
        EXPECT_EQ(enabledItems(), (std::vector<std::string>{"NewMenu"}));
        select("2");
        frame->GridPopupMenuPopup(); // the popup opens on the selected copy
        // Choosing an action closes the window by itself, so no click on the close button follows.
        frame->FoundMenu->trigger();
    });
    frame->ShowStampedKeys(form, key);
    EXPECT_EQ(frame->Action, kCopyFound);
    ASSERT_NE(frame->ChosenLine, nullptr);
    EXPECT_EQ(frame->ChosenLine->Marking, "2");
    ASSERT_NE(frame->ChosenLine->Holding, nullptr);
    EXPECT_TRUE(frame->ChosenLine->OwnsHolding);
    // The chosen line changes hands: it leaves the list and belongs to the frame. With OwnsHolding
    // set it also keeps its holding, which the reset below proves.
    EXPECT_EQ(frame->Copies->FindByMarking("2"), nullptr) << "taken out of the list";
    // The line keeps its holding after the list is gone.
    frame->Copies.reset();
    EXPECT_EQ(frame->ChosenLine->Holding->documentNumber, "0003");
}

TEST_F(StampedKeysFrameTest, NewRangeOfMarkingsSavedFromTheEditPanel)
{
    whileShown([this](TWindowFrame* window) {
        frame->NewMenu->trigger();
        EXPECT_FALSE(frame->EdPanel->isHidden());
        EXPECT_FALSE(frame->CopiesGrid->isEnabled());
        EXPECT_TRUE(frame->StampEd->isEnabled());
        EXPECT_EQ(frame->CabinetCombo->count(), 1);
        // The one cabinet is offered but not preselected, so a place has to be chosen
        // deliberately.
        EXPECT_EQ(frame->CabinetCombo->currentIndex(), -1);

        frame->EdSaveBtn->click();
        EXPECT_EQ(dialogs.last().text, lngNumberedTextRec(kCopyTextEmptyMarking).Text);
        EXPECT_FALSE(frame->EdPanel->isHidden()) << "the panel stays";

        // A range makes twelve markings and keeps the leading zeros, so "001" is a copy of its own
        // beside "1".
        frame->StampEd->setText("001-012");
        frame->CabinetCombo->setCurrentIndex(0);
        frame->HookEd->setText("7");
        // Answers are queued before the click, because the questions are asked while the save is
        // running.
        dialogs.answer(mrYes);
        dialogs.answer(mrYes); // more copies than the key's total
        frame->EdSaveBtn->click();
        EXPECT_TRUE(frame->EdPanel->isHidden());
        EXPECT_TRUE(frame->CopiesGrid->isEnabled());
        window->WindowCloseBtnClick();
    });
    frame->ShowStampedKeys(form, key);
    EXPECT_EQ(column(0).size(), 4u + 12u);
    // The one piece from SetUp plus the twelve new ones.
    EXPECT_EQ(db.countActive(kKindKeyPiece), 13);
    const std::int32_t piece = FindKeyPiece(key, "012");
    ASSERT_NE(piece, 0);
    EXPECT_EQ(db.firstLink(piece, kKindCabinet), chemie);
    EXPECT_EQ(db.getField(piece, "po"), "7");
    // Saving in the panel is done on the spot and leaves no action for the caller.
    EXPECT_EQ(frame->Action, kCopyNone);
}

TEST_F(StampedKeysFrameTest, EditingAPlaceReportsACopyWithoutPieceAndKeepsThePanelWhenBlocked)
{
    whileShown([this](TWindowFrame* window) {
        select("3");
        frame->GridPopupMenuPopup();
        frame->EditDepotMenu->trigger();
        // Editing a place keeps the marking fixed; the field is open for new copies.
        EXPECT_FALSE(frame->StampEd->isEnabled());
        EXPECT_EQ(frame->StampEd->text(), "3");
        frame->EdSaveBtn->click();
        // Copy 3 is known from its holding and has no piece that could take a place, so the save
        // reports its marking and closes the panel.
        EXPECT_EQ(dialogs.last().text, lngNumberedTextRec(kCopyTextNoPiece).Text + " (3)");
        EXPECT_TRUE(frame->EdPanel->isHidden());

        select("1");
        frame->GridPopupMenuPopup();
        frame->EditDepotMenu->trigger();
        EXPECT_EQ(frame->CabinetCombo->currentText(), "Chemie");
        EXPECT_EQ(frame->HookEd->text(), "C4");
        frame->HookEd->setText("C5");
        FileLock foreign;
        // Holding the database's lock file from a second lock makes the save fail to get write
        // access.
        ASSERT_EQ(foreign.acquire(db.fileName() + ".wpf"), LockOutcome::Acquired);
        frame->EdSaveBtn->click();
        foreign.release();
        EXPECT_FALSE(frame->EdPanel->isHidden()) << "write access refused: the panel stays";
        // The retry uses the input still in the panel, so "C5" arrives without being typed again.
        frame->EdSaveBtn->click();
        EXPECT_TRUE(frame->EdPanel->isHidden());
        window->WindowCloseBtnClick();
    });
    frame->ShowStampedKeys(form, key);
    EXPECT_EQ(db.countActive(kKindKeyPiece), 1) << "no piece for the copy known from its holding";
    EXPECT_EQ(db.getField(FindKeyPiece(key, "1"), "po"), "C5");
}

TEST_F(StampedKeysFrameTest, KeysPageButtonCarriesTheChosenActionOut)
{
    TransferPage transfer;
    SetPageFrame(pgTransfer, &transfer);
    // The button handler gets just the form, so the key comes from the view state.
    viewState().setCurrentKeyId(key);
    whileShown([](TWindowFrame* window) {
        // The button makes a frame of its own, so the shown one is taken from the window and not
        // from the fixture's member.
        auto* shown = qobject_cast<TStampedKeysFrame*>(window->content());
        ASSERT_NE(shown, nullptr);
        TGridCells& cells = shown->CopiesGrid->cells();
        for (int row = cells.fixedRows(); row < cells.rowCount(); ++row)
            if (cells.cell(0, row) == " 2")
                cells.setRow(row);
        shown->GridPopupMenuPopup();
        shown->FoundMenu->trigger();
    });
    KeyStampBtnClick(form);
    // Finding copy 2 starts a transfer of kind 6 for the person who had lost it.
    EXPECT_EQ(transfer.starts, (std::vector<std::string>{"6:" + std::to_string(person) + ":2"}));
    // The one frame left is the fixture's, which is still a child of the form because it was not
    // shown in this test.
    EXPECT_EQ(form->findChildren<TStampedKeysFrame*>().size(), 1) << "the button's own frame is freed";
}

} // namespace
