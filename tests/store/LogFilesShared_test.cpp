// Two processes appending to one log file under the write-access lock. The helper answers one line per command,
// so the test decides the order of every step; nothing sleeps.
#include "foundation/Base32.h"
#include "foundation/DateClock.h"
#include "foundation/LogFileReads.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/Utf16.h"
#include "support/TestPaths.h"
#include "store/AccessProtectUnit.h"
#include "store/LogFilesLock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
    LogWriter(const std::string& lockFile, const std::string& folder, bool changeLogs = false)
        : LineChild(std::string(TEST_PROGS_DIR) + "/store_logwriter",
                    changeLogs ? std::vector<std::string>{lockFile, folder, "changes"}
                               : std::vector<std::string>{lockFile, folder},
                    "quit")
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

// A station reads a change log still in the earlier program's form (the change-log browser, a time travel) while
// another appends to it: the reader converts in memory and writes nothing, so the line the other appended under the
// write access stays, whichever of the two goes on first. A reader that converted the file itself replaced it with
// its own conversion, taken before the append.
TEST_F(SharedLogFiles, AReaderOfAChangeLogInTheOlderFormLeavesAnotherStationsAppend)
{
    const std::string travel = folder() + "TimeTravel/";
    const std::string log = travel + "2025/2025-06.tbl";
    const std::string snapshot = testsupport::copyFixture("store/sample.cvd", temp);
    const std::string stamp = doubleToBase32(nowUtc() - 1);
    const std::string older = "\xFF\xFE" + unitsToUtf16LEBytes(utf8ToUtf16(stamp + ";9001;0\ti=9001,c=4,n=first\r\n" +
                                                                           stamp + ";9002;0\ti=9002,c=4,n=second"));
    std::filesystem::create_directories(travel + "2025");
    testsupport::writeFileBytes(log, older);

    LogWriter reader(lockFile(), travel, true);
    LogWriter writer(lockFile(), travel, true);
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(writer.ready());
    ASSERT_EQ(reader.send("replay-held " + snapshot + "\t" + log), "reading");
    ASSERT_EQ(writer.send("add 2025-06 " + stamp + ";9003;0\ti=9003,c=4,n=third"), "added");
    EXPECT_EQ(reader.send("go on"), "replayed 2") << "the log as it was when its reading began";

    std::string bytes;
    ASSERT_EQ(readLogFile(log, bytes), TLogRead::Read);
    EXPECT_NE(bytes.find(stamp + ";9003;0\ti=9003,c=4,n=third\r\n"), std::string::npos) << "the appended line stays";
    EXPECT_EQ(testsupport::readFileBytes(log + ".bak"), older) << "the conversion's own backup";
    EXPECT_EQ(reader.send("replay " + snapshot + "\t" + log), "replayed 3");
}

} // namespace
