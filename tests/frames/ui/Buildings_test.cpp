// The buildings page driven through its widgets on the page tests' database (buildings 40 "Haus" with the parts
// 41 "Haus A" and 42 "Haus B", 43 "Lager"; doors 50 and 51).
#include "frames/ui/FrameBuildings2View.h"

#include "frames/FramesTestSupport.h"
#include "store/ItemKinds.h"

#include "frames/ui/LinkingFrameView.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/ui/ComboHelpers.h"
#include "store/StoreSession.h"
#include "store/CoreGlobals.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace
{

// The tests click and type in the page's real widgets and then check what reached the file, the
// history and the status log. SetUp builds the view on the test database; the helpers select a
// building, switch to editing and fill the fields, and nothing is stored before the save button is
// clicked. Results are read back from the file or through a second database object, so a change
// that exists only in memory does not pass. Questions need their answer queued before the click,
// because the click runs through to the end before it returns.
class BuildingsPageTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        // The program's display names ("Haus [Nord]") and list texts.
        InstallKindFormatters(*db);
        // Comes after the formatters are installed, so that the list texts are built with the
        // display names, and before the view that shows them.
        db->rebuildListTexts();
        view = std::make_unique<TFrameBuildings2View>(nullptr);
        view->resize(900, 600);
        view->PrepareFrame();
    }
    // The view goes first, while its database still exists. The session may point to the fixture's
    // list of hidden systems, and that pointer must not outlive the fixture.
    void TearDown() override
    {
        view.reset();
        storeSession().HiddenKeySystemsOfUser = nullptr;
        FramesDbTest::TearDown();
    }

    TFrameBuildings2& page() { return view->page(); }
    // Only fills the two fields, as typing would. The texts are passed on as they are, blanks
    // included.
    void enter(const std::string& name, const std::string& second)
    {
        view->BuildingNameEd->setText(QString::fromStdString(name));
        view->BuildingName2Ed->setText(QString::fromStdString(second));
    }
    void edit(std::int32_t id)
    {
        page().ShowItem(id);
        view->EdBtn->click();
        // A fatal check in a helper leaves only the helper; the calling test runs on with the
        // failure recorded.
        ASSERT_EQ(page().EditState, esEditing);
    }
    std::vector<std::string> listTexts() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < view->ListingFrame->ListBox->count(); ++i)
            out.push_back(view->ListingFrame->ListBox->item(i)->text().toStdString());
        return out;
    }
    std::vector<std::string> comboTexts(const QComboBox* combo) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < combo->count(); ++i)
            out.push_back(combo->itemText(i).toStdString());
        return out;
    }
    int statusLines(const std::string& text) const
    {
        int n = 0;
        // An entry counts when either of its two texts matches, and only once when both do.
        for (int i = 0; i < statusLog.count(); ++i)
            if (statusLog.entry(i).detail == text || statusLog.entry(i).functionName == text)
                ++n;
        return n;
    }
    // Looks for the number stored with the entry, not for its text, so the display name may
    // change. Number 0 is the entry for no locking system of the building's own.
    void selectKeySystem(qint64 number)
    {
        const int index = view->KeysystemCombo->findData(QVariant::fromValue(number), Qt::UserRole);
        ASSERT_GE(index, 0) << number;
        view->KeysystemCombo->setCurrentIndex(index);
    }

    std::unique_ptr<TFrameBuildings2View> view;
};

TEST_F(BuildingsPageTest, NewBuildingWithSecondNameIsStoredListedAndLoggedOnce)
{
    view->NewBtn->click();
    ASSERT_EQ(page().EditState, esNew);
    // Asks whether the button would be visible if the view were, so the test needs no window on
    // screen.
    EXPECT_TRUE(view->SaveBtn->isVisibleTo(view.get()));
    EXPECT_FALSE(view->NewBtn->isVisibleTo(view.get()));
    enter("Haus", "Nord");
    view->SaveBtn->click();

    const std::int32_t id = page().CurrentId;
    ASSERT_GT(id, 60);
    EXPECT_EQ(page().EditState, esView);
    EXPECT_EQ(fieldInFile(id, "n"), "Haus");
    EXPECT_EQ(fieldInFile(id, "n2"), "Nord");
    // Comparing the whole history proves both the wording and that a new building with two names
    // is logged once.
    EXPECT_EQ(history, (std::vector<std::string>{"New " + std::to_string(id) + " Haus [Nord]"}));
    EXPECT_EQ(statusLines("User clicked SAVE Building"), 1);
    const auto texts = listTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Haus [Nord]"), texts.end());

    // The same display name again is refused before anything is written, and write access is returned.
    const std::string before = fileBytes();
    view->NewBtn->click();
    // The blanks around the second name are cut off, so this gives "Haus [Nord]" again and clashes
    // with the building just saved.
    enter("Haus", " Nord ");
    view->SaveBtn->click();
    EXPECT_EQ(fileBytes(), before);
    // The refusal happens within a save, so the access must be given back on this way out too;
    // otherwise other workstations would stay locked out.
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_EQ(history.size(), 1u);
    ASSERT_FALSE(boxes(TMsgDlgType::Error).empty());
    EXPECT_NE(boxes(TMsgDlgType::Error).back().find(FrameBuildingsText(2)), std::string::npos);
    EXPECT_EQ(page().EditState, esNew) << "the user may correct the name";
}

TEST_F(BuildingsPageTest, RenameWritesOneRenameLineAndAnUnchangedSaveNone)
{
    edit(43);
    view->BuildingNameEd->setText("Lager Süd");
    view->SaveBtn->click();
    EXPECT_EQ(fieldInFile(43, "n"), "Lager Süd");
    // The history line holds the old name before the sign and the new one behind it, so the old
    // name has to be known before the record is overwritten.
    EXPECT_EQ(history, (std::vector<std::string>{"Ren 43 Lager>Lager Süd"}));

    edit(43);
    view->SaveBtn->click();
    // Still the one line from the rename: saving without a change leaves edit mode but logs
    // nothing.
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(page().EditState, esView);
}

TEST_F(BuildingsPageTest, BuildingsWithPartsAreNoPartsAndPartsGetNoParts)
{
    edit(43);
    // Only "Haus" is offered to "Lager". The parts 41 and 42 are left out, as a part may not have
    // parts, and so is the building itself.
    EXPECT_EQ(comboTexts(view->ParentHouseCombo), (std::vector<std::string>{"-", "Haus"}));
    // Cancelling returns the page to view mode, so that the next building can be selected and
    // edited.
    view->CancelBtn->click();

    edit(40); // has parts: stays a building of its own
    EXPECT_EQ(comboTexts(view->ParentHouseCombo), (std::vector<std::string>{"-"}));
    view->CancelBtn->click();

    edit(41); // a part keeps its mother as the only other choice
    EXPECT_EQ(comboTexts(view->ParentHouseCombo), (std::vector<std::string>{"-", "Haus"}));
    EXPECT_EQ(view->ParentHouseCombo->currentText(), "Haus");
    view->CancelBtn->click();

    // Making "Lager" a part of "Haus" through the combo.
    edit(43);
    // Index 1 is "Haus", behind the "-" entry, as the first check in this test has shown for the
    // same building.
    view->ParentHouseCombo->setCurrentIndex(1);
    view->SaveBtn->click();
    readFile([](TMiniDB& other) { EXPECT_EQ(other.motherOf(43), 40); });
}

TEST_F(BuildingsPageTest, OwnLockingSystemIsStoredAndRemovedAgain)
{
    edit(43);
    selectKeySystem(1001);
    view->SaveBtn->click();
    EXPECT_EQ(fieldInFile(43, "ks"), "1001");

    edit(43);
    // Choosing none clears the stored number; the field then reads as empty and not as "0".
    selectKeySystem(0);
    view->SaveBtn->click();
    EXPECT_EQ(fieldInFile(43, "ks"), "");
}

TEST_F(BuildingsPageTest, ExportMarksFollowTheMenuItemAndTheListGoesWithTheLastMark)
{
    page().ShowItem(40);
    view->MarkHouseForExportMenu->trigger();
    // The list does not exist until the first mark is set, so code that reads it has to expect a
    // null pointer.
    ASSERT_NE(viewState().ExportMarkedBuildings, nullptr);
    EXPECT_EQ(viewState().ExportMarkedBuildings->indexOf(40), 0);
    page().ShowItem(43);
    // Sent by hand because the check mark is brought up to date when the menu opens. Without it
    // the item would still show the state of building 40, which was marked before.
    emit view->ListPopup->aboutToShow();
    EXPECT_FALSE(view->MarkHouseForExportMenu->isChecked());
    page().ShowItem(40);
    emit view->ListPopup->aboutToShow();
    EXPECT_TRUE(view->MarkHouseForExportMenu->isChecked());
    // A second trigger on a marked building takes the mark away. It was the only one, so the list
    // itself goes as well.
    view->MarkHouseForExportMenu->trigger();
    EXPECT_EQ(viewState().ExportMarkedBuildings, nullptr);
}

// The doors tab shows only the doors the user may see; the delete asks the database.
TEST_F(BuildingsPageTest, DeleteIsRefusedWhileTheBuildingHoldsADoorTheUserCannotSee)
{
    // Door 50 gets locking system 7, which is then hidden from the user: the link is in the
    // database, but the page cannot show it.
    db->link(50, 43, kKindDoor, kKindBuilding);
    db->setKeySystem(50, 7);
    db->flushCacheAndSaveDB();
    auth.HiddenKeySystems.add(7);
    // The session holds a pointer to the fixture's list, not a copy, which is why TearDown has to
    // clear it.
    storeSession().HiddenKeySystemsOfUser = &auth.HiddenKeySystems;
    page().ShowItem(43);
    EXPECT_EQ(view->DoorsLinkingFrame->Listbox->count(), 0) << "the hidden door is not shown";

    view->KillBtn->click();
    // The refusal cannot rest on the doors tab, which is empty here. Deleting would leave door 50
    // pointing to a building that is gone.
    EXPECT_EQ(boxes(TMsgDlgType::Error), (std::vector<std::string>{FrameBuildingsText(5)}));
    EXPECT_TRUE(history.empty());
    readFile([](TMiniDB& other) {
        EXPECT_TRUE(other.isActive(43));
        EXPECT_TRUE(other.isLinked(50, kKindBuilding, 43));
    });
}

TEST_F(BuildingsPageTest, DeleteWritesTheHistoryLineAndRemovesLinksToBuildingsThatAreGone)
{
    // Left behind elsewhere: building 42 is gone, a door and a key holder still point to it.
    TOtherWorkstation bert(folder(), "Kunde");
    const std::int32_t holder = 60;
    // The links are made after 42 is deleted, so they are stale from the beginning. Door 51 and
    // key holder 60 stand for the two kinds that must be repaired.
    bert.change([](TMiniDB& other) {
        ASSERT_TRUE(other.deleteRecord(42));
        other.putRecordLine(60, "i=60,c=5,n=Anna");
        other.link(51, 42, kKindDoor, kKindBuilding);
        other.link(60, 42, kKindPerson, kKindBuilding);
    });
    // Brings in what the other workstation wrote before the page works on building 43.
    page().Refresh();
    page().ShowItem(43);
    dialogs.answer(mrYes);
    view->KillBtn->click();

    EXPECT_EQ(history, (std::vector<std::string>{"Del 43 Lager"}));
    // After the delete no building is selected any more.
    EXPECT_EQ(page().CurrentId, 0);
    readFile([&](TMiniDB& other) {
        EXPECT_FALSE(other.isActive(43));
        // Neither record was ever linked to 43. Deleting any building also clears first links to
        // buildings deleted earlier, for doors and key holders alike.
        EXPECT_EQ(other.firstLink(51, kKindBuilding), 0);
        EXPECT_EQ(other.firstLink(holder, kKindBuilding), 0);
    });
    EXPECT_FALSE(db->hasWriteAccess());
}

TEST_F(BuildingsPageTest, DeleteAnsweredNoChangesNothing)
{
    page().ShowItem(43);
    const std::string before = fileBytes();
    dialogs.answer(mrNo);
    view->KillBtn->click();
    // Equal bytes show that nothing is written before the question is answered, and the building
    // stays selected.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(page().CurrentId, 43);
    EXPECT_TRUE(history.empty());
}

TEST_F(BuildingsPageTest, ComponentsKeepTheirDesignNames)
{
    // The lookup goes by the object name set on each widget, so renaming one breaks this test even
    // when its member keeps its name.
    for (const char* name : {"NewBtn", "EdBtn", "SaveBtn", "CancelBtn", "KillBtn", "BuildingNameEd", "BuildingName2Ed",
                             "ParentHouseCombo", "BuildingAdrEd", "KeysystemCombo", "BuildingRemMemo",
                             "DoorsLinkingFrame", "PersLinkingFrame", "ListingFrame"})
        EXPECT_NE(view->findChild<QWidget*>(name), nullptr) << name;
}

} // namespace
