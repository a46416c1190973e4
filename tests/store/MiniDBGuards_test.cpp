/*
 * Checks the scope guards that bracket work on a database: TWriteAccess for the write access,
 * TRecordLock for one record's lock and TUpdateBracket for grouped changes. A record lock is given
 * the access, and optionally the update bracket, that it must end when the lock is refused. The
 * tests nest the guards, end them early, leave them by an exception and let another workstation
 * hold the record, then read the state back from db and from the lock files on disk.
 */
#include "store/MiniDBGuards.h"

#include "RecordTestSupport.h"
#include "platform/FileLock.h"
#include "store/ItemLockUnit.h"

#include <stdexcept>

namespace
{

class MiniDBGuardsTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        openEmpty();
        person = db.newNamedRecord(5, "Berg", "");
        // Saved here so that a later isModified() speaks only of the test's own change.
        db.flushCacheAndSaveDB();
    }
    // Another workstation, still running, announces the record as edited there.
    void holdElsewhere(std::int32_t id)
    {
        testsupport::writeFileBytes(db.fileName() + ".wpi", "bert@pc2=" + std::to_string(id) + "\r\n");
        bert = std::make_unique<TPresenceMark>(db.fileName() + ".wpi", "bert@pc2");
    }
    std::string ownLocks() { return db.itemsLock()->readOwnEntry(); }

    std::int32_t person = 0;
    // A member, so that the other workstation counts as running until the test is over.
    std::unique_ptr<TPresenceMark> bert;
};

TEST_F(MiniDBGuardsTest, NestedAccessIsReleasedByTheOutermostGuardOnly)
{
    {
        TWriteAccess outer(db);
        ASSERT_TRUE(outer.held());
        {
            TWriteAccess inner(db);
            ASSERT_TRUE(inner.held());
            // Each guard holds a ticket of its own, which is how the inner one can end without
            // ending the outer one.
            EXPECT_NE(inner.ticket(), outer.ticket());
        }
        EXPECT_TRUE(db.hasWriteAccess());
        outer.end();
        EXPECT_FALSE(outer.held());
        EXPECT_FALSE(db.hasWriteAccess());
        outer.end(); // a second end does nothing
    }
    EXPECT_FALSE(db.hasWriteAccess());

    // Refused: nothing to end, and the foreign holder keeps its lock.
    FileLock foreign;
    ASSERT_EQ(foreign.acquire(db.fileName() + ".wpf"), LockOutcome::Acquired);
    {
        TWriteAccess refused(db);
        EXPECT_FALSE(refused.held());
    }
    EXPECT_FALSE(db.hasWriteAccess());
    foreign.release();
}

TEST_F(MiniDBGuardsTest, AThrownExceptionEndsEveryBracket)
{
    try {
        TWriteAccess access(db);
        // Guards are destroyed in reverse order: the update bracket ends first and saves while the
        // record lock and the write access are still held.
        TRecordLock lock(db, person, true, access);
        ASSERT_TRUE(lock.locked());
        TUpdateBracket update(db);
        db.setField(person, "Abt", "Einkauf");
        throw std::runtime_error("broken off");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(db.updateNesting(), 0);
    EXPECT_EQ(ownLocks(), "");
    // The bracket ended as on a normal return: what was changed is saved, and later saves are not held back.
    EXPECT_FALSE(db.isModified());
    EXPECT_FALSE(db.currentChanged());
}

TEST_F(MiniDBGuardsTest, ARefusedLockEndsTheGivenBracketsOnceAndLeavesTheOuterOnes)
{
    holdElsewhere(person);
    TWriteAccess outerAccess(db);
    TUpdateBracket outerUpdate(db);
    {
        TWriteAccess access(db);
        TUpdateBracket update(db);
        // Refusal ends both brackets passed in, before their own destructors run. Nesting falls
        // from 2 to 1, and those destructors must not lower it again.
        TRecordLock lock(db, person, true, access, &update);
        EXPECT_FALSE(lock.locked());
        EXPECT_FALSE(access.held());
        EXPECT_FALSE(update.open());
        EXPECT_EQ(db.updateNesting(), 1);
    }
    EXPECT_EQ(db.updateNesting(), 1);
    EXPECT_TRUE(db.hasWriteAccess());
    EXPECT_TRUE(ui.errorBoxes().empty()) << "the refusal waits until the outer access is given back";

    // Without a message and without a bracket of its own the refusal still returns the access.
    outerUpdate.end();
    {
        TWriteAccess access(db);
        TRecordLock lock(db, person, false, access);
        EXPECT_FALSE(access.held());
    }
    EXPECT_TRUE(ui.errorBoxes().empty());
    // Giving back the outermost access releases the waiting message. There is exactly one, since
    // the second refusal was asked to stay silent.
    outerAccess.end();
    EXPECT_FALSE(db.hasWriteAccess());
    ASSERT_EQ(ui.errorBoxes().size(), 1u);
    EXPECT_NE(ui.errorBoxes()[0].find("bert@pc2"), std::string::npos);
    // The other workstation's entry must come through both refusals unchanged.
    EXPECT_EQ(testsupport::readFileBytes(db.fileName() + ".wpi"), "bert@pc2=" + std::to_string(person) + "\r\n");
}

TEST_F(MiniDBGuardsTest, EarlyEndsTakeEffectAtOnce)
{
    TWriteAccess access(db);
    TRecordLock lock(db, person, true, access);
    TUpdateBracket update(db);
    db.setField(person, "Abt", "Einkauf");
    // The change may still sit in the current record or already be in the list, so either flag
    // will do.
    EXPECT_TRUE(db.isModified() || db.currentChanged());
    update.end();
    EXPECT_FALSE(db.isModified());
    // Ending the update saves but leaves the record locked; each guard gives back only its own
    // part.
    EXPECT_EQ(ownLocks(), std::to_string(person));
    lock.unlock();
    EXPECT_EQ(ownLocks(), "");
    EXPECT_TRUE(db.hasWriteAccess());
    access.end();
    EXPECT_FALSE(db.hasWriteAccess());
}

} // namespace
