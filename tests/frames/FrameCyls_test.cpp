// The cylinders page: stock shown, the save's field rules and name check, the list view per user, the no-keys
// rule, the notice about doors with further cylinders, the edit guard with the doors page, the stopped save, and
// the holdings grid with its actions.
#include "FramesTestSupport.h"

#include "foundation/DateUnit.h"
#include "frames/FrameCylsUnit.h"
#include "frames/PrintService.h"
#include "shell/MainCommands.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/LocksmithDB.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"
#include "support/FakeServices.h"
#include "support/LanguageTables.h"

#include <algorithm>
#include <optional>

namespace
{

// Stands in for the doors page with the two answers set by the test: whether it edits and which
// door it shows.
class TFakeDoorsPage : public IPageView
{
public:
    bool editing() const override { return isEditing; }
    std::int32_t currentId() const override { return shown; }
    bool isEditing = false;
    std::int32_t shown = 0;
};

// Records what the page hands over and answers with the scripted pick and outcome, so the tests
// can look at the job, the content and the receipts.
class TCylsPrintService : public TReceiptPrintingStub
{
public:
    TPrintResult PrintList(const TPrintJob& job) override
    {
        lastJob = job;
        // The content is asked for without checking that the job has a callback, so this fake
        // suits jobs that carry one. Done needs both a content and succeed.
        content = job.content(pick);
        return {content && succeed ? TPrintOutcome::Done : TPrintOutcome::Failed, pick};
    }
    bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList>) override
    {
        // The holding is owned by this call and gone when it returns, so its record and holder
        // type are noted down here.
        receipts.emplace_back(static_cast<std::int32_t>(holding->item), holding->holderType);
        return true;
    }
    TPrintJob lastJob;
    // The first number is the index of the chosen entry: 1 takes the second choice, the listed
    // cylinders.
    TPrintPick pick{1, "Liste.htm", false};
    std::optional<TPrintContent> content;
    // Set to false, the output fails even though the page delivered its content.
    bool succeed = true;
    std::vector<std::pair<std::int32_t, std::int32_t>> receipts; // record, holder type
};

class FrameCylsTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        // The formatters must be in place before the list texts are rebuilt, and the page is set
        // up on the finished texts.
        InstallKindFormatters(*db);
        db->rebuildListTexts();
        page.SetupFrame();
    }
    void TearDown() override
    {
        // Service and page slot may point to objects local to a test. Clearing them here also
        // covers a test that an ASSERT ended early.
        installService<IReceiptPrinting>(nullptr);
        SetPageFrame(pgDoors, nullptr);
        FramesDbTest::TearDown();
    }

    // Changes made by this workstation under write access.
    void change(const std::function<void(TMiniDB&)>& work)
    {
        TWriteAccess access(*db);
        ASSERT_TRUE(access.held());
        // Declared after the access, so the update closes while the access is still held.
        TUpdateBracket update(*db);
        work(*db);
    }
    // Returns the new door's id, or 0 when the write access was not granted and the work never
    // ran.
    std::int32_t newDoor(const std::string& name)
    {
        std::int32_t id = 0;
        change([&](TMiniDB& d) {
            id = d.newRecord(3);
            d.setField(id, "n", name);
        });
        return id;
    }
    // Adds the holding through ChangeHolding, not by writing the "own" field by hand. The quantity
    // comes as text; std::atoll turns text without a leading number into 0.
    void addHolding(std::int32_t item, std::int32_t holderType, const std::string& quantity, TPackedDate date)
    {
        std::string guid;
        ASSERT_TRUE(ChangeHolding(guid, item, false, THolderRef{holderType, 0}, std::atoll(quantity.c_str()), date, 0,
                                  "", "", "", "", "", 0, ""));
    }
    // Counts in the file and not in the page's memory, among active cylinders with exactly this
    // name, so a second record made by a repeated save would show.
    int cylindersNamed(const std::string& name)
    {
        int count = 0;
        readFile([&](TMiniDB& other) {
            TItemList ids;
            (void)other.listActiveIdsOfClass(kKindCylinder, ids);
            for (TItemValue id : ids)
                count += other.getField(static_cast<std::int32_t>(id), "n") == name ? 1 : 0;
        });
        return count;
    }
    // Position of the record in the check list, or -1 when it is not offered.
    static int lineOf(const TLinkingFrame& frame, std::int32_t id)
    {
        const auto found = std::find_if(frame.CheckLines.begin(), frame.CheckLines.end(),
                                        [id](const TLinkLine& line) { return line.id == id; });
        return found == frame.CheckLines.end() ? -1 : static_cast<int>(found - frame.CheckLines.begin());
    }
    // The text of this workstation's own lock entry; the tests take an empty one as proof that no
    // lock was left behind.
    std::string ownLocks() { return db->itemsLock()->readOwnEntry(); }

    TFrameCyls page;
};

TEST_F(FrameCylsTest, StockShowsTheAvailablePiecesUnclampedAndNothingWithoutATotal)
{
    // A third door beside 50 and 51 brings the links above the total: 2 - 3 = -1, which must be
    // shown as it is and not as 0.
    const std::int32_t d3 = newDoor("Tür 3");
    change([&](TMiniDB& d) {
        d.setField(20, "total", "2");
        for (std::int32_t door : {50, 51, d3})
            d.link(20, door, 6, 3);
    });
    page.ShowItem(20);
    EXPECT_EQ(page.Values["ccnt"], "2");
    EXPECT_EQ(page.CountText, "-1");

    page.ShowItem(21);
    // Without a total the count stays empty. A 0 would claim that the pieces had been counted.
    EXPECT_EQ(page.Values["ccnt"], "");
    EXPECT_EQ(page.CountText, "");
}

TEST_F(FrameCylsTest, ASaveMovesTheOlderTotalIntoCcntAndKeepsAnOtherLockingKind)
{
    // Both totals are set to different values, so the result tells which one was used: 3 comes
    // from "total", 7 would come from "ccnt".
    change([](TMiniDB& d) {
        d.setField(20, "total", "3");
        d.setField(20, "ccnt", "7");
        d.setField(20, "k605", " X");
    });
    page.ShowItem(20);
    EXPECT_EQ(page.Values["ccnt"], "3") << "the older total wins while it exists";
    // The unknown kind with its leading blank is added as a sixth entry, so the combo can show it
    // and a save does not lose it.
    EXPECT_EQ(page.LockTypes, (std::vector<std::string>{"", "E", "I", "M", "Z", " X"}));
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(fieldInFile(20, "ccnt"), "3");
    // The older field must be emptied, because while it exists it would win over a later change to
    // "ccnt".
    EXPECT_EQ(fieldInFile(20, "total"), "");
    EXPECT_EQ(fieldInFile(20, "k605"), " X") << "the combo's text is stored untrimmed";
    page.ShowItem(21);
    // The added entry belongs to the cylinder that brought it; the next one gets the plain list
    // back.
    EXPECT_EQ(page.LockTypes, kLockTypeEntries);
}

TEST_F(FrameCylsTest, TheDisplayNameIsUniquePerLockingSystem)
{
    page.ShowItem(21);
    ASSERT_TRUE(page.BeginEdit());
    // Cylinder 20 already has this name in the same locking system.
    page.Values["n"] = "Zyl 12";
    const std::string before = fileBytes();
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Duplicate);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{FrameCylsText(2) + "\r" + FrameCylsText(3)});
    // The check comes before the writing, so a refused save leaves the file as it was.
    EXPECT_EQ(fileBytes(), before);

    // A second name makes another display name.
    page.Values["n2"] = "B";
    // The refusal left the page editing, so the corrected input can be saved without a new
    // BeginEdit.
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(db->getDisplayName(21), "Zyl 12 [B]");

    // Only the locking system changes, onto one that holds the name: refused.
    change([](TMiniDB& d) {
        d.setField(20, "n2", "B");
        d.setField(20, "ks", "2");
    });
    page.ShowItem(21);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["ks"] = "2";
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Duplicate);

    // Name and locking system unchanged: never checked, even with a twin made meanwhile.
    page.Values["ks"] = "1";
    // Cylinder 20 returns to system 1 and is now a true twin of 21. The save still passes, because
    // the page's name and system equal what 21 already has.
    change([](TMiniDB& d) { d.setField(20, "ks", "1"); });
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
}

TEST_F(FrameCylsTest, TheListViewFollowsTheUsersSettingAndOnlyDigitsZeroAndOne)
{
    // The view is stored with the user, so one must be logged in before it is set.
    auth.LoginUser(db.get(), 2, false);
    const std::string byKeySystem = db->getListText(20, false);
    page.SetCylinderView(1, true, true);
    EXPECT_EQ(page.CylinderView, 1);
    EXPECT_EQ(db->getIniValue(2, "CylName"), "1");
    EXPECT_NE(db->getListText(20, false), byKeySystem);
    // 2 is no valid view: the page and the stored setting both stay at 1.
    page.SetCylinderView(2, true, true);
    EXPECT_EQ(page.CylinderView, 1);
    EXPECT_EQ(db->getIniValue(2, "CylName"), "1");

    // A second page shows that the setting is read back during SetupFrame and does not just live
    // in the first page.
    TFrameCyls fresh;
    fresh.SetupFrame();
    EXPECT_EQ(fresh.CylinderView, 1);
    fresh.ViewCylKS1Click();
    EXPECT_EQ(db->getIniValue(2, "CylName"), "0");
}

TEST_F(FrameCylsTest, TheNoKeysRuleTogglesFourAndKeepsKeyLinks)
{
    // The field starts with another entry and the cylinder with a key link, so the test sees that
    // the toggle leaves both alone.
    change([](TMiniDB& d) {
        d.setField(20, "dnl", "3");
        d.link(20, 30, 6, 4);
    });
    page.ShowItem(20);
    page.CylCannotKeys1Click();
    // The 4 is appended behind ";": "3" becomes "3;4". The second click takes out the 4 and keeps
    // the 3.
    EXPECT_EQ(fieldInFile(20, "dnl"), "3;4");
    // The second line of the message appears because key 30 is still linked; the rule does not
    // remove that link.
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{FrameCylsText(7) + "\r\n" + FrameCylsText(32)});
    EXPECT_TRUE(linkedInFile(20, 4, 30));
    EXPECT_TRUE(page.CylsPopupLook().cannotKeysChecked);

    page.CylCannotKeys1Click();
    EXPECT_EQ(fieldInFile(20, "dnl"), "3");
    page.ShowItem(21);
    page.CylCannotKeys1Click();
    EXPECT_EQ(fieldInFile(21, "dnl"), "4");
    EXPECT_EQ(boxes(TMsgDlgType::Information).back(), FrameCylsText(7)) << "no key links, no hint";
    // The toggle saves outside an edit, so it has to give back its lock by itself.
    EXPECT_EQ(ownLocks(), "");
}

TEST_F(FrameCylsTest, AfterDoorLinksWereEditedTheNoticeNamesDoorsWithFurtherCylinders)
{
    // Door 51 already has cylinder 21 and will have two after the save, while door 50 gets its
    // first. The notice must therefore name door 51 alone.
    change([](TMiniDB& d) {
        d.link(21, 51, 6, 3);
        d.setField(50, "ks", "1");
        d.setField(51, "ks", "1");
        d.setField(20, "ccnt", "2"); // a piece for each door
    });
    page.ShowItem(20);
    ASSERT_TRUE(page.BeginEdit());
    ASSERT_TRUE(page.LinkEdBtnClick(page.LinkDoorsFrame));
    page.LinkDoorsFrame.SetChecked(lineOf(page.LinkDoorsFrame, 50), true);
    page.LinkDoorsFrame.SetChecked(lineOf(page.LinkDoorsFrame, 51), true);
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(page.DoorsNotice, FrameCylsText(6) + "\rKellertür");
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{page.DoorsNotice});

    // Without door editing no notice.
    ASSERT_TRUE(page.BeginEdit());
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    // The notice belongs to one save; the next save without door editing clears it.
    EXPECT_EQ(page.DoorsNotice, "");
}

TEST_F(FrameCylsTest, ACylinderIsNotEditableWhileTheDoorsPageEditsOneOfItsDoors)
{
    change([](TMiniDB& d) { d.link(20, 50, 6, 3); });
    TFakeDoorsPage doors;
    SetPageFrame(pgDoors, &doors);
    doors.shown = 50;
    // The page being edited shows door 50, which holds cylinder 20, so both pages would change the
    // same link.
    doors.isEditing = true;
    page.ShowItem(20);
    EXPECT_FALSE(page.BeginEdit());
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{FrameCylsText(5)});
    // A refused edit must not leave a lock that keeps others out.
    EXPECT_EQ(ownLocks(), "");
    // The doors page still edits, but a door without this cylinder, and that does not stand in the
    // way.
    doors.shown = 51;
    EXPECT_TRUE(page.BeginEdit());
}

TEST_F(FrameCylsTest, AStoppedLinkSaveKeepsTheLockAndTheRetryMakesNoSecondCylinder)
{
    page.NewBtnClick();
    page.Values["n"] = "Zyl 99";
    page.Values["ks"] = "1";
    ASSERT_TRUE(page.LinkEdBtnClick(page.LinkKeysFrame));
    page.LinkKeysFrame.SetChecked(lineOf(page.LinkKeysFrame, 30), true);
    auto bert = std::make_unique<TOtherWorkstation>(folder(), "Kunde");
    // Another workstation holds key 30, so the link to it cannot be written although the cylinder
    // itself can.
    ASSERT_TRUE(bert->lock(30));

    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::LinksRefused);
    // The cylinder was already saved when the links were refused. The page has to keep this id, or
    // the retry would create another record.
    const std::int32_t id = page.CurrentId;
    ASSERT_NE(id, 0);
    EXPECT_NE(page.EditState, esView);
    EXPECT_EQ(fieldInFile(id, "n"), "Zyl 99");
    // The write access is given up while the user decides, but the lock on the cylinder stays, as
    // the edit is not finished.
    EXPECT_FALSE(db->hasWriteAccess());
    EXPECT_FALSE(bert->lock(id)) << "the page keeps the cylinder's lock";

    // With the key free again the same save goes through: it writes the missing link to the record
    // made before.
    bert->unlock(30);
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    EXPECT_EQ(page.CurrentId, id);
    EXPECT_EQ(cylindersNamed("Zyl 99"), 1);
    EXPECT_TRUE(linkedInFile(id, 4, 30));
    EXPECT_EQ(page.LastKeySystem, 1);
    EXPECT_EQ(ownLocks(), "");
}

TEST_F(FrameCylsTest, TheHoldingsGridListsHoldingsInDateOrderAndKeepsOneRow)
{
    page.ShowItem(20);
    // Without holdings the grid still has one row, which carries no holding. Code working on the
    // selected row must expect a null pointer.
    ASSERT_EQ(page.OwnerRows.size(), 1u);
    EXPECT_EQ(page.SelectedHolding(), nullptr);
    EXPECT_FALSE(page.OwnersPopupPopup().receiptEnabled);
    EXPECT_FALSE(page.OwnersPopupPopup().notDamagedEnabled);
    // Retiring does not depend on a selected holding, unlike the receipt and the revoking.
    EXPECT_TRUE(page.OwnersPopupPopup().retireEnabled);

    // The later date is added first, so the order below can come from sorting and not from the
    // order of entry.
    addHolding(20, kHolderRetired, "1", packDate(2024, 5, 2));
    addHolding(20, kHolderLost, "2", packDate(2023, 1, 9));
    page.ShowItem(20);
    ASSERT_EQ(page.OwnerRows.size(), 2u);
    EXPECT_EQ(page.OwnerRows[0].quantity, "2");
    EXPECT_EQ(page.OwnerRows[0].holding->holderType, kHolderLost);
    EXPECT_EQ(page.OwnerRows[1].holding->holderType, kHolderRetired);
    EXPECT_EQ(page.OwnerRows[0].date, isoDateToDisplayText("2023-01-09"));
    EXPECT_TRUE(page.OwnersPopupPopup().receiptEnabled);
}

TEST_F(FrameCylsTest, RevokingAHoldingRemovesItWithoutAHistoryLine)
{
    addHolding(20, kHolderLost, "2", packDate(2023, 1, 9));
    page.ShowItem(20);
    dialogs.answer(mrCancel);
    // Cancel leaves the holding in place and the row selected, so the next click asks about the
    // same one.
    EXPECT_FALSE(page.NotDamaged1Click());
    EXPECT_EQ(page.OwnerRows.size(), 1u);
    ASSERT_NE(page.SelectedHolding(), nullptr);

    dialogs.answer(mrYes);
    EXPECT_TRUE(page.NotDamaged1Click());
    EXPECT_TRUE(boxes(TMsgDlgType::Error).empty());
    EXPECT_EQ(page.SelectedHolding(), nullptr);
    EXPECT_EQ(fieldInFile(20, "own"), "");
    // Revoking takes the holding back as if it had not happened, so no entry goes into the
    // history.
    EXPECT_TRUE(history.empty());
}

// While the page edits, revoking is refused before anything is asked: showing the cylinder again would end the
// edit and throw away the typed name.
TEST_F(FrameCylsTest, RevokingIsRefusedWhileThePageEdits)
{
    addHolding(20, kHolderLost, "2", packDate(2023, 1, 9));
    page.ShowItem(20);
    ASSERT_TRUE(page.BeginEdit());
    page.Values["n"] = "Zyl 77";
    const std::string locks = ownLocks();
    // There has to be a lock here, or the comparison below would hold for two empty texts.
    ASSERT_NE(locks, "");
    // Yes is ready in advance: if the question were asked after all, the holding would be removed
    // and the test would notice.
    dialogs.answer(mrYes);
    EXPECT_FALSE(page.NotDamaged1Click());
    EXPECT_TRUE(boxes(TMsgDlgType::Confirmation).empty());
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{CoreText(32)});
    EXPECT_EQ(page.EditState, esEditing);
    EXPECT_EQ(ownLocks(), locks) << "the edit lock is still held";
    EXPECT_EQ(page.Values["n"], "Zyl 77");
    EXPECT_NE(fieldInFile(20, "own"), "");
}

// Revoking a holding changes the stock: without the right to edit locking systems nothing is asked or written,
// and neither is the no-keys rule toggled.
TEST_F(FrameCylsTest, RevokingAndTheNoKeysRuleNeedRightsAreaThree)
{
    addHolding(20, kHolderLost, "2", packDate(2023, 1, 9));
    page.ShowItem(20);
    // The right is withdrawn with the cylinder already on show, so the actions must check it
    // themselves when clicked.
    auth.Levels[UserCanEditSystems] = UaNo;
    const std::string before = fileBytes();
    // With Yes waiting, a question asked by mistake would lead to a write and change the file's
    // bytes.
    dialogs.answer(mrYes);
    EXPECT_FALSE(page.NotDamaged1Click());
    page.CylCannotKeys1Click();
    EXPECT_TRUE(boxes(TMsgDlgType::Confirmation).empty());
    EXPECT_EQ(fileBytes(), before);
    EXPECT_NE(fieldInFile(20, "own"), "");
}

// A receipt is printed through the print service for a holder type with a history action (lost: the loss
// receipt); a stock holding has none and prints nothing. Without a service the user hears it is not available.
TEST_F(FrameCylsTest, ReceiptsFollowTheHolderTypesAction)
{
    TCylsPrintService service;
    installService<IReceiptPrinting>(&service);
    addHolding(20, kHolderLost, "1", packDate(2023, 1, 9));
    addHolding(20, kHolderStock, "1", packDate(2024, 1, 9));
    page.ShowItem(20);
    ASSERT_EQ(page.OwnerRows.size(), 2u);
    // Pins down the premise: a lost piece has a history action, a stock piece has none. The dates
    // put the lost one in row 0 and the stock one in row 1.
    ASSERT_NE(ActionOfCopyState(kHolderLost), 0);
    ASSERT_EQ(ActionOfCopyState(kHolderStock), 0);
    page.SelectedOwnerRow = 0;
    EXPECT_TRUE(page.PrintReceipt1Click());
    page.SelectedOwnerRow = 1;
    EXPECT_FALSE(page.PrintReceipt1Click());
    ASSERT_EQ(service.receipts.size(), 1u);
    EXPECT_EQ(service.receipts[0].first, 20);
    EXPECT_EQ(service.receipts[0].second, kHolderLost);

    installService<IReceiptPrinting>(nullptr);
    // Back to the row that printed before, so the missing service is the one reason left for the
    // refusal.
    page.SelectedOwnerRow = 0;
    EXPECT_FALSE(page.PrintReceipt1Click());
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{notAvailableText()});
}

TEST_F(FrameCylsTest, RetiringWhileEditingShowsTheFinishFirstText)
{
    // Counts the openings of the retire window; the other windows come from the idle base.
    struct TRetire : testsupport::TIdleHandoverWindows {
        void RetireCylinder() override { ++opened; }
        int opened = 0;
    } windows;
    const TScopedService<IHandoverWindows> installed(&windows);
    const int& opened = windows.opened;
    page.ShowItem(20);
    ASSERT_TRUE(page.BeginEdit());
    page.defectCyls1Click();
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{CoreText(32)});
    // The text alone is not enough: the window must stay closed while the page edits.
    EXPECT_EQ(opened, 0);
    // Ending the edit lifts the refusal, and the same click now opens the window.
    page.CancelBtnClick();
    page.defectCyls1Click();
    EXPECT_EQ(opened, 1);
}

TEST_F(FrameCylsTest, PinningNeedsTheLocksmithDatabase)
{
    struct TPinning : testsupport::TIdleHandoverWindows {
        std::string EditPinning(std::int32_t, const std::string&) override
        {
            ++edited;
            return {};
        }
        int edited = 0;
    } windows;
    const TScopedService<IHandoverWindows> installed(&windows);
    const int& edited = windows.edited;
    page.ShowItem(20);
    page.PinsLabelClick();
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{FrameCylsText(9)});
    // The database is checked before the edit begins, so a refusal leaves the page in view mode
    // and the editor unopened.
    EXPECT_EQ(page.EditState, esView);
    EXPECT_EQ(edited, 0);
}

// With a locksmith database the pinning label in view mode takes the lock like "Ändern"; a cancelled editor leaves
// the page editing, a new pin text is written by the next save.
TEST_F(FrameCylsTest, PinningInViewModeStartsEditingFirst)
{
    const std::string lmFolder = dir.file("lm");
    std::filesystem::create_directories(lmFolder);
    testsupport::writeFileBytes(lmFolder + "/Lm.cvd", kRecords);
    TMiniDB locksmith;
    ASSERT_TRUE(locksmith.openDB(lmFolder, "Lm", "Clavora"));
    // LocksmithDB is a global pointer. Its old value is kept and put back before the local
    // database is closed and goes away, so later tests do not follow a dead pointer.
    TMiniDB* previous = LocksmithDB;
    LocksmithDB = &locksmith;
    struct TPinning : testsupport::TIdleHandoverWindows {
        std::string EditPinning(std::int32_t cylinder, const std::string&) override
        {
            EXPECT_EQ(cylinder, 20);
            // The answers are used up in order: first the empty one for a cancelled editor, then a
            // pin text. A third call would find the list empty.
            const std::string answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        std::vector<std::string> answers = {"", "1\t2"};
    } windows;
    const TScopedService<IHandoverWindows> installed(&windows);
    page.ShowItem(20);
    page.PinsLabelClick();
    EXPECT_EQ(page.EditState, esEditing);
    // The edit lock was taken before the editor opened and is kept although the editor was
    // cancelled.
    EXPECT_NE(ownLocks().find("20"), std::string::npos);
    EXPECT_EQ(page.PinText, "");
    page.PinsLabelClick();
    EXPECT_EQ(page.PinText, "1\t2");
    EXPECT_EQ(page.SaveBtnClick(), TSaveResult::Saved);
    // The pin text is looked up as a locksmith value; until this save it stood just in the page's
    // PinText.
    EXPECT_EQ(LocksmithValue(20, "cp"), "1\t2");
    LocksmithDB = previous;
    locksmith.closeDB();
}

TEST_F(FrameCylsTest, TheLockLabelsPresetTheStockOverviewWithExactPhrases)
{
    struct TStockOverview : testsupport::TIdleHandoverWindows {
        TRecordJump ShowKeyBoxForm(const TKeyBoxPreset& preset) override
        {
            shown.push_back(preset);
            return {};
        }
        std::vector<TKeyBoxPreset> shown;
    } windows;
    // Held in an optional so that it can be ended in the middle of the test.
    std::optional<TScopedService<IHandoverWindows>> installed(std::in_place, &windows);
    const std::vector<TKeyBoxPreset>& shown = windows.shown;
    change([](TMiniDB& d) { d.setField(20, "len", "30/35"); });
    page.ShowItem(20);
    page.LockLabelClick(false);
    page.LockLabelClick(true);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].category, kKindCylinder);
    EXPECT_EQ(shown[0].keySystem, 1);
    // The quotes make it an exact phrase, so "12" would not also bring up longer codes that
    // contain it.
    EXPECT_EQ(shown[0].lockCode, "\"12\"");
    // The first label presets the lock code without the length; the second, called with true, adds
    // the length as a phrase too.
    EXPECT_EQ(shown[0].lengthText, "");
    EXPECT_EQ(shown[1].lengthText, "\"30/35\"");

    page.ClearItem();
    page.LockLabelClick(false);
    // With no cylinder shown there is no locking system to give, and the preset carries the
    // largest signed 32-bit number in its place.
    EXPECT_EQ(shown.back().keySystem, 2147483647);

    // The fake is removed before the null service is installed, so the last click meets no service
    // and brings the message.
    installed.reset();
    const TScopedService<IHandoverWindows> none(nullptr);
    page.LockLabelClick(false);
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{notAvailableText()});
}

// Gives the page a fixed list of two cylinders, so the records of the "listed" choice can be
// compared exactly.
class TCylsListedView : public IMotherView
{
public:
    std::vector<std::int32_t> listedIds() const override { return {20, 21}; }
};

// The list print offers the shown cylinder or the listed ones and counts only a produced document.
TEST_F(FrameCylsTest, TheListPrintOffersItsChoicesAndReportsOnlyASuccess)
{
    TCylsPrintService service;
    installService<IReceiptPrinting>(&service);
    TCylsListedView listed;
    page.setView(&listed);
    EXPECT_TRUE(page.Print(true));
    ASSERT_EQ(service.lastJob.choices.size(), 2u);
    EXPECT_FALSE(service.lastJob.choices[0].enabled) << "no cylinder shown";
    // Without a shown cylinder the first choice is disabled, so the listed ones must be the
    // checked choice.
    EXPECT_TRUE(service.lastJob.choices[1].checked);
    EXPECT_TRUE(service.lastJob.preselectSpreadsheet);
    EXPECT_EQ(service.lastJob.recordKind, kKindCylinder);
    ASSERT_TRUE(service.content);
    EXPECT_EQ(service.content->records, (std::vector<std::int32_t>{20, 21}));
    EXPECT_EQ(service.content->placeholderTitle, TextCylinders().Text);
    // The template comes from the pick that the service returned and is offered again in the next
    // job.
    EXPECT_EQ(page.LastTemplate, "Liste.htm");

    page.ShowItem(20);
    // Index 0 now picks the shown cylinder, which narrows the records from 20 and 21 to 20.
    service.pick = {0, "Zylinder.htm", false};
    // The content is still produced, so the failure comes from the output. The page must report it
    // and return false.
    service.succeed = false;
    EXPECT_FALSE(page.Print(false));
    EXPECT_TRUE(service.lastJob.choices[0].enabled);
    EXPECT_EQ(service.lastJob.lastTemplate, "Liste.htm");
    ASSERT_TRUE(service.content);
    EXPECT_EQ(service.content->records, std::vector<std::int32_t>{20});
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{"Err #54t"});
    // The view is local to this test while the page is a member of the fixture, so the page has to
    // let go of it before the test ends.
    page.setView(nullptr);
    installService<IReceiptPrinting>(nullptr);
}

// An English user meets no German text of the cylinders page.
TEST(FrameCylsTexts, ShippedLanguageFileTranslatesThemAll)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    (void)FrameCylsText(1); // registers the table
    // The table is looked up by its name, which is why it has to be registered by the call above
    // first.
    testsupport::expectTableTranslated(env, "FrameCyls");
}

} // namespace
