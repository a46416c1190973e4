// Starts of the program between real processes: single instance, hand-over, remind, multistart, and the start
// modes that end at once. Each test runs in its own private runtime folder, so the instances of parallel tests
// never meet.
#include "support/TestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A bound on every wait for another process: reached only when it hangs, so long enough for a Debug program's start
// on a machine loaded by a second build.
constexpr int kTimeoutMs = 60000;

const QString kProbe = QString(TEST_PROGS_DIR) + "/shell_startprobe";
const QString kProgram = QString(TEST_PROGS_DIR) + "/../app/clavora";

class ProgramStarts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.path() / "run");
        std::filesystem::permissions(m_dir.path() / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::filesystem::create_directories(m_dir.path() / "clients");
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("HOME", QString::fromStdString(m_dir.file("home")));
        m_environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_dir.file("run")));
        m_environment.insert("XDG_CONFIG_HOME", QString::fromStdString(m_dir.file("config")));
        m_environment.insert("XDG_DATA_HOME", QString::fromStdString(m_dir.file("data")));
        m_environment.insert("QT_QPA_PLATFORM", "offscreen");
    }

    void TearDown() override
    {
        for (auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->write("\n");
                process->closeWriteChannel();
                if (!process->waitForFinished(kTimeoutMs))
                    process->kill();
                process->waitForFinished(kTimeoutMs);
            }
        }
    }

    // clients: the data folder, below the test's folder.
    QProcess& start(const QString& program, const QStringList& arguments, const std::string& clients = "clients")
    {
        auto& process = m_processes.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(m_environment);
        // A start without a data path would settle on the machine-wide data folder and lock its client.
        process->start(program, arguments + QStringList{"datapath=" + QString::fromStdString(m_dir.file(clients))});
        EXPECT_TRUE(process->waitForStarted(kTimeoutMs));
        return *process;
    }

    static std::string readLine(QProcess& process)
    {
        QElapsedTimer timer;
        timer.start();
        while (!process.canReadLine()) {
            if (timer.elapsed() > kTimeoutMs || !process.waitForReadyRead(kTimeoutMs))
                return process.canReadLine() ? process.readLine().trimmed().toStdString() : "<none>";
        }
        return process.readLine().trimmed().toStdString();
    }

    // Ends an instance through its standard input and answers what it wrote until then.
    static std::string finish(QProcess& process)
    {
        process.write("\n");
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(kTimeoutMs));
        EXPECT_EQ(process.exitCode(), 0);
        return process.readAllStandardOutput().toStdString();
    }

    QProcess& startRunningInstance()
    {
        QProcess& first = start(kProbe, {});
        EXPECT_EQ(readLine(first), "mode Interactive");
        EXPECT_EQ(readLine(first), "ready");
        return first;
    }

    testsupport::TempDir m_dir;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// The hand-over waits for nothing but the running instance's answer; how fast that is belongs to a measurement,
// not to a test on a loaded machine, so the bound here only catches a start that hangs.
TEST_F(ProgramStarts, ASecondPlainStartActivatesTheRunningInstanceAndEnds)
{
    QProcess& first = startRunningInstance();

    QProcess& second = start(kProgram, {});
    ASSERT_TRUE(second.waitForFinished(kTimeoutMs)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    EXPECT_EQ(readLine(first), "activate");
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(finish(first), "");
}

TEST_F(ProgramStarts, RemindHandsNothingOverAndEndsSilently)
{
    QProcess& first = startRunningInstance();

    QProcess& reminder = start(kProbe, {"remind"});
    EXPECT_EQ(readLine(reminder), "mode HandOverSilent");
    ASSERT_TRUE(reminder.waitForFinished(kTimeoutMs));
    EXPECT_EQ(reminder.exitCode(), 0);
    EXPECT_EQ(reminder.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(reminder.readAllStandardError().toStdString(), "");

    // The running instance got no message at all.
    EXPECT_EQ(finish(first), "");

    // Without a running instance remind ends before any window as well.
    QProcess& alone = start(kProbe, {"/remind"});
    EXPECT_EQ(readLine(alone), "mode Remind");
    ASSERT_TRUE(alone.waitForFinished(kTimeoutMs));
    EXPECT_EQ(alone.exitCode(), 0);
    EXPECT_EQ(alone.readAllStandardOutput().toStdString(), "");
}

TEST_F(ProgramStarts, MultistartKeepsASecondInstanceRunning)
{
    QProcess& first = startRunningInstance();

    // On data of its own: a second program of this workstation's identity on the same data is told so in a box.
    QProcess& second = start(kProbe, {"multistart"}, "other clients");
    EXPECT_EQ(readLine(second), "mode Interactive");
    EXPECT_EQ(readLine(second), "ready");
    EXPECT_EQ(second.state(), QProcess::Running);

    // The second instance took no part in the single-instance name: a plain start still reaches the first.
    QProcess& third = start(kProgram, {});
    ASSERT_TRUE(third.waitForFinished(kTimeoutMs));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(readLine(first), "activate");
    EXPECT_EQ(finish(second), "");
    EXPECT_EQ(finish(first), "");
}

TEST_F(ProgramStarts, TwoStartsAtTheSameMomentNeverBothRun)
{
    for (int round = 0; round < 5; ++round) {
        QProcess& a = start(kProbe, {});
        QProcess& b = start(kProbe, {});
        const std::string modeA = readLine(a);
        const std::string modeB = readLine(b);
        ASSERT_TRUE((modeA == "mode Interactive" && modeB == "mode HandOver") ||
                    (modeA == "mode HandOver" && modeB == "mode Interactive"))
            << "round " << round << ": " << modeA << " / " << modeB;
        QProcess& runner = modeA == "mode Interactive" ? a : b;
        QProcess& other = modeA == "mode Interactive" ? b : a;
        ASSERT_TRUE(other.waitForFinished(kTimeoutMs));
        EXPECT_EQ(other.exitCode(), 0);
        // The instance that runs was activated by the other start, before or after its loop announced itself.
        std::vector<std::string> lines{readLine(runner), readLine(runner)};
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (std::vector<std::string>{"activate", "ready"})) << "round " << round;
        EXPECT_EQ(finish(runner), "");
    }
}

TEST_F(ProgramStarts, ModesThatEndAtOnceAnswerWithTheirExitCodeAndReason)
{
    struct Case {
        QString program;
        QStringList arguments;
        int exitCode; // 0, or any failure code
        std::string standardError;
    };
    const std::vector<Case> cases = {
        // An installed program without "System/install.log" beside it has nothing to uninstall.
        {kProgram, {"action=uninstall"}, 0, ""},
        {kProgram, {"action=install.cs", "install.cs=QUJD"}, 1, "Decode error #2"},
        // The deadline check over a data folder without clients has nothing to report.
        {kProgram, {"DeadlineCheck"}, 0, ""},
        // A start without the handover folder cannot count deadlines.
        {kProbe, {"DeadlineCheck"}, 1, "not available in this build"},
    };
    for (const Case& c : cases) {
        QProcess& process = start(c.program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(kTimeoutMs)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitCode() != 0, c.exitCode != 0) << c.arguments.join(' ').toStdString();
        EXPECT_NE(process.readAllStandardError().toStdString().find(c.standardError), std::string::npos)
            << c.arguments.join(' ').toStdString();
    }
}

} // namespace
