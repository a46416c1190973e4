#include "store/AccessProtectUnit.h"

#include "StoreTestUi.h"
#include "support/TestSupport.h"
#include "foundation/StatusMsgList.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

class AccessProtectTest : public ::testing::Test
{
protected:
    void SetUp() override { resetAccessProtectionsForTesting(); }
    void TearDown() override { resetAccessProtectionsForTesting(); }

    // A second, unshared lock object on the same file stands in for another workstation.
    bool otherCanLock(const std::string& path)
    {
        TAccessProtection other(path);
        std::int32_t t = 0;
        bool got = other.Start(nullptr, t);
        other.Finish(t);
        return got;
    }

    testsupport::TempDir dir;
    RecordingStoreUi ui;
};

TEST_F(AccessProtectTest, SharedObjectHandsOutTicketsAndClosesAfterTheLast)
{
    const std::string path = dir.file("data.cvd.wpf");
    TAccessProtection* a = nullptr;
    TAccessProtection* b = nullptr;
    GetAccessProtection(path, a);
    GetAccessProtection(path, b);
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->referenceCount(), 3); // two users, plus the global lock it became

    std::int32_t t1 = 0, t2 = 0;
    ASSERT_TRUE(a->Start(nullptr, t1));
    ASSERT_TRUE(b->Start(nullptr, t2));
    EXPECT_NE(t1, t2);
    EXPECT_FALSE(otherCanLock(path));
    a->Finish(t1);
    EXPECT_TRUE(a->held());
    EXPECT_FALSE(otherCanLock(path));
    b->Finish(t2);
    EXPECT_FALSE(a->held());
    EXPECT_TRUE(otherCanLock(path));
    EXPECT_TRUE(std::filesystem::exists(path)); // never deleted to release
}

TEST_F(AccessProtectTest, RefusedAfterTenAttemptsWithWaitPanelLogAndMessage)
{
    const std::string path = dir.file("data.cvd.wpf");
    TAccessProtection holder(path);
    std::int32_t held = 0;
    ASSERT_TRUE(holder.Start(nullptr, held));

    TAccessProtection* lock = nullptr;
    GetAccessProtection(path + "-other-object", lock); // keep the registry busy with an unrelated object
    TAccessProtection mine(path);
    int logBefore = gStatusLog->count();
    std::int32_t ticket = 77;
    auto* parent = reinterpret_cast<QWidget*>(&ticket); // any non-null parent: the seam only passes it on
    EXPECT_FALSE(mine.Start(parent, ticket));
    EXPECT_EQ(ticket, 0);
    EXPECT_EQ(ui.waits, std::vector<int>(9, 300));
    EXPECT_EQ(ui.panelsShown, 1);
    EXPECT_EQ(ui.panelTexts, std::vector<std::string>{"Bitte warten"});
    EXPECT_EQ(ui.panelsHidden, 1);
    EXPECT_EQ(ui.pumps, 9);
    ASSERT_EQ(ui.plainMessages.size(), 1u);
    EXPECT_EQ(ui.plainMessages[0], "Cannot write file\r" + path);
    ASSERT_GT(gStatusLog->count(), logBefore);
    const TStatusEntry* last = gStatusLog->last();
    EXPECT_EQ(last->code, Status::CannotCreateFile);
    EXPECT_EQ(last->level, 4);
    EXPECT_EQ(last->functionName, "TAccessProtection.Start()");
    EXPECT_EQ(last->info, path);

    // Without a parent no panel; released by the other holder during a wait: granted.
    ui.panelsShown = 0;
    ui.waits.clear();
    ui.onWait = [&] {
        if (ui.waits.size() == 3)
            holder.Finish(held);
    };
    EXPECT_TRUE(mine.Start(nullptr, ticket));
    EXPECT_EQ(ui.waits.size(), 3u);
    EXPECT_EQ(ui.panelsShown, 0);
    mine.Finish(ticket);
}

// The widget layer lays the wait panel over the control the caller named.
TEST_F(AccessProtectTest, WaitPanelGoesOverTheGivenControl)
{
    const std::string path = dir.file("data.cvd.wpf");
    TAccessProtection holder(path);
    std::int32_t held = 0;
    ASSERT_TRUE(holder.Start(nullptr, held));
    std::vector<QWidget*> controls;
    setStoreWaitPanel([&](QWidget* control) {
        controls.push_back(control);
        return openWaitPanel("on control");
    });
    ui.onWait = [&] {
        if (ui.waits.size() == 2)
            holder.Finish(held);
    };
    TAccessProtection mine(path);
    std::int32_t ticket = 0;
    auto* control = reinterpret_cast<QWidget*>(&held);
    EXPECT_TRUE(mine.Start(control, ticket));
    setStoreWaitPanel({});
    EXPECT_EQ(controls, std::vector<QWidget*>{control});
    EXPECT_EQ(ui.panelTexts, std::vector<std::string>{"on control"});
    EXPECT_EQ(ui.panelsHidden, 1);
    mine.Finish(ticket);
}

TEST_F(AccessProtectTest, PathlessGlobalGrantsAtOnceUntilTheFirstDatabaseLock)
{
    TAccessProtection* before = GlobalAccessProtection;
    std::int32_t ticket = 5;
    EXPECT_TRUE(StartAccess(GlobalAccessProtection, nullptr, ticket));
    EXPECT_EQ(ticket, 0);
    GlobalAccessProtection->Finish(ticket);

    TAccessProtection* lock = nullptr;
    GetAccessProtection(dir.file("a.cvd.wpf"), lock);
    EXPECT_EQ(GlobalAccessProtection, lock);
    EXPECT_EQ(lock->referenceCount(), 2);
    EXPECT_EQ(before->lockFilePath(), ""); // the former global stays valid for whoever kept it

    // The global lock outlives its last user.
    ReleaseAccessProtection(lock);
    EXPECT_EQ(lock, GlobalAccessProtection);
    ReleaseAccessProtection(lock);
    EXPECT_EQ(lock, GlobalAccessProtection);

    TAccessProtection* second = nullptr;
    GetAccessProtection(dir.file("b.cvd.wpf"), second);
    EXPECT_NE(second, GlobalAccessProtection);
    EXPECT_EQ(second->referenceCount(), 1);
    ReleaseAccessProtection(second);
    EXPECT_EQ(second, nullptr);
}

TEST_F(AccessProtectTest, GetSwitchesPathsAndKeepsCaseDistinctPathsApart)
{
    TAccessProtection* first = nullptr;
    GetAccessProtection(dir.file("a.cvd.wpf"), first); // becomes the global lock
    TAccessProtection* lock = nullptr;
    GetAccessProtection(dir.file("b.cvd.wpf"), lock);
    TAccessProtection* upper = nullptr;
    GetAccessProtection(dir.file("B.cvd.wpf"), upper);
    EXPECT_NE(lock, upper);
    TAccessProtection* same = lock;
    GetAccessProtection(dir.file("b.cvd.wpf"), same); // already refers to it: unchanged count
    EXPECT_EQ(lock->referenceCount(), 1);
    // Switching a variable to another path releases the old object.
    GetAccessProtection(dir.file("a.cvd.wpf"), same);
    EXPECT_EQ(same, first);
    EXPECT_EQ(first->referenceCount(), 3);
}

TEST_F(AccessProtectTest, NilObjectAndHarmlessTickets)
{
    std::int32_t ticket = 3;
    EXPECT_FALSE(StartAccess(nullptr, nullptr, ticket));
    ASSERT_EQ(ui.plainMessages.size(), 1u);
    EXPECT_EQ(ui.plainMessages[0], "TAccessProtection=nil");

    TAccessProtection lock(dir.file("x.wpf"));
    std::int32_t t = 0;
    ASSERT_TRUE(lock.Start(nullptr, t));
    lock.Finish(-1);
    lock.Finish(t + 1000);
    EXPECT_TRUE(lock.held());
    lock.Finish(t);
    EXPECT_FALSE(lock.held());
    lock.Finish(t); // returned twice: no harm
    EXPECT_FALSE(lock.held());
}

TEST_F(AccessProtectTest, TicketCounterWrapsToOne)
{
    TAccessProtection lock(dir.file("x.wpf"));
    setTicketCounterForTesting(INT32_MAX - 1);
    EXPECT_EQ(lock.newTicket(), INT32_MAX);
    EXPECT_EQ(lock.newTicket(), 1);
    EXPECT_EQ(lock.newTicket(), 2);
}

} // namespace
