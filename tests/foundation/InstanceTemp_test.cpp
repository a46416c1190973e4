/*
 * Exercises the per-instance temporary folder through its whole life: creation on first need, file
 * names inside it, removal at the end and clean-up of folders left by crashed runs. A marker file
 * in each folder is kept locked by the running instance, and clean-up tells a live folder from a
 * stale one by that lock. Most tests work inside one process with several TInstanceTempFolder
 * objects on the same base; the last two start a helper program to cover a real end of process and
 * a kill.
 */
#include "foundation/InstanceTemp.h"
#include "support/TestPaths.h"

#include "foundation/DateClock.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <thread>

namespace
{

namespace fs = std::filesystem;

class InstanceTemp : public ::testing::Test
{
protected:
    // Ends with a slash because folder names are appended to it directly, and tests cut it off
    // again by its length.
    std::string base() const { return m_dir.path().string() + "/"; }
    // A folder as a crashed instance leaves it: a marker nobody holds, and some content.
    std::string makeLeftover(const std::string& name)
    {
        const std::string folder = base() + name;
        fs::create_directories(folder + "/sub");
        testsupport::writeFileBytes(folder + "/" + kFolderIdMarkerName, kFolderIdMarkerContent);
        testsupport::writeFileBytes(folder + "/sub/page.html", "x");
        return folder;
    }

    testsupport::TempDir m_dir;
};

TEST_F(InstanceTemp, FolderNameMarkerAndRelease)
{
    std::string folder;
    {
        // The inner block ends the object's life, so its destructor has removed the folder by the
        // check that follows.
        TInstanceTempFolder temp(base());
        folder = temp.getInstanceTempFolder(true);
        ASSERT_FALSE(folder.empty());
        const std::string name = folder.substr(base().size());
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d{2}-\d{2} InstanceTemp \{[0-9A-F-]{36}\}/)"))) << name;
        struct stat st = {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(testsupport::readFileBytes(folder + kFolderIdMarkerName), "Folder.Id=InstanceTemp\r\n");
        // The lock belongs to temp in this same process, and the check must still report it as
        // held by another.
        EXPECT_TRUE(isFileLockedByOther(folder + kFolderIdMarkerName));
        EXPECT_EQ(temp.getInstanceTempFolder(true), folder);
        // Puts a file the object does not know of into the folder; removal has to take foreign
        // content along.
        testsupport::writeFileBytes(folder + "report.pdf", "%PDF");
    }
    EXPECT_FALSE(fs::exists(folder));
    TInstanceTempFolder lazy(base());
    // Without the create flag a folder is neither made nor named, so the answer is empty.
    EXPECT_EQ(lazy.getInstanceTempFolder(false), "");
}

TEST_F(InstanceTemp, FolderCarriesTodaysLocalDate)
{
    // 2025-01-31 23:30 UTC is already 1 February one hour east of UTC.
    const TFixedDateClock clock(std::chrono::sys_days{std::chrono::year{2025} / 1 / 31} + std::chrono::hours{23} +
                                    std::chrono::minutes{30},
                                -60);
    // The clock is global and points to a local object, so it is reset right after the folder is
    // named. 23:30 plus 60 minutes gives 00:30 on the next day, hence 2025-02-01 in the name.
    setDateClock(&clock);
    TInstanceTempFolder temp(base());
    const std::string folder = temp.getInstanceTempFolder(true);
    setDateClock(nullptr);
    EXPECT_EQ(folder.rfind(base() + "2025-02-01 InstanceTemp {", 0), 0u) << folder;
}

TEST_F(InstanceTemp, TwoInstancesKeepTheirOwnFolders)
{
    TInstanceTempFolder first(base());
    TInstanceTempFolder second(base());
    const std::string a = first.getInstanceTempFolder(true);
    const std::string b = second.getInstanceTempFolder(true);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::exists(a + kFolderIdMarkerName));
    // The clean-up runs on the same base while first still holds its marker; only that lock
    // protects the folder.
    second.removeStaleInstanceFolders();
    EXPECT_TRUE(fs::exists(a + kFolderIdMarkerName)) << "a running instance's folder survives";
}

TEST_F(InstanceTemp, StaleFoldersAreRemovedOnFirstNeed)
{
    const std::string crashed = makeLeftover("2024-12-01 InstanceTemp {11111111-1111-4111-8111-111111111111}");
    const std::string noMarker = base() + "2024-12-01 InstanceTemp {22222222-2222-4222-8222-222222222222}";
    fs::create_directories(noMarker);
    const std::string unrelated = base() + "Other";
    fs::create_directories(unrelated);
    // This folder does have a marker file, but its name is not of the dated form and the marker is
    // empty, so a file of that name alone must not condemn a folder.
    testsupport::writeFileBytes(unrelated + "/" + kFolderIdMarkerName, "");

    TInstanceTempFolder temp(base());
    EXPECT_TRUE(fs::exists(crashed)) << "nothing happens before the first need";
    // Asking for a file name is a first need too: it makes the folder and runs the clean-up on the
    // way.
    ASSERT_FALSE(temp.getTempFileName(".pdf").empty());
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_TRUE(fs::exists(noMarker)) << "folders without a marker are never touched";
    EXPECT_TRUE(fs::exists(unrelated));
}

TEST_F(InstanceTemp, StaleFolderWithAHeldFileSurvivesUntilALaterStart)
{
    const std::string stale = makeLeftover("2024-12-01 InstanceTemp {33333333-3333-4333-8333-333333333333}");
    // A shared lock on one file inside stands for a program that still has the file open; the
    // folder must not be half deleted.
    FileLock viewer;
    ASSERT_EQ(viewer.acquire(stale + "/sub/page.html", {.kind = LockKind::Shared}), LockOutcome::Acquired);
    {
        TInstanceTempFolder temp(base());
        temp.removeStaleInstanceFolders();
        EXPECT_TRUE(fs::exists(stale + "/sub/page.html"));
        EXPECT_TRUE(fs::exists(stale + "/" + kFolderIdMarkerName)) << "the marker is made again";
        EXPECT_FALSE(isFileLockedByOther(stale + "/" + kFolderIdMarkerName)) << "and closed at once";
    }
    // Once the file is free, the marker made again by the failed attempt lets the next start
    // recognise the folder and remove it.
    viewer.release();
    TInstanceTempFolder later(base());
    later.removeStaleInstanceFolders();
    EXPECT_FALSE(fs::exists(stale));
}

// Another start cleans up while this one makes its folder: it must never take the new folder for a stale one.
TEST_F(InstanceTemp, AFolderBeingMadeIsNeverTakenForStale)
{
    std::atomic<bool> done{false};
    std::thread cleaner([&] {
        // This object never asks for its own folder, so the thread does nothing but clean up.
        TInstanceTempFolder other(base());
        while (!done)
            other.removeStaleInstanceFolders();
    });
    int lost = 0;
    // The gap between making a folder and locking its marker is short, so many rounds are needed
    // for the threads to meet in it.
    for (int i = 0; i < 3000; ++i) {
        TInstanceTempFolder temp(base());
        const std::string folder = temp.getInstanceTempFolder(true);
        // Failures are counted instead of asserted: a failed ASSERT would leave the function while
        // cleaner is still joinable, and destroying such a thread ends the program.
        if (folder.empty() || !isFileLockedByOther(folder + kFolderIdMarkerName) || temp.getTempFileName(".x").empty())
            ++lost;
    }
    // Must come before join, because the thread loops until it sees the flag.
    done = true;
    cleaner.join();
    EXPECT_EQ(lost, 0);
}

TEST_F(InstanceTemp, TempFileNames)
{
    TInstanceTempFolder temp(base());
    const std::string pdf = temp.getTempFileName(".pdf");
    // An extension counts only with its leading dot; "pdf" and an empty one both fall back to
    // .tmp.
    const std::string noDot = temp.getTempFileName("pdf");
    const std::string none = temp.getTempFileName("");
    const std::string folder = temp.getInstanceTempFolder(false);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(pdf.rfind(folder, 0), 0u);
    EXPECT_EQ(pdf.substr(pdf.size() - 4), ".pdf");
    EXPECT_EQ(noDot.substr(noDot.size() - 4), ".tmp");
    EXPECT_EQ(none.substr(none.size() - 4), ".tmp");
    // The file is made with the name, empty and for the user alone, so the name cannot be taken in between.
    struct stat st = {};
    // lstat looks at the name itself, so a symbolic link would not pass for a regular file.
    ASSERT_EQ(::lstat(pdf.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // stol stops at the dot, so a name such as 17.pdf gives 17. The three names above used first
    // to first + 2, which makes first + 3 the next candidate.
    const long first = std::stol(pdf.substr(folder.size()));
    // An existing name is skipped, also a link planted under it (never followed); numbers are never reused.
    testsupport::writeFileBytes(folder + std::to_string(first + 3) + ".tmp", "");
    // The link's target does not exist; opening the name through the link would create it, and the
    // last check would find it.
    fs::create_symlink(m_dir.file("planted"), folder + std::to_string(first + 4) + ".tmp");
    EXPECT_EQ(temp.getTempFileName(".tmp"), folder + std::to_string(first + 5) + ".tmp");
    EXPECT_FALSE(fs::exists(m_dir.file("planted")));
}

TEST_F(InstanceTemp, NoTemporaryFolderGivesEmptyNames)
{
    // The base is not made when it is missing; each request then answers with an empty string or a
    // lock that is not held.
    TInstanceTempFolder temp(m_dir.file("missing/base/"));
    EXPECT_EQ(temp.getTempFileName(".pdf"), "");
    EXPECT_EQ(temp.getInstanceTempFolder(true), "");
    EXPECT_FALSE(createFolderIdMarker("").isHeld());
}

// A run that ends leaves nothing in the temporary folder: its instance folder goes, then the user's folder it lay
// in, or the folder of an unforeseeable name it had to make when the shared name was taken. While another run
// keeps its folder there, the shared folder stays.
TEST_F(InstanceTemp, ARunLeavesNoTemporaryFolderBehindAtItsEnd)
{
    // Starts the helper with its own TMPDIR and returns the folder from its "ready <folder>" line.
    // It uses EXPECT because ASSERT cannot be used in a function that returns a value; the length
    // test keeps substr valid when the line is too short.
    const auto startRun = [this](QProcess& run, const std::string& tmp) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", QString::fromStdString(tmp));
        run.setProcessEnvironment(env);
        run.start(QString::fromUtf8(TEST_PROGS_DIR) + "/foundation_instancetemp", {});
        EXPECT_TRUE(run.waitForStarted(60000) && run.waitForReadyRead(60000));
        const std::string line = run.readLine().trimmed().toStdString();
        EXPECT_EQ(line.rfind("ready ", 0), 0u) << line;
        return line.size() > 6 ? line.substr(6) : std::string();
    };
    // A line on its standard input lets the helper end normally, so that its folders are removed;
    // a kill would skip that.
    const auto endRun = [](QProcess& run) {
        run.write("\n");
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 0);
    };
    const auto entries = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    };
    // The name carries the user id, so each user has a shared folder of their own.
    const std::string shared = "clavora-" + std::to_string(::getuid());

    const std::string alone = m_dir.file("alone");
    fs::create_directories(alone);
    {
        QProcess run;
        EXPECT_EQ(startRun(run, alone).rfind(alone + "/" + shared + "/", 0), 0u);
        endRun(run);
    }
    EXPECT_TRUE(entries(alone).empty());

    // The shared name taken by a file: the run's own folder of another name goes too, the file stays.
    const std::string taken = m_dir.file("taken");
    fs::create_directories(taken);
    testsupport::writeFileBytes(taken + "/" + shared, "x");
    {
        QProcess run;
        // The shared name plus a dash shows that the run avoided the file and made a folder of
        // another name.
        EXPECT_EQ(startRun(run, taken).rfind(taken + "/" + shared + "-", 0), 0u);
        endRun(run);
    }
    EXPECT_EQ(entries(taken), std::vector<std::string>{shared});

    // Two runs: the first to end leaves the other's folder and the shared folder.
    const std::string two = m_dir.file("two");
    fs::create_directories(two);
    QProcess first;
    QProcess second;
    startRun(first, two);
    const std::string secondFolder = startRun(second, two);
    endRun(first);
    EXPECT_TRUE(fs::exists(secondFolder + kFolderIdMarkerName));
    endRun(second);
    EXPECT_TRUE(entries(two).empty());
}

// Another process's folder survives while it runs and goes after it crashed.
TEST_F(InstanceTemp, AnotherProcessAndItsCrash)
{
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", QString::fromStdString(m_dir.path().string()));
    other.setProcessEnvironment(env);
    other.start(QString::fromUtf8(TEST_PROGS_DIR) + "/foundation_instancetemp", {});
    ASSERT_TRUE(other.waitForStarted(60000) && other.waitForReadyRead(60000));
    const std::string line = other.readLine().trimmed().toStdString();
    ASSERT_EQ(line.rfind("ready ", 0), 0u) << line;
    const std::string otherFolder = line.substr(6);
    // Cuts the path back to the base: the date before " InstanceTemp" has 10 characters, so
    // /t/2025-02-01 InstanceTemp {...}/ gives /t/. Both processes then work side by side in one
    // base.
    const std::string systemTemp = otherFolder.substr(0, otherFolder.find(" InstanceTemp") - 10);

    TInstanceTempFolder mine(systemTemp);
    const std::string myFolder = mine.getInstanceTempFolder(true);
    ASSERT_FALSE(myFolder.empty());
    EXPECT_NE(myFolder, otherFolder);
    EXPECT_TRUE(fs::exists(otherFolder + kFolderIdMarkerName)) << "my clean-up spares the running instance";

    // A kill runs no destructors, so the folder stays, while the system drops the lock with the
    // process. Waiting for the end makes sure the lock is gone before the next clean-up.
    other.kill();
    other.waitForFinished(60000);
    EXPECT_TRUE(fs::exists(otherFolder)) << "a crash leaves the folder behind";
    TInstanceTempFolder next(systemTemp);
    ASSERT_FALSE(next.getInstanceTempFolder(true).empty());
    EXPECT_FALSE(fs::exists(otherFolder));
}

} // namespace
