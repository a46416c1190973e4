// The keys page driven through its widgets: the view and edit modes of keys, key rings and split copies, the
// buttons without a key, the list views and the seek box, SelectKey, and the functions the main window and the
// doors page use.
#include "frames/ui/FrameKeysView.h"

#include "frames/FramesTestSupport.h"
#include "store/ItemKinds.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"
#include "frames/FrameDoors2Unit.h"
#include "tables/SearchLikeGoogleUnit.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/MainCommands.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/KeySystems.h"

#include <QComboBox>

#include <algorithm>
#include <array>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

namespace
{

// Stands in for the transfer page and notes what it is asked to start, so a test can check the
// request without a real handover. Returning true reports the transfer as started.
class TFakeTransferPage : public IPageView
{
public:
    bool startTransfer(int kind, std::int32_t holderId, std::int32_t cabinetId, const std::string&, const std::string&,
                       const std::string&, std::int32_t quantity, const TItemList* keys, const std::string&,
                       const std::string&) override
    {
        // The last number is the id of the key if the list holds exactly one, otherwise -1, which
        // also covers a null list. The texts are not kept.
        calls.push_back({kind, holderId, cabinetId, quantity, keys && keys->count() == 1 ? keys->get(0) : -1});
        return true;
    }
    std::vector<std::array<std::int64_t, 5>> calls;
};

class FrameKeysViewTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        installQtMessagePump();
        InstallSearchLikeGoogle();
        InitCoreWords();
        LoadKeySystemNames();
        InstallKindFormatters(*db);
        // The list texts are built after the formatters are installed, and before the page fills
        // its list from the client.
        db->rebuildListTexts();
        page = new TFrameKeysView(&parent);
        page->SetupFrame();
        page->refresh();
        parent.resize(1000, 700);
        page->resize(1000, 700);
        parent.show();
    }
    void TearDown() override
    {
        // The registered pages are cleared before the page is deleted, so no pointer to it
        // remains.
        SetPageFrame(pgKeys, nullptr);
        SetPageFrame(pgTransfer, nullptr);
        // The tests install a lambda that captures a local variable by reference; it must not be
        // called after the test has ended.
        pageCallbacks().showPage = nullptr;
        delete page;
        setMessagePump(nullptr);
        FramesDbTest::TearDown();
    }

    // Runs the work under write access and inside an update bracket. Destruction runs in reverse,
    // so the bracket closes while the access is still held. If the access is not granted, the work
    // is skipped and only this function returns; the test goes on with a recorded failure.
    void change(const std::function<void(TMiniDB&)>& work)
    {
        TWriteAccess access(*db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(*db);
        work(*db);
    }
    // Writes straight to the client, past the page, so a test that needs the record in the list
    // calls refresh() afterwards. The id stays 0 if no write access was given.
    std::int32_t newRecord(std::uint8_t kind, const std::string& name)
    {
        std::int32_t id = 0;
        change([&](TMiniDB& d) {
            id = d.newRecord(kind);
            d.setField(id, "n", name);
            d.updateListText(id);
        });
        return id;
    }
    std::vector<std::int32_t> listed() const { return page->keys().ListedIds(); }
    // Calls the change handler directly after setting the text, so listed() can be read at once.
    void seek(const QString& text)
    {
        page->ListingFrame->SeekCombo->setEditText(text);
        page->ListingFrame->SeekComboChange();
    }
    static bool greyed(QWidget* control)
    {
        return control->palette().color(QPalette::Base) == QColor(0xD0, 0xD0, 0xD0);
    }
    // Asks for the control's own hidden flag. isVisible() would also be false for a control on a
    // tab that is not the current one.
    static bool shown(QWidget* control) { return !control->isHidden(); }

    QWidget parent;
    TFrameKeysView* page = nullptr;
};

// ---- modes ----

enum class TRecord { Key, Ring, SplitCopy };
// One row of the table below: a kind of record in view or edit mode, and what the page has to look
// like then.
struct ModeCase {
    const char* name;
    TRecord record;
    bool editing;
    bool systemGreyed;   // locking system, type and lock number
    bool ringSheet;      // "Schlüssel am Bund"
    bool countsReadOnly; // total and minimum
};

class KeysPageModeTest : public FrameKeysViewTest, public testing::WithParamInterface<ModeCase>
{
};

TEST_P(KeysPageModeTest, ShowsTheRecordsInputsAndButtons)
{
    const ModeCase& c = GetParam();
    std::int32_t id = 30;
    if (c.record == TRecord::Ring)
        id = newRecord(kKindKeyRing, "Bund");
    if (c.record == TRecord::SplitCopy) {
        id = newRecord(kKindKey, "Kopie");
        // Being a daughter of key 30 is what makes the new key a split copy; nothing else sets it
        // apart from a plain key.
        change([&](TMiniDB& d) { d.addDaughter(30, id); });
    }
    // The new records were written past the page, so the list is read again before one of them is
    // shown.
    page->refresh();
    page->keys().ShowItem(id);
    if (c.editing) {
        ASSERT_TRUE(page->keys().BeginEdit());
    }
    TFrameKeysView& v = *page;

    EXPECT_EQ(v.NameLabel->text().toStdString(), (c.record == TRecord::Ring ? CoreText(86) : TextKey().Text) + ":");
    for (QWidget* control : std::initializer_list<QWidget*>{v.KeyKeysystemCombo, v.KeyTypeCombo, v.LockNrEd})
        EXPECT_EQ(greyed(control), c.systemGreyed) << control->objectName().toStdString();
    // The lock number can be typed only while editing a record whose system inputs are not grey.
    // KeyEdit gives !true || false, so it is writable; RingEdit gives !true || true, so it stays
    // read-only.
    EXPECT_EQ(v.LockNrEd->isReadOnly(), !c.editing || c.systemGreyed);
    EXPECT_EQ(v.KeyNameEd->isReadOnly(), !c.editing);
    EXPECT_EQ(v.LinkPageControl->isTabVisible(kRingKeysSheet), c.ringSheet);
    EXPECT_TRUE(v.KeyInventoryEd->isReadOnly()) << "the available count is never typed";
    EXPECT_EQ(v.KeyTotalEd->isReadOnly(), c.countsReadOnly);
    EXPECT_EQ(v.MinStockEd->isReadOnly(), c.countsReadOnly);
    // Grey is checked for the total only while editing. In view mode an input can be read-only
    // without being grey, as KeyView expects of the lock number.
    if (c.editing) {
        EXPECT_EQ(greyed(v.KeyTotalEd), c.countsReadOnly);
    }

    // The two groups of buttons change places: these six show in view mode, Save and Cancel while
    // editing.
    for (QToolButton* button : {v.NewBtn, v.EdBtn, v.KillBtn, v.JournalBtn, v.PrintBtn, v.TransferBtn})
        EXPECT_EQ(shown(button), !c.editing) << button->objectName().toStdString();
    for (QToolButton* button : {v.SaveBtn, v.CancelBtn})
        EXPECT_EQ(shown(button), c.editing) << button->objectName().toStdString();
    EXPECT_TRUE(shown(v.KeyStampBtn)) << "keeps its state while editing";
    EXPECT_EQ(v.ListingFrame->isEnabled(), !c.editing);
    EXPECT_EQ(viewState().KeyEditMode(), c.editing ? kKeyEditing : kKeyViewMode);
    EXPECT_EQ(v.currentKey(), id);
}

// KeyEdit is the one case in which the counts can be typed; a split copy keeps them read-only even
// while its other inputs are open. The last argument turns the row's name into the test's name, so
// the names have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Keys, KeysPageModeTest,
                         testing::Values(ModeCase{"KeyView", TRecord::Key, false, false, false, true},
                                         ModeCase{"KeyEdit", TRecord::Key, true, false, false, false},
                                         ModeCase{"RingView", TRecord::Ring, false, true, true, true},
                                         ModeCase{"RingEdit", TRecord::Ring, true, true, true, true},
                                         ModeCase{"SplitCopyEdit", TRecord::SplitCopy, true, false, false, true}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(FrameKeysViewTest, WithoutAKeyPrintShowsWithListedKeysAndIssueIsDisabled)
{
    page->keys().ClearItem();
    // Print needs no current key as long as the list has keys to print, whereas issuing needs one
    // and is shown disabled.
    EXPECT_TRUE(shown(page->PrintBtn));
    EXPECT_TRUE(shown(page->TransferBtn));
    EXPECT_FALSE(page->TransferBtn->isEnabled());
    EXPECT_FALSE(shown(page->EdBtn));
    EXPECT_FALSE(shown(page->KeyStampBtn));

    seek(QStringLiteral("gibtesnicht"));
    ASSERT_TRUE(listed().empty());
    // Clearing again sets the buttons for the list that is now empty, and Print goes too.
    page->keys().ClearItem();
    EXPECT_FALSE(shown(page->PrintBtn));
}

TEST_F(FrameKeysViewTest, ANewKeyRingStartsWithItsWordAndTheRingSheet)
{
    page->keys().NNewBunch1Click();
    EXPECT_EQ(page->keys().EditState, esNew);
    EXPECT_EQ(page->KeyNameEd->text().toStdString(), CoreText(85));
    EXPECT_EQ(page->NameLabel->text().toStdString(), CoreText(86) + ":");
    EXPECT_EQ(page->LinkPageControl->currentIndex(), kRingKeysSheet);
    EXPECT_TRUE(page->KeyInventoryEd->isReadOnly());
    // Until Save the ring is only an edit in progress; afterwards the page's current key is the
    // stored record, whose class proves that a ring and not a key was made.
    page->SaveBtn->click();
    EXPECT_EQ(db->getClass(page->currentKey()), kKindKeyRing);
    EXPECT_EQ(page->keys().EditState, esView);
}

// ---- list ----

TEST_F(FrameKeysViewTest, TheAreaViewFindsAKeyByItsAreaAndTheSystemViewOnlyByName)
{
    change([](TMiniDB& d) { d.setField(30, "area", "Nordflügel"); });
    page->ViewKeyArea1->trigger();
    EXPECT_TRUE(page->ViewKeyArea1->isChecked());
    seek(QString::fromUtf8("Nordflügel"));
    EXPECT_EQ(listed(), std::vector<std::int32_t>{30});

    page->ViewKeyKS1->trigger();
    // The same text that found key 30 in the area view finds nothing here, because this view does
    // not search the area.
    seek(QString::fromUtf8("Nordflügel"));
    EXPECT_TRUE(listed().empty());
    seek(QString::fromUtf8("Schlüssel A"));
    const std::vector<std::int32_t> byName = listed();
    // Looks for key 30 among the results instead of comparing the whole list, since the text may
    // match other keys as well.
    EXPECT_NE(std::find(byName.begin(), byName.end(), 30), byName.end());
}

TEST_F(FrameKeysViewTest, SelectKeyEmptiesASeekTextThatHidesTheKey)
{
    seek(QStringLiteral("Generalschl"));
    // Makes sure that key 30 really is hidden by the seek text before SelectKey has to bring it
    // back.
    ASSERT_EQ(listed(), std::vector<std::int32_t>{31});
    EXPECT_TRUE(page->keys().SelectKey(30));
    EXPECT_TRUE(page->ListingFrame->SeekCombo->currentText().isEmpty());
    EXPECT_EQ(page->ListingFrame->SelectedId(), 30);
    EXPECT_EQ(page->KeyNameEd->text(), QString::fromUtf8("Schlüssel A"));

    ASSERT_TRUE(page->keys().BeginEdit());
    // During an edit the page refuses to show another key, so the input for key 30 is not lost.
    EXPECT_FALSE(page->showItem(31));
    EXPECT_EQ(page->currentKey(), 30);
}

TEST_F(FrameKeysViewTest, OnlyKeyRingsAreListedOnRequest)
{
    const std::int32_t ring = newRecord(kKindKeyRing, "Bund");
    page->refresh();
    page->ShowOnlyBunches1->trigger();
    EXPECT_EQ(listed(), std::vector<std::int32_t>{ring});
    page->ShowOnlyBunches1->trigger();
    // The second trigger switches the restriction off again: keys 30 and 31 and the new ring make
    // 3.
    EXPECT_EQ(listed().size(), 3u);
}

// ---- what the main window and the other pages call ----

TEST_F(FrameKeysViewTest, TheMainMenuAndTheDoorsPageReachThePage)
{
    InstallKeysPage();
    // The free functions and TKeysPageActions find their page through this registration, so they
    // act on the fixture's page.
    SetPageFrame(pgKeys, page);
    int shownPage = -1;
    pageCallbacks().showPage = [&](int p, bool) { shownPage = p; };

    ASSERT_TRUE(KeysPageNewKeyRing());
    EXPECT_EQ(page->keys().NewKind, kKindKeyRing);
    EXPECT_FALSE(KeysPageCanDuplicate()) << "not while editing";
    // Ends the new ring without storing it; the page has to be out of edit mode before the next
    // new key can start.
    page->CancelBtn->click();

    // "gleichnamigen Schlüssel anlegen": the door's name, the locking system, the door's cylinder checked.
    change([](TMiniDB& d) { d.link(50, 20, 3, 6); });
    TKeysPageActions actions;
    ASSERT_TRUE(actions.NewKeyForDoor(50, 1));
    EXPECT_EQ(shownPage, pgKeys);
    EXPECT_EQ(page->keys().NewKind, kKindKey);
    EXPECT_EQ(page->KeyNameEd->text(), QString::fromUtf8("Tür 1"));
    EXPECT_EQ(page->keys().Values["ks"], "1");
    // The cylinder links are already being edited, so the one Save below stores the key together
    // with its link to cylinder 20.
    EXPECT_TRUE(page->keys().LinkCylsFrame.LinkEditMode);
    page->SaveBtn->click();
    const std::int32_t key = page->currentKey();
    EXPECT_EQ(db->getField(key, "n"), "Tür 1");
    EXPECT_TRUE(db->isLinked(key, 6, 20));

    page->keys().ShowItem(30);
    EXPECT_TRUE(KeysPageCanDuplicate());
    const std::int32_t ringId = newRecord(kKindKeyRing, "Bund");
    page->keys().ShowItem(ringId);
    EXPECT_FALSE(KeysPageCanDuplicate());
}

TEST_F(FrameKeysViewTest, IssuingFromTheDoorsPageStartsTheIssueOfTheShownKey)
{
    InstallKeysPage();
    SetPageFrame(pgKeys, page);
    // Takes the place of the transfer page, so the issue ends in its list of calls.
    TFakeTransferPage transfer;
    SetPageFrame(pgTransfer, &transfer);
    int shownPage = -1;
    pageCallbacks().showPage = [&](int p, bool) { shownPage = p; };
    page->keys().ShowItem(30);
    TKeysPageActions actions;
    ASSERT_TRUE(actions.IssueCurrentKey());
    EXPECT_EQ(shownPage, pgTransfer);
    ASSERT_EQ(transfer.calls.size(), 1u);
    // In order: kind, holder, cabinet, quantity and the single key. Holder and cabinet are 0
    // because none is preset.
    EXPECT_EQ(transfer.calls[0], (std::array<std::int64_t, 5>{2, 0, 0, 0, 30})) << "quantity 1 up to 999";
    EXPECT_TRUE(dialogs.requests().empty()) << "an empty count asks nothing";

    // None available: the negative-stock question, and Cancel stops.
    change([](TMiniDB& d) { d.setField(30, "cnt", "0"); });
    // The count was changed past the page, so the key is shown again to bring the 0 into its
    // inputs.
    page->keys().ShowItem(30);
    // The answer is laid ready before the call, because the question is asked and answered within
    // IssueCurrentKey.
    dialogs.answer(mrCancel);
    EXPECT_FALSE(actions.IssueCurrentKey());
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{CoreText(111)});
    // Still the one call from the first issue: after Cancel nothing reached the transfer page.
    EXPECT_EQ(transfer.calls.size(), 1u);
}

} // namespace
