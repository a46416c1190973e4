// The keys page's link tabs: the grand-master-key display, what a key ring's tabs list, the start of link editing,
// copying links from one key onto another (with the right and record lock of the target) and taking a key off a
// ring.
#include "FramesTestSupport.h"

#include "frames/KeyHoldersUnit.h"
#include "frames/KeyLinksUnit.h"
#include "store/HolderLists.h"
#include "store/KeySystems.h"

namespace
{

// Drives TKeyLinks through test pages over a small key database and reads back what the link tabs
// show. Calling show goes through the links' page to page.showKey, and the callback given to that
// page object runs ShowLinksOfCurrent, which fills the frames and RingKeys. SetUp has to create
// the records, captions and callbacks before the first show. Later edits to the data go through
// change, followed by a new show. The transfer page only counts its starts, so a test can tell a
// begun take-back from a mere change of view.
class TCountingTransferPage : public IPageView
{
public:
    bool startTransfer(int, std::int32_t, std::int32_t, const std::string&, const std::string&, const std::string&,
                       std::int32_t, const TItemList*, const std::string&, const std::string&) override
    {
        ++started;
        return true;
    }
    int started = 0;
};

class KeyLinksTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        InstallKindFormatters(*db);
        change([&](TMiniDB& d) {
            d.setField(50, "ks", "1");
            // A door of system 2, there so that a list of system 1's doors has something to leave
            // out.
            door52 = d.newRecord(3);
            d.setField(door52, "n", "Tür 52");
            d.setField(door52, "ks", "2");
            d.link(21, 51, 6, 3); // the cellar door's cylinder is of system 1
            ring = d.newRecord(14);
            d.setField(ring, "n", "Bund Nord");
        });
        db->rebuildListTexts();
        for (TLinkingFrame* frame : {&doors, &cylinders, &groups})
            frame->HasTab = true;
        // The bare captions are the baseline: tests compare against them or against
        // MarkedTabCaption of the same word.
        doors.TabCaption = "Türen";
        cylinders.TabCaption = "Zylinder";
        groups.TabCaption = "Schließgruppen";
        links.InitFrames();
        links.Holders = &holders;
        // These callbacks read the fixture's fields at call time, so a test changes the page's
        // system or type by assigning the member.
        linksPage.show = [this](std::int32_t id) { return page.showKey(id); };
        linksPage.keySystem = [this] { return keySystem; };
        linksPage.keyType = [this] { return keyType; };
        linksPage.keySystemEnabled = [this](bool on) { keySystemEnabled = on; };
        links.Page = &linksPage;
        SetPageFrame(pgTransfer, &transfer);
    }
    // The page registration points at a member of this fixture, so it is cleared before the
    // fixture goes.
    void TearDown() override
    {
        SetPageFrame(pgTransfer, nullptr);
        FramesDbTest::TearDown();
    }
    // The bracket is destroyed before the write access, so the update ends while access is still
    // held. A failed ASSERT leaves only this helper, not the calling test.
    void change(const std::function<void(TMiniDB&)>& work)
    {
        TWriteAccess access(*db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(*db);
        work(*db);
    }
    // Sorting makes comparisons independent of display order. Duplicates stay in, so a record
    // listed twice still fails.
    static std::vector<std::int32_t> ids(const std::vector<TLinkLine>& lines)
    {
        std::vector<std::int32_t> out;
        for (const TLinkLine& line : lines)
            out.push_back(line.id);
        std::sort(out.begin(), out.end());
        return out;
    }
    void show(std::int32_t id) { links.Page->showKey(id); }

    // Declaration order matters: links is built from the three frames and page from holders, so
    // those come first.
    TLinkingFrame doors, cylinders, groups;
    TKeyLinksPageStandIn linksPage;
    TKeyLinks links{doors, cylinders, groups};
    TKeyHolders holders;
    TKeyHoldersPageStandIn page{holders, [this] { links.ShowLinksOfCurrent(); }};
    TCountingTransferPage transfer;
    std::int32_t door52 = 0, ring = 0;
    std::int32_t keySystem = 1;
    int keyType = 0;
    bool keySystemEnabled = true;
};

TEST_F(KeyLinksTest, AGrandMasterKeyShowsItsSystemOrInDetailAllItsDoors)
{
    show(31);
    EXPECT_TRUE(links.GhsCheckVisible);
    ASSERT_EQ(doors.ViewLines.size(), 1u);
    EXPECT_EQ(doors.ViewLines[0].text, CoreText(19) + " " + KeySystemName(1));
    EXPECT_EQ(doors.LinkedIds.count(), 0);

    // Door 50 counts through its own "ks" of 1 and door 51 through cylinder 21, while door 52 with
    // "ks" 2 stays out.
    links.GhsDoorsDetailedCheckClick(true);
    EXPECT_EQ(ids(doors.ViewLines), (std::vector<std::int32_t>{50, 51}));
}

TEST_F(KeyLinksTest, AGrandMasterKeyWithoutSystemShowsItsLinksAndNoCheckBox)
{
    change([](TMiniDB& d) {
        d.setField(31, "ks", "");
        // The last two arguments are the kinds of the two records in the same order, here key 4
        // and door 3.
        d.link(31, 51, 4, 3);
    });
    show(31);
    EXPECT_FALSE(links.GhsCheckVisible);
    EXPECT_EQ(ids(doors.ViewLines), (std::vector<std::int32_t>{51}));
    EXPECT_EQ(doors.TabCaption, MarkedTabCaption("Türen", true));
}

TEST_F(KeyLinksTest, ARingListsTheCylindersOfItsKeysUnmarkedAndItsKeysWithTheirHoldings)
{
    change([&](TMiniDB& d) {
        // Only key 30 has this cylinder. The ring reaches it through the key and has no link of
        // its own, hence the unmarked tab.
        d.link(30, 20, 4, 6);
        d.link(ring, 30, 14, 4);
        d.link(ring, 31, 14, 4);
        d.setField(30, "own",
                   HolderKeyOf(7, ring) + "=1|2024-01-02|||D1|A1;" + HolderKeyOf(7, ring) + "=1|2024-01-03|||D2|A2");
    });
    // Marked beforehand, so the bare caption expected below proves that the mark is taken off.
    cylinders.TabCaption = MarkedTabCaption("Zylinder", true);
    show(ring);
    EXPECT_EQ(ids(cylinders.ViewLines), (std::vector<std::int32_t>{20}));
    EXPECT_EQ(cylinders.TabCaption, "Zylinder");
    ASSERT_EQ(links.RingKeys.size(), 2u);
    const auto line30 =
        std::find_if(links.RingKeys.begin(), links.RingKeys.end(), [](const TLinkLine& line) { return line.id == 30; });
    ASSERT_NE(line30, links.RingKeys.end());
    // Key 30 has two entries for this ring, so "%1" becomes "2" and their last fields give "A1,
    // A2". Text 13 must contain "%1", because replace throws at npos.
    EXPECT_NE(line30->text.find(" (" + KeyLinksText(13).replace(KeyLinksText(13).find("%1"), 2, "2") + ") (A1, A2)"),
              std::string::npos)
        << line30->text;
}

TEST_F(KeyLinksTest, LinkEditingIsRefusedWhileAnotherWorkstationWritesAndForAGrandMasterKey)
{
    show(30);
    {
        TOtherWorkstation bert(folder(), "Kunde");
        // The lock is on door 51, not on the shown key 30, and still stops link editing.
        ASSERT_TRUE(bert.lock(51));
        EXPECT_FALSE(links.LinkEdBtnClick(doors));
        EXPECT_FALSE(doors.LinkEditMode);
        EXPECT_TRUE(keySystemEnabled);
        ASSERT_FALSE(dialogs.requests().empty());
        EXPECT_NE(dialogs.last().text.find("bert"), std::string::npos) << "the refusal names the workstation";
        bert.unlock(51);
    }
    const std::size_t before = dialogs.requests().size();

    // The type comes from the page callback, so the refusal appears although key 30 is still the
    // one shown.
    keyType = 5;
    EXPECT_FALSE(links.LinkEdBtnClick(doors));
    ASSERT_EQ(dialogs.requests().size(), before + 1);
    EXPECT_EQ(dialogs.last().text, KeyLinksText(16));
    EXPECT_FALSE(doors.LinkEditMode);

    keyType = 0;
    EXPECT_TRUE(links.LinkEdBtnClick(cylinders));
    EXPECT_TRUE(cylinders.LinkEditMode);
    EXPECT_FALSE(keySystemEnabled) << "the locking system stays fixed while links are edited";
    EXPECT_EQ(cylinders.OwnerSystem, 1);
    EXPECT_EQ(doors.OwnerSystem, 0) << "every door is offered";
}

TEST_F(KeyLinksTest, PastingLinksTakesThemOverUnderTheTargetsRightAndLock)
{
    change([](TMiniDB& d) {
        d.link(31, 50, 4, 3);
        d.link(31, 20, 4, 6);
        // Emptied so that the "1" found in the file at the end can only come from the paste.
        d.setField(30, "ks", "");
    });
    show(31);
    ASSERT_TRUE(links.CopyLinksMenuClick());
    EXPECT_FALSE(links.PasteLinksMenuClick()) << "onto the copied key itself: nothing";
    EXPECT_TRUE(dialogs.requests().empty());

    show(30);
    // The target's own edit mode is a separate refusal with its own message, checked before lock
    // and right come into play.
    viewState().setKeyEditMode(kKeyEditing);
    EXPECT_FALSE(links.PasteLinksMenuClick());
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{KeyLinksText(2)});
    viewState().setKeyEditMode(kKeyViewMode);

    {
        TOtherWorkstation bert(folder(), "Kunde");
        ASSERT_TRUE(bert.lock(30));
        EXPECT_FALSE(links.PasteLinksMenuClick()) << "another workstation edits the target";
        EXPECT_FALSE(linkedInFile(30, 3, 50));
        bert.unlock(30);
    }
    auth.Levels[UserCanEditKeys] = UaNo;
    EXPECT_FALSE(links.PasteLinksMenuClick());
    EXPECT_FALSE(linkedInFile(30, 3, 50));
    // Refused pastes keep the source, so the user can try again without copying anew. Only the
    // successful paste resets it to 0.
    EXPECT_EQ(links.LinkSource, 31);

    auth.Levels[UserCanEditKeys] = UaYesAll;
    EXPECT_TRUE(links.PasteLinksMenuClick());
    EXPECT_TRUE(linkedInFile(30, 3, 50));
    EXPECT_TRUE(linkedInFile(30, 6, 20));
    EXPECT_EQ(fieldInFile(30, "ks"), "1");
    EXPECT_EQ(links.LinkSource, 0);
    EXPECT_TRUE(db->itemsLock()->readOwnEntry().empty()) << "the target's lock is given back";
}

TEST_F(KeyLinksTest, CopyingAKeyWithoutLinksIsRefused)
{
    show(30);
    EXPECT_FALSE(links.CopyLinksMenuClick());
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{KeyLinksText(1)});
    EXPECT_FALSE(links.PasteLinksEnabled());
}

TEST_F(KeyLinksTest, RemovingAKeyTheRingHoldsTwiceTakesNothingBackAndNarrowsTheGrid)
{
    change([&](TMiniDB& d) {
        d.link(ring, 30, 14, 4);
        d.link(ring, 31, 14, 4);
        // Two entries belong to the ring and one to E2, so a grid narrowed to the ring shows 2 of
        // 3 holdings.
        d.setField(30, "own",
                   HolderKeyOf(7, ring) + "=1|2024-01-02;" + HolderKeyOf(7, ring) + "=1|2024-01-03;E2=1|2024-01-04");
        d.setField(31, "own", HolderKeyOf(7, ring) + "=1|2024-01-02||||||||{G-31}");
    });
    show(ring);
    // Looks the row up in the current RingKeys on each call, as every show may rebuild that list.
    const auto lineOf = [&](std::int32_t key) {
        for (std::size_t i = 0; i < links.RingKeys.size(); ++i)
            if (links.RingKeys[i].id == key)
                return static_cast<int>(i);
        return -1;
    };
    EXPECT_FALSE(links.LinkKeysPopupPopup().removeKeyEnabled);
    links.SelectRingKey(lineOf(30));
    EXPECT_TRUE(links.LinkKeysPopupPopup().removeKeyEnabled);
    EXPECT_EQ(links.RemoveKeyFromBunch1Click(), 2);
    EXPECT_EQ(transfer.started, 0);
    EXPECT_EQ(viewState().CurrentKeyId(), 30);
    EXPECT_EQ(holders.SeekText, HolderDisplayText(THolderRef{7, ring}));
    // Rows can also hold lines without a holding, so only those with one are counted.
    int shown = 0;
    for (const auto& row : holders.Rows)
        shown += row.holding ? 1 : 0;
    EXPECT_EQ(shown, 2);

    // The first removal switched the page to key 30, so the ring has to be shown again before
    // selecting.
    show(ring);
    links.SelectRingKey(lineOf(31));
    EXPECT_EQ(links.RemoveKeyFromBunch1Click(), 1);
    EXPECT_EQ(transfer.started, 1) << "a single holding is taken back";
}

} // namespace
