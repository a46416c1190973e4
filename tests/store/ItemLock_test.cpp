#include "store/ItemLockUnit.h"

#include "StoreTestUi.h"
#include "store/AccessProtectUnit.h"
#include "store/MiniDBTexts.h"
#include "platform/FileLock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace
{

using LockedIds = std::vector<std::string>;

// Two workstations on one lock file: each object takes the identity current when it is made.
class ItemLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetAccessProtectionsForTesting();
        GetAccessProtection(dir.file("db.cvd.wpf"), access);
        a = makeStation("anna", "pc1");
        b = makeStation("bert", "pc2");
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        ReleaseAccessProtection(access);
        resetAccessProtectionsForTesting();
    }
    std::unique_ptr<TItemsLock> makeStation(const std::string& user, const std::string& host)
    {
        setWorkstationNames(user, host);
        return std::make_unique<TItemsLock>(lockFile(), access);
    }
    std::string lockFile() const { return dir.file("db.cvd.wpi"); }
    std::string fileText() const { return testsupport::readFileBytes(lockFile()); }

    testsupport::TempDir dir;
    RecordingStoreUi ui;
    TAccessProtection* access = nullptr;
    std::unique_ptr<TItemsLock> a;
    std::unique_ptr<TItemsLock> b;
};

TEST_F(ItemLockTest, ConflictNamesTheHolderAndChangesNothing)
{
    LockedIds ids{"5"};
    EXPECT_EQ(a->setDBAccess(TItemsLock::kLock, &ids), "");
    EXPECT_EQ(fileText(), "anna@pc1=5\r\n");

    LockedIds both{"5", "7"};
    EXPECT_EQ(b->setDBAccess(TItemsLock::kLock, &both), "anna@pc1");
    EXPECT_TRUE(both.empty());
    EXPECT_EQ(fileText(), "anna@pc1=5\r\n");

    LockedIds seven{"7"};
    EXPECT_EQ(b->setDBAccess(TItemsLock::kLock, &seven), "");
    EXPECT_EQ(fileText(), "anna@pc1=5\r\nbert@pc2=7\r\n");
    EXPECT_EQ(b->ownEntry(), "7");

    // Unlocking the last id removes the line.
    EXPECT_EQ(a->setDBAccess(TItemsLock::kUnlock, &ids), "");
    EXPECT_EQ(fileText(), "bert@pc2=7\r\n");
}

TEST_F(ItemLockTest, WholeDatabaseLock)
{
    EXPECT_EQ(a->lockAll(), "");
    EXPECT_EQ(a->lockAll(), ""); // nested: no file access
    EXPECT_EQ(a->allNesting(), 2);
    EXPECT_EQ(fileText(), "anna@pc1=all\r\n");

    LockedIds ids{"3"};
    EXPECT_EQ(b->setDBAccess(TItemsLock::kLock, &ids), "anna@pc1");
    std::string before = fileText();
    EXPECT_EQ(b->lockAll(), "anna@pc1");
    EXPECT_EQ(fileText(), before);

    // While "all" is held, locking ids takes nothing more.
    LockedIds mine{"4"};
    EXPECT_EQ(a->setDBAccess(TItemsLock::kLock, &mine), "");
    EXPECT_EQ(fileText(), before);

    a->unlockAll();
    EXPECT_EQ(fileText(), before);
    a->unlockAll();
    EXPECT_EQ(a->allNesting(), 0);
    EXPECT_EQ(fileText(), "");
    EXPECT_EQ(b->lockAll(), "");
}

TEST_F(ItemLockTest, EnclosedOperationReleasesOnlyWhatItTook)
{
    LockedIds outer{"5"};
    ASSERT_EQ(a->setDBAccess(TItemsLock::kLock, &outer), "");
    LockedIds inner{"5", "6"};
    ASSERT_EQ(a->setDBAccess(TItemsLock::kLock, &inner), "");
    EXPECT_EQ(inner, LockedIds{"6"});
    EXPECT_EQ(a->setDBAccess(TItemsLock::kUnlock, &inner), "");
    EXPECT_EQ(fileText(), "anna@pc1=5\r\n");
    // There is no count per id: any list holding 5 frees it.
    LockedIds fresh{"5"};
    EXPECT_EQ(a->setDBAccess(TItemsLock::kUnlock, &fresh), "");
    EXPECT_EQ(fileText(), "");
}

TEST_F(ItemLockTest, UnlockingWhatIsNotHeldLeavesTheFileUntouched)
{
    LockedIds held{"5"};
    ASSERT_EQ(a->setDBAccess(TItemsLock::kLock, &held), "");
    auto stamp = std::filesystem::last_write_time(lockFile());
    LockedIds other{"8"};
    EXPECT_EQ(a->setDBAccess(TItemsLock::kUnlock, &other), "");
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(std::filesystem::last_write_time(lockFile()), stamp);

    LockedIds bad{"5"};
    EXPECT_EQ(a->setDBAccess(3, &bad), "[invalid action for setDBAccess]");
    EXPECT_TRUE(bad.empty());
    EXPECT_EQ(a->setDBAccess(TItemsLock::kLock, nullptr), "");
}

TEST_F(ItemLockTest, IdentitiesCompareWithoutCaseEverywhere)
{
    testsupport::writeFileBytes(lockFile(), "ANNA@PC1=5,9\r\nzoe@pc3=attend\r\n bert@pc2 = 4 \r\n");
    auto again = makeStation("anna", "pc1");
    EXPECT_EQ(again->ownEntry(), "5,9");
    // The own line in other letter case is neither another holder nor a conflict.
    EXPECT_EQ(again->findOtherHolder(), "bert@pc2");
    LockedIds five{"5", "6"};
    EXPECT_EQ(again->setDBAccess(TItemsLock::kLock, &five), "");
    EXPECT_EQ(five, LockedIds{"6"});
    EXPECT_EQ(fileText(), "anna@pc1=5,9,6\r\nzoe@pc3=attend\r\n bert@pc2 = 4 \r\n");
    EXPECT_TRUE(again->releaseAll());
    EXPECT_EQ(fileText(), "zoe@pc3=attend\r\n bert@pc2 = 4 \r\n");
}

TEST_F(ItemLockTest, LinesOfCrashedInstancesOfThisWorkstationAreRemoved)
{
    // A living second instance of anna's marks itself present; the other lines have no living owner.
    a.reset();
    setWorkstationNames("anna", "pc1");
    setInstanceTag("LIVE");
    SetLockIdentity(true);
    auto live = std::make_unique<TItemsLock>(lockFile(), access);
    const TPresenceMark bert(lockFile(), "bert@pc2@@X"); // another workstation, running
    ASSERT_TRUE(bert.held());
    testsupport::writeFileBytes(lockFile(), "Anna@PC1@@DEAD=5\r\nanna@pc1@@LIVE=6\r\nbert@pc2@@X=7\r\nanna@pc1=8\r\n");

    setInstanceTag("ME");
    SetLockIdentity(true);
    TItemsLock me(lockFile(), access);
    EXPECT_EQ(me.findOtherHolder(), "anna@pc1@@LIVE");
    LockedIds six{"6"};
    EXPECT_EQ(me.setDBAccess(TItemsLock::kLock, &six), "anna@pc1@@LIVE");
    EXPECT_EQ(fileText(), "Anna@PC1@@DEAD=5\r\nanna@pc1@@LIVE=6\r\nbert@pc2@@X=7\r\nanna@pc1=8\r\n");

    // Removed: the dead instance and the dead run without instance tag. Tidying leaves other workstations' lines.
    EXPECT_EQ(me.releaseLeftInstances(), 2);
    EXPECT_EQ(fileText(), "anna@pc1@@LIVE=6\r\nbert@pc2@@X=7\r\n");
    LockedIds five{"5", "8"};
    EXPECT_EQ(me.setDBAccess(TItemsLock::kLock, &five), "");
    EXPECT_EQ(me.releaseLeftInstances(), 0);

    // An instance that ends takes its mark along; its line, were it left, would go at the next rewrite.
    live.reset();
    testsupport::writeFileBytes(lockFile(), fileText() + "anna@pc1@@LIVE=6\r\n");
    LockedIds seven{"7"};
    EXPECT_EQ(me.setDBAccess(TItemsLock::kLock, &seven), "bert@pc2@@X");
    LockedIds nine{"9"};
    EXPECT_EQ(me.setDBAccess(TItemsLock::kLock, &nine), "");
    EXPECT_EQ(fileText(), "bert@pc2@@X=7\r\nanna@pc1@@ME=5,8,9\r\n");
    SetLockIdentity(false);
}

// Two running programs of one identity share its line: neither takes over, frees or edits under the ids the other
// took. The other program is stood in for by its presence mark; a second lock object of this run on the same file
// is no other program.
TEST_F(ItemLockTest, TwoRunningProgramsOfOneIdentityKeepEachOthersIds)
{
    LockedIds three{"3"};
    ASSERT_EQ(a->setDBAccess(TItemsLock::kLock, &three), "");
    auto sameRun = makeStation("anna", "pc1");
    EXPECT_FALSE(sameRun->sharesIdentity());
    EXPECT_EQ(sameRun->ownEntry(), "3");
    sameRun.reset();

    // The other program starts and locks 4 under the same identity.
    const TPresenceMark other(lockFile(), "anna@pc1");
    ASSERT_TRUE(other.held());
    testsupport::writeFileBytes(lockFile(), "anna@pc1=3,4\r\n");
    LockedIds four{"4"};
    EXPECT_EQ(a->setDBAccess(TItemsLock::kLock, &four), "anna@pc1");
    EXPECT_EQ(a->ownEntry(), "3");

    // A third program of the identity opens: nothing of the line is its own, and its opening's release frees none.
    auto third = makeStation("anna", "pc1");
    EXPECT_TRUE(third->sharesIdentity());
    EXPECT_EQ(third->ownEntry(), "");
    EXPECT_TRUE(third->releaseAll());
    EXPECT_EQ(fileText(), "anna@pc1=3,4\r\n");
    for (const char* held : {"3", "4", "all"}) {
        LockedIds ids{held};
        EXPECT_EQ(third->setDBAccess(TItemsLock::kLock, &ids), "anna@pc1") << held;
    }
    EXPECT_EQ(third->lockAll(), "anna@pc1");
    LockedIds seven{"7"};
    EXPECT_EQ(third->setDBAccess(TItemsLock::kLock, &seven), "");
    LockedIds freeing{"3", "4", "7"};
    EXPECT_EQ(third->setDBAccess(TItemsLock::kUnlock, &freeing), "");
    EXPECT_EQ(fileText(), "anna@pc1=3,4\r\n");
    EXPECT_EQ(third->setDBAccess(TItemsLock::kLock, &seven), "");

    // Each one's end gives back only its own ids.
    third.reset();
    EXPECT_EQ(fileText(), "anna@pc1=3,4\r\n");
    a.reset();
    EXPECT_EQ(fileText(), "anna@pc1=4\r\n");
}

// A record-lock file that cannot be opened is no other workstation's: refused at once, its cause named.
TEST_F(ItemLockTest, UnreachableLockFileGivesStar)
{
    std::filesystem::create_directory(dir.file("blocked.wpi"));
    setWorkstationNames("anna", "pc1");
    TItemsLock lock(dir.file("blocked.wpi"), access);
    LockedIds ids{"1"};
    EXPECT_EQ(lock.setDBAccess(TItemsLock::kLock, &ids), "*");
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(ui.waits.empty());
    EXPECT_EQ(RecordLockFileFault(), (TLockFileFault{dir.file("blocked.wpi"), EISDIR}));
}

// A record-lock file this user may not make or open (a read-only medium, a folder of another user) is no other
// workstation's edit: the refusal comes at once, without the waits, and names the missing rights and the file.
// Before, it waited twice and said "Write access could not be reserved" as if another workstation held it.
TEST_F(ItemLockTest, ARecordLockFileTheUserMayNotWriteIsToldAsMissingRights)
{
    struct Case {
        int error;
        int text;
    };
    const std::string path = lockFile();
    for (const Case c : {Case{EACCES, 22}, Case{EROFS, 23}}) {
        SCOPED_TRACE(c.error);
        setFileLockOpenFaultForTesting([&](const std::string& p) { return p == path ? c.error : 0; });
        const std::size_t waits = ui.waits.size();
        LockedIds ids{"1"};
        EXPECT_EQ(a->setDBAccess(TItemsLock::kLock, &ids), "*");
        EXPECT_EQ(ui.waits.size(), waits) << "nothing to wait for";
        EXPECT_EQ(RecordLockFileFault(), (TLockFileFault{path, c.error}));
        EXPECT_EQ(ExclusiveAccessRefusedText("*"), MiniDBTextParam(c.text, path));
        ShowDbAccessRefused("*", false);
        const std::vector<std::string> errors = ui.errorBoxes();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(MiniDBTextParam(c.text, path)), std::string::npos) << errors.back();
        EXPECT_EQ(errors.back().find(MiniDBText(4)), std::string::npos) << errors.back();
    }
    setFileLockOpenFaultForTesting({});
    LockedIds ids{"1"};
    EXPECT_EQ(a->setDBAccess(TItemsLock::kLock, &ids), "");
    EXPECT_TRUE(RecordLockFileFault().path.empty()) << "the next access that opens its file forgets it";
}

// Any other cause at the record-lock file (its folder gone, no room, an input/output error) is told as it is, the
// file named, at once: before, two waits and "Write access could not be reserved".
TEST_F(ItemLockTest, ARecordLockFileThatCannotBeMadeIsToldWithItsCause)
{
    const std::string path = lockFile();
    for (const int error : {ENOENT, ENOSPC, EDQUOT, EIO}) {
        SCOPED_TRACE(error);
        setFileLockOpenFaultForTesting([&](const std::string& p) { return p == path ? error : 0; });
        const std::size_t waits = ui.waits.size();
        LockedIds ids{"1"};
        EXPECT_EQ(a->setDBAccess(TItemsLock::kLock, &ids), "*");
        EXPECT_EQ(ui.waits.size(), waits) << "nothing to wait for";
        EXPECT_EQ(RecordLockFileFault(), (TLockFileFault{path, error}));
        EXPECT_EQ(ExclusiveAccessRefusedText("*"), LockFileFaultText(error, path));
        ShowDbAccessRefused("*", true);
        const std::vector<std::string> errors = ui.errorBoxes();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(LockFileFaultText(error, path)), std::string::npos) << errors.back();
        EXPECT_EQ(errors.back().find(MiniDBText(4)), std::string::npos) << errors.back();
    }
    setFileLockOpenFaultForTesting({});
}

TEST(LockIdentity, NamesAndReferences)
{
    struct Case {
        const char* user;
        const char* host;
        const char* identity;
    };
    const Case cases[] = {
        {"anna", "pc1", "anna@pc1"},
        {"anna", "ANNA", "anna"}, // host equal to user is left out
        {"", "pc1", "NoName@pc1"},
        {"anna", "x", "anna@NoName"},   // one character is no host name
        {"anna", "  pc1 ", "anna@pc1"}, // trimmed
        {"j\xC3\xA4ger", "pc&1", "j&#228;ger@pc&#38;1"},
        {"anna", "", "anna@NoName"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeLockIdentity(c.user, c.host), c.identity) << c.user << "|" << c.host;
    EXPECT_EQ(makeLockIdentity(std::string(256, 'u'), "pc1"), "NoName@pc1");
    EXPECT_EQ(makeLockIdentity(std::string(255, 'u'), "pc1"), std::string(255, 'u') + "@pc1");
}

TEST(LockIdentity, PerInstanceIdentityAndDisplay)
{
    EXPECT_EQ(monthTicks(0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(monthTicks(1, 0, 0, 1, 3), 86401u * 500 + 1);
    setWorkstationNames("anna", "pc1");
    EXPECT_EQ(currentLockIdentity(), "anna@pc1");
    SetLockIdentity(true);
    EXPECT_EQ(currentLockIdentity(), "anna@pc1@@" + instanceTag());
    EXPECT_FALSE(instanceTag().empty());
    EXPECT_EQ(displayIdentity(currentLockIdentity()), "anna@pc1");
    SetLockIdentity(false);
    EXPECT_EQ(currentLockIdentity(), "anna@pc1");
}

TEST(IdLists, IntersectAddRemove)
{
    EXPECT_TRUE(ItemListsIntersect("3,all", {"9"}, true));
    EXPECT_FALSE(ItemListsIntersect("3,all", {"9"}, false));
    EXPECT_FALSE(ItemListsIntersect("all", {}, true));
    EXPECT_TRUE(ItemListsIntersect("3,5", {"9", "5"}, false));
    EXPECT_FALSE(ItemListsIntersect("35", {"5"}, false));

    bool changed = false;
    EXPECT_EQ(AddItemsToList("3,5", {"5", "9", "1"}, changed), "3,5,9,1");
    EXPECT_TRUE(changed);
    changed = false;
    EXPECT_EQ(AddItemsToList("3", {"3"}, changed), "3");
    EXPECT_FALSE(changed);
    EXPECT_EQ(RemoveItemsFromList("3,5,9", {"5", "7"}, changed), "3,9");
    EXPECT_TRUE(changed);
    changed = false;
    EXPECT_EQ(RemoveItemsFromList("3", {"4"}, changed), "3");
    EXPECT_FALSE(changed);
}

} // namespace

// A run keeps the file in memory: locks taken and given back record by record inside it open the file once in all,
// another workstation's record is refused as before, another lock object of the file sees the run's locks, and
// what stays held when the run ends is written then.
TEST_F(ItemLockTest, ARunServesItsRecordLocksFromOneReadingOfTheFile)
{
    LockedIds bertsFive{"5"};
    ASSERT_EQ(b->setDBAccess(TItemsLock::kLock, &bertsFive), "");
    const TPresenceMark bertRunning(lockFile(), "bert@pc2");
    const std::string before = fileText();

    const std::int64_t opens = RecordLockFileOpens();
    ASSERT_TRUE(a->beginRun());
    for (int id = 100; id < 160; ++id) {
        LockedIds one{std::to_string(id)};
        ASSERT_EQ(a->setDBAccess(TItemsLock::kLock, &one), "") << id;
        ASSERT_EQ(a->setDBAccess(TItemsLock::kUnlock, &one), "") << id;
    }
    LockedIds withFive{"4", "5"};
    EXPECT_EQ(a->setDBAccess(TItemsLock::kLock, &withFive), "bert@pc2");
    EXPECT_TRUE(withFive.empty());
    EXPECT_EQ(a->lockAll(), "bert@pc2");
    LockedIds kept{"7"};
    ASSERT_EQ(a->setDBAccess(TItemsLock::kLock, &kept), "");
    LockedIds bertsSeven{"7"};
    EXPECT_EQ(b->setDBAccess(TItemsLock::kLock, &bertsSeven), "anna@pc1");
    EXPECT_EQ(b->findOtherHolder(), "anna@pc1");
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(RecordLockFileOpens() - opens, 1);

    TItemsLock::endRun(a->lockFilePath());
    EXPECT_EQ(fileText(), "bert@pc2=5\r\nanna@pc1=7\r\n");
    EXPECT_EQ(RecordLockFileOpens() - opens, 1);
    EXPECT_FALSE(access->held());
    // After the run the file is the truth again.
    EXPECT_EQ(a->setDBAccess(TItemsLock::kUnlock, &kept), "");
    EXPECT_EQ(fileText(), before);
}

TEST_F(ItemLockTest, ARunThatChangesNothingLeavesTheFileUntouchedAndRunsNest)
{
    LockedIds held{"5"};
    ASSERT_EQ(a->setDBAccess(TItemsLock::kLock, &held), "");
    const auto stamp = std::filesystem::last_write_time(lockFile());
    ASSERT_TRUE(a->beginRun());
    ASSERT_TRUE(b->beginRun()); // a second lock object of the file joins the run
    EXPECT_EQ(a->lockAll(), "");
    a->unlockAll();
    TItemsLock::endRun(b->lockFilePath());
    EXPECT_TRUE(access->held());
    TItemsLock::endRun(a->lockFilePath());
    EXPECT_FALSE(access->held());
    EXPECT_EQ(std::filesystem::last_write_time(lockFile()), stamp);
    EXPECT_EQ(fileText(), "anna@pc1=5\r\n");
}
