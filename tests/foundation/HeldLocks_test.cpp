// The record of what this process holds, the check a modal box passes and the boxes held back until the locks are free.
#include "foundation/HeldLocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Filled by recordBox, which is a plain function and so cannot reach the fixture's members; SetUp
// empties it before each test.
std::vector<std::string> g_reported;

void recordBox(std::string_view boxText, std::string_view held)
{
    g_reported.push_back(std::string(boxText) + " / " + std::string(held));
}

// Swaps the process-wide box check for recordBox during each test. The records of held locks are
// global as well, so whatever a test leaves held would leak into the next one.
class HeldLocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_reported.clear();
        m_previous = setModalBoxCheck(&recordBox);
    }
    void TearDown() override
    {
        // Gives everything back under the same keys the tests used; empty lock text means nothing
        // is held. This comes before the former check is put back.
        noteWriteAccessHeld(&m_access, false);
        noteRecordLocksHeld(&m_locks, "anna", {});
        noteRecordLocksHeld(&m_otherLocks, "bert", {});
        setHolderIdentity(nullptr);
        setModalBoxCheck(m_previous);
    }

    // Only the addresses of these three matter: they tell the holders apart, and the values are
    // never read here.
    int m_access = 0;
    int m_locks = 0;
    int m_otherLocks = 0;
    TModalBoxCheck m_previous = nullptr;
};

TEST_F(HeldLocksTest, ABoxUnderTheWriteAccessOrALockIsReportedWithItsText)
{
    checkModalBoxMayOpen("free");
    EXPECT_TRUE(g_reported.empty());

    noteWriteAccessHeld(&m_access, true);
    noteRecordLocksHeld(&m_locks, "anna", "all");
    checkModalBoxMayOpen("Gespeichert.");
    // A new note under the same key replaces the former one, so "all" is gone and the two numbers
    // are listed singly in the next report.
    noteRecordLocksHeld(&m_locks, "anna", "12,14");
    noteWriteAccessHeld(&m_access, false);
    checkModalBoxMayOpen("Abgewiesen.");
    noteRecordLocksHeld(&m_locks, "anna", {});
    checkModalBoxMayOpen("free again");
    EXPECT_EQ(g_reported, (std::vector<std::string>{"Gespeichert. / write access, whole-database lock",
                                                    "Abgewiesen. / record lock 12, record lock 14"}));
}

// A record kept locked on purpose (a window about it, a page editing it) is the box's own; the locks of a stand-in
// for another workstation under another identity are not this workstation's.
TEST_F(HeldLocksTest, TheRecordABoxIsAboutAndOtherIdentitiesDoNotCount)
{
    // The case differs from the "anna" of the lock below, yet lock 12 still counts as this
    // workstation's own.
    setHolderIdentity([] { return std::string("ANNA"); });
    noteRecordLocksHeld(&m_otherLocks, "bert", "all");
    noteRecordLocksHeld(&m_locks, "anna", "12");
    {
        // Excuses record 12 only while it is in scope; the last check of this test reports the
        // same lock.
        const TBoxAboutRecord own(12);
        checkModalBoxMayOpen("deadline");
    }
    std::int32_t edited = 12;
    {
        // The source is asked at each check, so setting edited to 0 ends the exemption although
        // page still exists.
        const TEditedRecordSource page([&edited] { return edited; });
        checkModalBoxMayOpen("name missing");
        edited = 0;
        checkModalBoxMayOpen("left edit mode");
    }
    checkModalBoxMayOpen("no page");
    EXPECT_EQ(g_reported, (std::vector<std::string>{"left edit mode / record lock 12", "no page / record lock 12"}));
}

TEST_F(HeldLocksTest, BoxesHeldBackShowInTheirOrderOnceTheLastLockIsGivenBack)
{
    std::vector<std::string> shown;
    // With nothing held the callback runs before showWhenLocksFree returns.
    showWhenLocksFree([&] { shown.push_back("at once"); });
    EXPECT_EQ(shown, std::vector<std::string>{"at once"});

    noteWriteAccessHeld(&m_access, true);
    noteRecordLocksHeld(&m_locks, "anna", "7");
    EXPECT_TRUE(boxesMustWait());
    showWhenLocksFree([&] { shown.push_back("first"); });
    showWhenLocksFree([&] { shown.push_back("second"); });
    noteWriteAccessHeld(&m_access, false);
    EXPECT_EQ(shown.size(), 1u) << "record 7 is still held";
    // Giving back the last lock runs the waiting callbacks inside this very call, which is why
    // shown can be compared straight afterwards.
    noteRecordLocksHeld(&m_locks, "anna", {});
    EXPECT_FALSE(boxesMustWait());
    EXPECT_EQ(shown, (std::vector<std::string>{"at once", "first", "second"}));
    EXPECT_TRUE(g_reported.empty());
}

} // namespace
