// The closing order of the main window with scripted frames, views and settings.
#include "foundation/PgmParams.h"
#include "shell/MainFormClosing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The callbacks of c write what they do to log or answer from the flags below, some doing both. A
// test sets the flags, asks MainFormCloseQuery or MainFormDestroy, and compares log as a whole,
// which fixes the order and rules out further logged steps. The lambdas read the members when
// called, so flags can change between two queries.
class MainFormClosingOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        c.applicationTerminating = [this] { return terminating; };
        c.topModalFrameRunning = [this] { return frameOpen; };
        // Clearing frameOpen lets the next query find no frame and go on to the window itself.
        c.closeTopModalFrame = [this] {
            log.push_back("frame closed 11");
            frameOpen = false;
        };
        // The entry is logged before the answer, so a refused attempt leaves "frames ended" too. A
        // forced end succeeds even with frameRefuses set.
        c.closeModalFrames = [this](bool force) {
            log.push_back(force ? "frames ended forced" : "frames ended");
            return force || !frameRefuses;
        };
        c.beep = [this] { log.push_back("beep"); };
        c.activeInputPending = [this] { return inputActive; };
        c.unsavedChangesPending = [this] { return unsaved; };
        c.windowPlacement = [this] { return placement; };
        c.storeWindowState = [this](const std::string& s) { log.push_back("stored " + s); };
        c.showClosing = [this] { log.push_back("closing"); };
        c.freeDatabases = [this] { log.push_back("databases freed"); };
        c.flushHistoryLogs = [this] { log.push_back("history flushed"); };
        c.forgetPowerWindow = [this] { log.push_back("power window forgotten"); };
    }

    TMainFormClosing c;
    std::vector<std::string> log;
    bool terminating = false;
    bool frameOpen = false;
    bool frameRefuses = false;
    bool inputActive = false;
    bool unsaved = false;
    std::string placement = "1;10;20;1000;700";
};

using Log = std::vector<std::string>;

TEST_F(MainFormClosingOrder, AnOpenDialogFrameClosesFirstThenTheWindow)
{
    frameOpen = true;
    EXPECT_EQ(MainFormCloseQuery(c, TPgmParams()), TCloseAnswer::DialogFrameClosed);
    EXPECT_EQ(MainFormCloseQuery(c, TPgmParams()), TCloseAnswer::Close);
    EXPECT_EQ(log, (Log{"frame closed 11", "frames ended", "stored 1;10;20;1000;700", "closing"}));
    // c lives through the whole test, so this remembered state is what the next query finds.
    EXPECT_EQ(c.storedWindowState, placement);

    // An unchanged placement is not stored again; with "window" it is never stored.
    log.clear();
    EXPECT_EQ(MainFormCloseQuery(c, TPgmParams()), TCloseAnswer::Close);
    // The placement differs from the stored one here, so its absence from the log comes from the
    // "window" parameter alone.
    placement = "0;0;0;1350;1130";
    EXPECT_EQ(MainFormCloseQuery(c, TPgmParams({"window=small"})), TCloseAnswer::Close);
    EXPECT_EQ(log, (Log{"frames ended", "closing", "frames ended", "closing"}));
}

TEST_F(MainFormClosingOrder, RefusalsKeepTheWindowOpen)
{
    frameRefuses = true;
    EXPECT_EQ(MainFormCloseQuery(c, TPgmParams()), TCloseAnswer::Refused);
    EXPECT_EQ(log, (Log{"frames ended", "beep"}));

    frameRefuses = false;
    // One flag at a time is raised and then lowered, so each refusal has a single cause. Unlike a
    // refusing frame, pending input or changes give no beep.
    for (bool* pending : {&inputActive, &unsaved}) {
        log.clear();
        *pending = true;
        EXPECT_EQ(MainFormCloseQuery(c, TPgmParams()), TCloseAnswer::Refused);
        EXPECT_EQ(log, Log{"frames ended"});
        *pending = false;
    }

    // A terminating application ends even a refusing frame and ignores pending input.
    log.clear();
    terminating = frameOpen = frameRefuses = inputActive = unsaved = true;
    EXPECT_EQ(MainFormCloseQuery(c, TPgmParams()), TCloseAnswer::Close);
    // Although frameOpen is set, the first entry is the forced end and not "frame closed 11": the
    // step that closes one frame and stops is passed over.
    EXPECT_EQ(log.front(), "frames ended forced");
}

TEST_F(MainFormClosingOrder, DestructionFreesTheDatabasesBeforeFlushingTheLogs)
{
    MainFormDestroy(c);
    EXPECT_EQ(log, (Log{"frames ended forced", "databases freed", "history flushed", "power window forgotten"}));
}

} // namespace
