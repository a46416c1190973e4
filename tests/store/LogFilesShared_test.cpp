// Two processes appending to one log file under the write-access lock. The helper answers one line per command,
// so the test decides the order of every step; nothing sleeps.
#include "foundation/LogFilesUnit.h"
#include "support/TestPaths.h"
#include "store/AccessProtectUnit.h"
#include "store/LogFilesLock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// One workstation: the helper program store_logwriter, driven line by line.
class LogWriter : public testsupport::LineChild
{
public:
    LogWriter(const std::string& lockFile, const std::string& folder)
        : LineChild(std::string(TEST_PROGS_DIR) + "/store_logwriter", {lockFile, folder}, "quit")
    {
    }
};

std::vector<std::string> linesOf(const TStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.strings(i));
    return out;
}

class SharedLogFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        resetAccessProtectionsForTesting();
        GetAccessProtection(lockFile(), m_lock);
        installLogFilesAccessLock();
    }
    void TearDown() override
    {
        uninstallLogFilesAccessLock();
        ReleaseAccessProtection(m_lock);
        resetAccessProtectionsForTesting();
    }
    std::string folder() const { return temp.path().string() + "/"; }
    std::string lockFile() const { return folder() + "Data.cvd.wpf"; }

    testsupport::TempDir temp;

private:
    TAccessProtection* m_lock = nullptr;
};

TEST_F(SharedLogFiles, AppendByAnotherProcessIsReadBeforeTheNextLine)
{
    TLogFilesList logs;
    logs.setLocation(folder(), "Log", ".cvl", false);
    ASSERT_TRUE(logs.addLine("2024", "mine 1", true));
    EXPECT_FALSE(GlobalAccessProtection->held()) << "the lock is held only while the file is written";

    LogWriter other(lockFile(), folder());
    ASSERT_TRUE(other.ready());
    ASSERT_EQ(other.send("add 2024 th\xC3\xA9irs"), "added");

    ASSERT_TRUE(logs.addLine("2024", "mine 2", true));
    EXPECT_EQ(linesOf(*logs.getLines("2024")), (std::vector<std::string>{"\x01", "mine 1", "th\xC3\xA9irs", "mine 2"}));

    // A line buffered inside an update bracket, written while this process holds the lock for other work.
    std::int32_t ticket = 0;
    ASSERT_TRUE(StartAccess(GlobalAccessProtection, nullptr, ticket));
    logs.beginUpdate();
    ASSERT_TRUE(logs.addLine("2024", "mine 3", true));
    GlobalAccessProtection->Finish(ticket);
    logs.endUpdate();
    ASSERT_EQ(other.send("add 2024 last"), "added");
    EXPECT_EQ(linesOf(*logs.getLines("2024")),
              (std::vector<std::string>{"\x01", "mine 1", "th\xC3\xA9irs", "mine 2", "mine 3", "last"}));
}

} // namespace
