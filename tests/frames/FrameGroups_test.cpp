// The key-groups page: names unique within a locking system, link editing bound to the locking system, the sheet
// shown first, deleting with links, and the save that stops at a refused link.
#include "FramesTestSupport.h"

#include "frames/FrameGroupsUnit.h"
#include "store/ItemKinds.h"

#include <algorithm>

namespace
{

// The page is built with the fixture but set up only after the base SetUp has run, since the tests
// work on the database that the base class holds. Results are read back mostly from the file, so a
// value that merely sits in the page's memory does not pass.
class FrameGroupsTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        page.SetupGroupsFrame();
    }

    // Counts the active groups in the file whose "n" equals the name exactly. Deleted groups are
    // not listed, and a name stored with blanks around it would not count.
    int groupsNamed(const std::string& name)
    {
        int count = 0;
        readFile([&](TMiniDB& other) {
            TItemList ids;
            (void)other.listActiveIdsOfClass(kKindGroup, ids);
            for (TItemValue id : ids)
                count += other.getField(static_cast<std::int32_t>(id), "n") == name ? 1 : 0;
        });
        return count;
    }
    // Gives the position of an item among the check lines, which is what SetChecked takes, or -1
    // when the item is not offered.
    static int lineOf(const TLinkingFrame& frame, std::int32_t id)
    {
        const auto found = std::find_if(frame.CheckLines.begin(), frame.CheckLines.end(),
                                        [id](const TLinkLine& line) { return line.id == id; });
        return found == frame.CheckLines.end() ? -1 : static_cast<int>(found - frame.CheckLines.begin());
    }
    // The text of this workstation's own lock entry: it contains the ids of the records held, and
    // is empty once none is held.
    std::string ownLocks() { return db->itemsLock()->readOwnEntry(); }

    TFrameGroups page;
};

TEST_F(FrameGroupsTest, ANameIsUniqueWithinItsLockingSystemOnEverySave)
{
    page.ShowItem(11);
    ASSERT_TRUE(page.BeginEdit());
    // The blanks do not make the name a different one: it is refused as a twin of "Alpha", and the
    // later save stores it as "Alpha" without them.
    page.Values["n"] = " Alpha ";
    const std::string before = fileBytes();
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Duplicate);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{FrameGroupsText(2) + "\r" + CoreText(119)});
    // A refused save leaves the file byte for byte as it was, gives the write access back and
    // stays in edit mode, so the same input can be corrected and saved again.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_EQ(page.EditState, esEditing);

    // Another locking system takes the name.
    page.Values["ks"] = "2";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(11, "n"), "Alpha");
    EXPECT_EQ(fieldInFile(11, "ks"), "2");

    // A twin made elsewhere is refused even when nothing changed.
    {
        TOtherWorkstation bert(folder(), "Kunde");
        // Group 10 follows group 11 into system 2, so both are now called "Alpha" there. The block
        // ends the other workstation before the page loads the record again.
        bert.change([](TMiniDB& other) { other.setField(10, "ks", "2"); });
    }
    page.ShowItem(11);
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Duplicate);
}

TEST_F(FrameGroupsTest, LinkEditingNeedsALockingSystemAndThenFixesIt)
{
    page.NewBtnClick();
    page.Values["n"] = "Gamma";
    EXPECT_FALSE(page.LinkEdBtnClick(page.LinkCylsFrame));
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{FrameGroupsText(4)});
    EXPECT_FALSE(page.LinkCylsFrame.LinkEditMode);
    // The refusal changes nothing on the page: the system can still be chosen and the new group is
    // still being entered.
    EXPECT_TRUE(page.KeySystemEnabled);
    EXPECT_EQ(page.EditState, esNew);

    page.Values["ks"] = "1";
    ASSERT_TRUE(page.LinkEdBtnClick(page.LinkCylsFrame));
    // From here on the system is locked on the page, because the lines offered for linking were
    // gathered for the system chosen before.
    EXPECT_FALSE(page.KeySystemEnabled);
    EXPECT_TRUE(page.LinkCylsFrame.LinkEditMode);
    EXPECT_GE(lineOf(page.LinkCylsFrame, 20), 0);
    EXPECT_GE(lineOf(page.LinkCylsFrame, 21), 0);

    // A new group without a locking system saves.
    page.CancelBtnClick();
    page.NewBtnClick();
    page.Values["n"] = "Delta";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(groupsNamed("Delta"), 1);
}

TEST_F(FrameGroupsTest, AGroupWithCylindersButNoSubgroupsOpensOnTheCylindersSheet)
{
    {
        // The access is taken before the bracket, so on leaving the block the bracket closes while
        // the write access is still held.
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        // Group 10 gets cylinder 20. Group 11 then gets 10 as a subgroup from its own side only,
        // so 10 has a cylinder and no subgroup, and 11 the reverse.
        db->link(10, 20, 7, 6);
        db->addLinkOneWay(11, 10, 7);
    }
    page.ShowItem(10);
    EXPECT_EQ(page.ActiveSheet, LinkCylsSheet);
    // The caption is compared with its own marked form, so this holds only if the mark is already
    // there and marking it again changes nothing.
    EXPECT_EQ(page.LinkCylsFrame.TabCaption, MarkedTabCaption(page.LinkCylsFrame.TabCaption, true));
    EXPECT_EQ(page.LinkSubgroupsFrame.TabCaption, MarkedTabCaption(page.LinkSubgroupsFrame.TabCaption, false));
    // The parent with subgroups and no cylinders goes back to the subgroups sheet.
    page.ShowItem(11);
    EXPECT_EQ(page.ActiveSheet, LinkSubgroupsSheet);
}

TEST_F(FrameGroupsTest, AGroupWithLinkedKeysIsDeletedAfterTheQuestionWithItsLinks)
{
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->link(10, 30, 7, 4);
    }
    page.ShowItem(10);
    ASSERT_EQ(page.LinkKeysFrame.ViewLines.size(), 1u);
    // The answer is scripted before the click, because the question is asked and answered inside
    // KillBtnClick.
    dialogs.answer(mrYes);
    page.KillBtnClick();
    EXPECT_EQ(dialogs.requests().size(), 1u);
    EXPECT_FALSE(activeInFile(10));
    // Looks from the key's side: key 30 must not go on pointing at a group that is gone.
    EXPECT_FALSE(linkedInFile(30, 7, 10));
}

// A save that stops at a refused link keeps the page in edit mode with the record's lock held; the record it
// created is the one being edited from then on, named, and the retry makes no second one.
TEST_F(FrameGroupsTest, AStoppedSaveKeepsTheLockAndTheRetrySavesIntoTheSameRecord)
{
    page.NewBtnClick();
    page.Values["n"] = "Gamma";
    page.Values["ks"] = "1";
    ASSERT_TRUE(page.LinkEdBtnClick(page.LinkCylsFrame));
    // The tick lives only in the page until the save, which is when cylinder 20 has to be free to
    // take the link.
    page.LinkCylsFrame.SetChecked(lineOf(page.LinkCylsFrame, 20), true);
    auto bert = std::make_unique<TOtherWorkstation>(folder(), "Kunde");
    ASSERT_TRUE(bert->lock(20));

    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::LinksRefused);
    const std::int32_t id = page.CurrentId;
    // The id is already set, because the group's own record is written before its links are tried.
    ASSERT_NE(id, 0);
    EXPECT_NE(page.EditState, esView);
    EXPECT_TRUE(page.LinkCylsFrame.LinkEditMode);
    EXPECT_EQ(groupsNamed("Gamma"), 1);
    EXPECT_EQ(fieldInFile(id, "n"), "Gamma") << "never a nameless active record";
    // Two different holds: the write access to the file is given back so that others can work,
    // while the lock on the one record stays.
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_NE(ownLocks().find(std::to_string(id)), std::string::npos);
    EXPECT_FALSE(bert->lock(id)) << "the other workstation cannot take the record meanwhile";

    bert->unlock(20);
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(page.CurrentId, id);
    EXPECT_EQ(page.EditState, esView);
    EXPECT_EQ(groupsNamed("Gamma"), 1);
    EXPECT_TRUE(linkedInFile(id, 6, 20));
    EXPECT_EQ(ownLocks(), "");
    EXPECT_TRUE(bert->lock(id));
}

TEST_F(FrameGroupsTest, AStoppedSaveOfAnExistingGroupKeepsItsLock)
{
    page.ShowItem(10);
    ASSERT_TRUE(page.BeginEdit());
    ASSERT_TRUE(page.LinkEdBtnClick(page.LinkSubgroupsFrame));
    // Here the refusal comes from a subgroup, and the lock that must survive was taken by
    // BeginEdit on a record that already existed.
    page.LinkSubgroupsFrame.SetChecked(lineOf(page.LinkSubgroupsFrame, 11), true);
    TOtherWorkstation bert(folder(), "Kunde");
    ASSERT_TRUE(bert.lock(11));
    page.Values["r"] = "neu";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::LinksRefused);
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_FALSE(bert.lock(10));
    page.CancelBtnClick();
    // Cancelling ends the edit and gives the lock back, so the other workstation can now take
    // group 10.
    EXPECT_TRUE(bert.lock(10));
}

} // namespace
