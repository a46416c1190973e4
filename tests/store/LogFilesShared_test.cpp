// Two processes appending to one log file under the write-access lock. The helper answers one line per command,
// so the test decides the order of every step; nothing sleeps.
#include "foundation/LogFilesUnit.h"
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

class LogWriter
{
public:
    LogWriter(const std::string& lockFile, const std::string& folder)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            const std::string prog = std::string(TEST_PROGS_DIR) + "/store_logwriter";
            ::execl(prog.c_str(), prog.c_str(), lockFile.c_str(), folder.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = ::fdopen(toChild[1], "w");
        m_out = ::fdopen(fromChild[0], "r");
        m_ready = readLine() == "ready";
    }
    ~LogWriter()
    {
        if (m_in) {
            std::fputs("quit\n", m_in);
            std::fclose(m_in);
        }
        if (m_out)
            std::fclose(m_out);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    bool ready() const { return m_ready; }
    std::string send(const std::string& command)
    {
        std::fprintf(m_in, "%s\n", command.c_str());
        std::fflush(m_in);
        return readLine();
    }

private:
    std::string readLine()
    {
        std::string line;
        for (int c = std::fgetc(m_out); c != EOF && c != '\n'; c = std::fgetc(m_out))
            line += static_cast<char>(c);
        return line;
    }

    pid_t m_pid = -1;
    FILE* m_in = nullptr;
    FILE* m_out = nullptr;
    bool m_ready = false;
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
