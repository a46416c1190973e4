// Several workstations as real processes on one data folder. Each helper answers one line per command, so the
// test decides every step's order; nothing sleeps.
#include "MiniDBTestSupport.h"

#include "store/MiniDBTexts.h"

#include <cstdio>
#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class Workstation {
public:
    Workstation(const std::string& dataFile, const std::string& user, const std::string& host)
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
            const std::string prog = std::string(TEST_PROGS_DIR) + "/store_dbclient";
            ::execl(prog.c_str(), prog.c_str(), dataFile.c_str(), user.c_str(), host.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = ::fdopen(toChild[1], "w");
        m_out = ::fdopen(fromChild[0], "r");
        m_ready = readLine() == "ready";
    }
    ~Workstation()
    {
        if (m_in)
            std::fclose(m_in);
        if (m_out)
            std::fclose(m_out);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    bool ready() const { return m_ready; }

    // Sends a command; answers its reply line. Message lines before it are collected.
    std::string send(const std::string& command)
    {
        std::fprintf(m_in, "%s\n", command.c_str());
        std::fflush(m_in);
        for (;;) {
            std::string line = readLine();
            if (line.rfind("message ", 0) == 0) {
                messages.push_back(line.substr(8));
                continue;
            }
            return line;
        }
    }

    std::vector<std::string> messages;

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

class MultiProcessTest : public MiniDBTestBase {
protected:
    std::string sample() { return testsupport::copyFixture("store/sample.cvd", dir); }
};

TEST_F(MultiProcessTest, WriteAccessIsRefusedWhileHeldAndGrantedAfter)
{
    const std::string path = sample();
    Workstation anna(path, "anna", "pc1");
    Workstation bert(path, "bert", "pc2");
    ASSERT_TRUE(anna.ready());
    ASSERT_TRUE(bert.ready());
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");

    ASSERT_EQ(anna.send("begin"), "begin 1");
    EXPECT_EQ(bert.send("begin"), "begin 0");
    ASSERT_EQ(bert.messages.size(), 1u);
    EXPECT_EQ(bert.messages[0], "Cannot write file|" + path + ".wpf");

    // This process is a third workstation: refused as well, after ten attempts that do not sleep here.
    TMiniDB local;
    setWorkstationNames("carl", "pc3");
    EXPECT_FALSE(local.openFile(path, "Clavora")); // loading needs the write access
    EXPECT_EQ(ui.waits.size(), 9u * 2);            // the record-lock read on open tried too

    EXPECT_EQ(anna.send("end"), "end");
    EXPECT_EQ(bert.send("begin"), "begin 1");
    EXPECT_EQ(anna.send("begin"), "begin 0");
    EXPECT_EQ(bert.send("end"), "end");
    EXPECT_EQ(anna.send("begin"), "begin 1");
    EXPECT_EQ(anna.send("end"), "end");
    EXPECT_EQ(anna.send("quit"), "bye");
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(MultiProcessTest, LockedRecordIsRefusedNamingTheWorkstation)
{
    const std::string path = sample();
    Workstation anna(path, "anna", "pc1");
    Workstation bert(path, "bert", "pc2");
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");

    ASSERT_EQ(anna.send("begin"), "begin 1");
    ASSERT_EQ(anna.send("lock 3"), "lock 1");
    ASSERT_EQ(anna.send("end"), "end");

    ASSERT_EQ(bert.send("begin"), "begin 1");
    EXPECT_EQ(bert.send("lock 3"), "lock 0"); // also returned the write access
    ASSERT_EQ(bert.messages.size(), 1u);
    EXPECT_EQ(bert.messages[0], MiniDBText(3) + "|" + MiniDBTextParam(5, "anna@pc1") + "||" + MiniDBText(6));
    EXPECT_EQ(anna.send("begin"), "begin 1");
    EXPECT_EQ(anna.send("unlock 3"), "unlock");
    EXPECT_EQ(anna.send("end"), "end");

    EXPECT_EQ(bert.send("begin"), "begin 1");
    EXPECT_EQ(bert.send("lock 3"), "lock 1");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "bert@pc2=3\r\n");
    EXPECT_EQ(bert.send("end"), "end");
    // A workstation that ends releases its record locks.
    EXPECT_EQ(bert.send("quit"), "bye");
    EXPECT_EQ(anna.send("quit"), "bye");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "");
}

TEST_F(MultiProcessTest, SavedChangeIsReloadedByTheOther)
{
    const std::string path = sample();
    Workstation anna(path, "anna", "pc1");
    Workstation bert(path, "bert", "pc2");
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");
    EXPECT_EQ(bert.send("reload"), "reload 0");

    ASSERT_EQ(anna.send("begin"), "begin 1");
    ASSERT_EQ(anna.send("reload"), "reload 0");
    ASSERT_EQ(anna.send("set 2 n Neuer Name"), "set");
    ASSERT_EQ(anna.send("save"), "saved");
    ASSERT_EQ(anna.send("end"), "end");

    EXPECT_EQ(bert.send("reload"), "reload 1");
    EXPECT_EQ(bert.send("get 2 n"), "value Neuer Name");
    EXPECT_EQ(bert.send("reload"), "reload 0");

    // The other way round, through the write-back of a changed current record.
    ASSERT_EQ(bert.send("begin"), "begin 1");
    ASSERT_EQ(bert.send("set 5 r von bert"), "set");
    ASSERT_EQ(bert.send("save"), "saved");
    ASSERT_EQ(bert.send("end"), "end");
    EXPECT_EQ(anna.send("get 5 r"), "value "); // nothing is re-read before the reload test
    EXPECT_EQ(anna.send("reload"), "reload 1");
    // The current record's parsed fields survive a reload; selecting it anew reads the new line.
    EXPECT_EQ(anna.send("get 5 r"), "value ");
    EXPECT_EQ(anna.send("get 2 n"), "value Neuer Name");
    EXPECT_EQ(anna.send("get 5 r"), "value von bert");
    EXPECT_EQ(anna.send("quit"), "bye");
    EXPECT_EQ(bert.send("quit"), "bye");
}

} // namespace
