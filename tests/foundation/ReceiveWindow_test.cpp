/*
 * Checks message passing between processes by window caption, over a local socket in the user's
 * runtime folder. A helper program plays the other side, as sender or receiver, and reports its
 * progress line by line on standard output, which the tests use to keep in step. The fixture
 * points XDG_RUNTIME_DIR to a private temporary folder before any helper starts, so both sides
 * look for sockets in the same place. When this process receives, its event loop has to run while
 * the helper waits for the answer. The last test covers the queue of a form alone, without a
 * channel.
 */
#include "foundation/wmCopyDataUnit.h"
#include "support/TestPaths.h"

#include "platform/LocalChannel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{

// A bound on every wait for the other process; the tests wait on events, never for a fixed time. Reached only when it
// hangs: long enough for a loaded machine.
constexpr int kTimeoutMs = 60000;

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        // Qt keeps references to argc and argv for as long as the application object lives, so
        // they must be static and not locals of this call.
        static int argc = 1;
        static char name[] = "test_foundation";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives until the process ends
    }
}

// Runs the event loop until the condition holds or the bound is reached.
bool waitUntil(const std::function<bool()>& condition)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // The loop is the context object, so a pending timeout is dropped when the loop is destroyed
    // on an early return.
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    // An interval of zero fires whenever the loop has no other events waiting, so the condition is
    // checked again right after events are handled.
    poll.start(0);
    loop.exec();
    // Asked once more because the loop may have ended through the timeout; the caller then gets
    // false unless the condition holds by now.
    return condition();
}

// Each test gets its own runtime folder, shared with the processes it starts.
class ReceiveWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        // The folder must be closed to other users, or the channel won't use it, as
        // UnsafeRuntimeFolderIsNotUsed shows.
        chmod(m_dir.path().c_str(), 0700);
        // Remembered separately so that TearDown can tell a variable that was unset from one that
        // was empty.
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_dir.path().string()));
    }
    void TearDown() override
    {
        // Helpers are ended first, whether or not the test already stopped them, so none is left
        // running after a failed assertion.
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished(kTimeoutMs);
        }
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    QProcess& startPeer(const QStringList& arguments)
    {
        // Held through unique_ptr so that the returned reference stays valid when a later call
        // makes the vector grow.
        auto& process = m_processes.emplace_back(std::make_unique<QProcess>());
        process->start(QString(TEST_PROGS_DIR) + "/foundation_copydata_peer", arguments);
        EXPECT_TRUE(process->waitForStarted(kTimeoutMs));
        return *process;
    }

    // Blocks without running this process's event loop, so it suits waiting for a helper's report
    // but not for a message that a form here must receive. If the helper ends or stays silent, the
    // placeholder text makes the caller's comparison fail.
    static std::string readLine(QProcess& process)
    {
        // Output may arrive in pieces, so one ready signal doesn't guarantee a whole line.
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(kTimeoutMs))
                return "<no line>";
        }
        return process.readLine().trimmed().toStdString();
    }

    testsupport::TempDir m_dir;
    bool m_hadRuntime = false;
    QByteArray m_savedRuntime;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// The payload appears twice: hex is what the sending helper gets on its command line, bytes is
// what must arrive in the queue.
struct IncomingCase {
    std::uint64_t code;
    const char* hex;
    std::string bytes;
    bool queued;
};

class IncomingMessageTest : public ReceiveWindowTest, public testing::WithParamInterface<IncomingCase>
{
};

// Another process sends; this one receives in its event loop while the sender waits for the answer.
TEST_P(IncomingMessageTest, IsQueuedBeforeTheSenderGoesOn)
{
    TReceiveForm form;
    int events = 0;
    form.onReceive = [&](TReceiveForm& f) {
        EXPECT_EQ(&f, &form);
        ++events;
    };
    ASSERT_TRUE(hookReceiveForm(&form, "ClavoraCommForm"));

    QProcess& sender =
        startPeer({"send", "ClavoraCommForm", QString::number(GetParam().code), QString(GetParam().hex)});
    ASSERT_EQ(readLine(sender), "ready");
    // The helper holds back until it reads this line, so the message can't be sent before the test
    // is ready to run its event loop.
    sender.write("go\n");
    // A blocking wait on the process would hang here: the sender waits for an answer that this
    // process gives only from its event loop.
    ASSERT_TRUE(waitUntil([&] { return sender.state() == QProcess::NotRunning; }));
    EXPECT_EQ(sender.exitCode(), 0);
    EXPECT_EQ(sender.readAllStandardOutput().trimmed().toStdString(), "sent");

    // The sender has still reported success above: a message that isn't queued counts as
    // delivered.
    if (!GetParam().queued) {
        EXPECT_EQ(events, 0);
        EXPECT_EQ(form.queueCount(), 0);
        EXPECT_EQ(form.indexOfCode(0), -1);
        return;
    }
    EXPECT_EQ(events, 1);
    ASSERT_EQ(form.queueCount(), 1);
    EXPECT_EQ(form.queuedMessage(0).code, GetParam().code);
    EXPECT_EQ(form.queuedMessage(0).text, GetParam().bytes);
    EXPECT_EQ(form.indexOfCode(GetParam().code), 0);
}

// Only code 0 together with an empty payload is left out of the queue; code 0 with the byte 41
// goes in. The five-byte payload needs its explicit length because it starts with a zero byte, and
// the largest 64-bit code shows that no bits are lost on the way.
INSTANTIATE_TEST_SUITE_P(Messages, IncomingMessageTest,
                         testing::Values(IncomingCase{2, "", "", true}, IncomingCase{0, "", "", false},
                                         IncomingCase{0, "41", "A", true},
                                         IncomingCase{1, "00ff0d0a3b", std::string("\0\xff\r\n;", 5), true},
                                         IncomingCase{0xFFFFFFFFFFFFFFFFull, "", "", true}));

TEST_F(ReceiveWindowTest, SenderReachesAnotherProcessAndWaitsForIt)
{
    QProcess& receiver = startPeer({"receive", "ClavoraCommForm"});
    ASSERT_EQ(readLine(receiver), "ready");
    EXPECT_TRUE(findReceiveWindow("ClavoraCommForm"));
    EXPECT_FALSE(findReceiveWindow("OtherForm"));

    ASSERT_TRUE(sendCopyData("ClavoraCommForm", kCopyDataActivate));
    EXPECT_EQ(readLine(receiver), "received 2");
    // Three bytes with a zero in the middle come out as 780079, so the payload isn't cut at the
    // zero.
    ASSERT_TRUE(sendCopyData("ClavoraCommForm", 7, std::string("x\0y", 3)));
    EXPECT_EQ(readLine(receiver), "received 7 780079");

    receiver.write("end\n");
    ASSERT_TRUE(receiver.waitForFinished(kTimeoutMs));
    EXPECT_EQ(receiver.exitCode(), 0);
    // After an orderly end the name can't be found any more and sending to it fails.
    EXPECT_FALSE(findReceiveWindow("ClavoraCommForm"));
    EXPECT_FALSE(sendCopyData("ClavoraCommForm", kCopyDataActivate, {}, 2000));
}

// The name belongs to one live process at a time; a crashed owner leaves its socket file behind, which the next
// instance takes over.
TEST_F(ReceiveWindowTest, CaptionIsOwnedByOneProcessAndFreedByItsEnd)
{
    QProcess& first = startPeer({"receive", "ClavoraCommForm"});
    ASSERT_EQ(readLine(first), "ready");

    TReceiveForm form;
    // The refused form stays unhooked, which lets the same object try again below once the owner
    // is gone.
    EXPECT_FALSE(hookReceiveForm(&form, "ClavoraCommForm"));
    EXPECT_FALSE(form.hooked());
    QProcess& second = startPeer({"receive", "ClavoraCommForm"});
    EXPECT_EQ(readLine(second), "busy");

    first.kill();
    ASSERT_TRUE(first.waitForFinished(kTimeoutMs));
    const std::string socketPath = localChannelPath("ClavoraCommForm");
    EXPECT_TRUE(std::filesystem::exists(socketPath)) << "a killed process cannot remove its socket";
    // The file alone doesn't count as a window: it's still on disk, but no process answers behind
    // it.
    EXPECT_FALSE(findReceiveWindow("ClavoraCommForm"));

    ASSERT_TRUE(hookReceiveForm(&form, "ClavoraCommForm"));
    EXPECT_TRUE(form.hooked());
    EXPECT_EQ(findReceiveForm("ClavoraCommForm"), &form);
}

TEST_F(ReceiveWindowTest, HookingTwiceChangesNothing)
{
    TReceiveForm form;
    EXPECT_FALSE(hookReceiveForm(&form, ""));
    EXPECT_FALSE(hookReceiveForm(nullptr, "ClavoraCommForm"));
    ASSERT_TRUE(hookReceiveForm(&form, "ClavoraCommForm"));
    // A form that is already hooked answers true but keeps its first caption and its single place
    // in the list; the new name isn't registered.
    EXPECT_TRUE(hookReceiveForm(&form, "Another"));
    EXPECT_EQ(form.caption(), "ClavoraCommForm");
    EXPECT_EQ(std::count(receiveForms().begin(), receiveForms().end(), &form), 1);
    EXPECT_EQ(findReceiveForm("Another"), nullptr);
}

TEST_F(ReceiveWindowTest, DestroyedFormLeavesTheListAndFreesTheName)
{
    {
        TReceiveForm form;
        ASSERT_TRUE(hookReceiveForm(&form, "ClavoraCommForm"));
        EXPECT_EQ(findReceiveForm("ClavoraCommForm"), &form);
    }
    // The form's destructor takes it off the list and gives up the name, so another form in the
    // same process can have it at once.
    EXPECT_EQ(findReceiveForm("ClavoraCommForm"), nullptr);
    TReceiveForm next;
    EXPECT_TRUE(hookReceiveForm(&next, "ClavoraCommForm"));
}

TEST_F(ReceiveWindowTest, UnsafeRuntimeFolderIsNotUsed)
{
    // Mode 0755 lets other users in, so the path has to lie outside this folder.
    chmod(m_dir.path().c_str(), 0755);
    const std::string path = localChannelPath("ClavoraCommForm");
    EXPECT_EQ(path.rfind(m_dir.path().string(), 0), std::string::npos) << path;
    chmod(m_dir.path().c_str(), 0700);
    // Slashes and blanks in the caption become underscores while dots stay, so the ".." can't lead
    // out of the folder.
    EXPECT_EQ(localChannelPath("Clavora/../Comm Form"), m_dir.path().string() + "/Clavora_.._Comm_Form.sock");
}

TEST(ReceiveQueue, QueueCodesAndClearing)
{
    TReceiveForm form;
    int events = 0;
    EXPECT_EQ(form.indexOfCode(2), -1);
    form.clearQueue();
    // The empty message with code 0 is dropped here too, and with no onReceive set.
    form.handleCopyData(0, "");
    EXPECT_EQ(form.queueCount(), 0);

    form.onReceive = [&](TReceiveForm&) { ++events; };
    form.handleCopyData(1, "");
    form.handleCopyData(2, "");
    form.handleCopyData(2, "again");
    EXPECT_EQ(events, 3);
    EXPECT_EQ(form.indexOfCode(1), 0);
    // The lookup gives the first position of a code: code 2 sits at 1 and 2, and the answer is 1.
    EXPECT_EQ(form.indexOfCode(2), 1);
    EXPECT_EQ(form.indexOfCode(3), -1);
    form.clearQueue();
    EXPECT_EQ(form.queueCount(), 0);
    EXPECT_EQ(form.indexOfCode(2), -1);
}

} // namespace
