// Whatever the program makes new beside a data file takes the rights the site gave that file, not the umask of the
// user whose program happens to make it first: another user's program must go on writing and reading it.
#include "MiniDBTestSupport.h"
#include "foundation/FileCtrl2.h"
#include "foundation/LogLineCodec.h"
#include "platform/AtomicFile.h"
#include "platform/SiteRights.h"
#include "store/BinDatabaseUnit.h"
#include "store/TimeBackUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Creates data files with chosen modes and groups under a restrictive umask, lets the storage code
// make its companion files and folders beside them, and compares the rights on disk with those of
// the data file. ScopedUmask sets the hostile starting point, otherGroup finds a group that
// differs from the process's own, and rightsOf reads the results back. The data file must have its
// mode and group before the database opens it and the members are made. A last part creates files
// outside the site folders, where the umask alone decides.
class ScopedUmask
{
public:
    // umask returns the mask it replaces, so setting and saving are one call. The mask belongs to
    // the whole process and therefore also governs the code under test until the destructor runs.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    // A copy would restore the mask a second time, possibly after another one had been set.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

struct Rights {
    mode_t mode = 0;
    gid_t group = 0;
};

// A failed stat is reported without ending the test, and the zeroed struct then yields mode 0 and
// group 0 instead of random values.
Rights rightsOf(const std::string& path)
{
    struct stat st {
    };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Only the nine permission bits are kept: 0100660 for a regular file becomes 0660.
    // Set-group-ID and sticky bits are therefore not compared.
    return {static_cast<mode_t>(st.st_mode & 0777), st.st_gid};
}

// A group of the process other than its own that it may give a file: a supplementary one, or for root any.
std::optional<gid_t> otherGroup()
{
    // A size of 0 asks only for the number of groups; a failure gives -1, which the max below
    // turns into an empty vector.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0 && ::getgroups(count, groups.data()) == count)
        for (const gid_t g : groups)
            if (g != ::getegid())
                return g;
    // Root may give a file any numeric group, so this one need not exist; it only has to differ
    // from the own group.
    if (::geteuid() == 0)
        return ::getegid() + 4711;
    return std::nullopt;
}

class SiteRightsTest : public MiniDBTestBase
{
protected:
    void TearDown() override
    {
        // Remembered sites would outlive the test's folder, so they are cleared before the base
        // class tears down.
        clearSitesForTesting();
        MiniDBTestBase::TearDown();
    }
};

TEST_F(SiteRightsTest, EveryFileMadeBesideTheDataFileTakesTheSitesRights)
{
    // The first writer keeps everything to itself by its umask.
    const ScopedUmask mask(077);
    struct Site {
        const char* name;
        mode_t mode;
        bool group;
    };
    // Under umask 077 a plainly created file gets at most 0600, so neither 0666 nor 0660 can come
    // about by accident.
    for (const Site site : {Site{"open", 0666, false}, Site{"group", 0660, true}}) {
        SCOPED_TRACE(site.name);
        const std::optional<gid_t> group = site.group ? otherGroup() : std::optional<gid_t>(::getegid());
        // A missing second group counts as a failure, not a silent skip, but the other site is
        // still checked.
        if (!group) {
            ADD_FAILURE() << "no group to give";
            continue;
        }
        const std::string folder = dir.file(site.name) + "/";
        fs::create_directory(folder);
        const std::string dataFile = folder + "Data.cvd";
        testsupport::writeFileBytes(dataFile, "");
        // The user ID -1 leaves the owner unchanged. The chmod after it ignores the umask, so the
        // mode arrives in full.
        ASSERT_EQ(::chown(dataFile.c_str(), static_cast<uid_t>(-1), *group), 0);
        ASSERT_EQ(::chmod(dataFile.c_str(), site.mode), 0);

        TMiniDB db;
        ASSERT_TRUE(db.openFile(dataFile, "Clavora"));
        const std::int32_t id = db.newRecord(4);
        db.setField(id, "n", "K1");
        // This save already makes the lock files and replaces the data file, which is why the
        // first two members below have nothing left to do.
        db.flushCacheAndSaveDB();

        // Each member: what it makes (files, and folders made on the way) and how the program makes it.
        struct Member {
            const char* what;
            std::vector<std::string> files;
            std::vector<std::string> folders;
            std::function<bool()> make;
        };
        TBinDatabase photos;
        const Member members[] = {
            {"write lock and record locks", {dataFile + ".wpf", dataFile + ".wpi"}, {}, [] { return true; }},
            {"the data file saved through a temporary file", {dataFile}, {}, [] { return true; }},
            {"year log",
             {folder + "Log2026.cvl"},
             {},
             [&] { return appendToLogFile(folder + "Log2026.cvl", "a=Login\r\n"); }},
            {"change log with its time-travel folders",
             {folder + "TimeTravel/2026/2026-03.tbl"},
             {folder + "TimeTravel", folder + "TimeTravel/2026"},
             [&] { return appendToLogFile(folder + "TimeTravel/2026/2026-03.tbl", "x;1;0\tline\r\n"); }},
            {"month snapshot in a new year's folder",
             {folder + "TimeTravel-x/2027/2027-01.cvd"},
             {folder + "TimeTravel-x", folder + "TimeTravel-x/2027"},
             [&] { return writeSnapshotOnce(db, folder + "TimeTravel-x/2027/2027-01.cvd"); }},
            {"owner note",
             {folder + "Log-x.owner"},
             {},
             [&] { return saveStringToFile(folder + "Log-x.owner", "{id}\r\nData.cvd\r\n") == Status::Ok; }},
            {"journal and other texts replaced whole",
             {folder + "Log2026.journal"},
             {},
             [&] { return writeFileAtomically(folder + "Log2026.journal", "lines\r\n"); }},
            {"photo store in its places",
             {folder + "Images/Persons.bdb"},
             {folder + "Images"},
             [&] { return photos.open(folder + "Images/Persons.bdb"); }},
            {"copied file (linked files, templates, receipts)",
             {folder + "Documents/2026/copy.cvd"},
             {folder + "Documents", folder + "Documents/2026"},
             [&] { return copyFileChecked(dataFile, folder + "Documents/2026/copy.cvd", true, true, false); }},
        };
        // Folders need search permission wherever the file is readable: shifting the read bits
        // right by two gives the execute bits, so 0660 becomes 0770 and 0666 becomes 0777.
        const mode_t folderMode = site.mode | ((site.mode & 0444) >> 2);
        for (const Member& member : members) {
            SCOPED_TRACE(member.what);
            ASSERT_TRUE(member.make());
            for (const std::string& file : member.files) {
                const Rights made = rightsOf(file);
                EXPECT_EQ(made.mode, site.mode) << file;
                EXPECT_EQ(made.group, *group) << file;
            }
            for (const std::string& made : member.folders) {
                EXPECT_EQ(rightsOf(made).mode, folderMode) << made;
                EXPECT_EQ(rightsOf(made).group, *group) << made;
            }
        }
        photos.close();
        db.closeDB();
    }

    // Outside every site the umask rules as before.
    std::string name;
    // The temporary file lies directly in the test folder, above both site folders, so no site
    // applies to it.
    const int fd = openTempFileIn(dir.path().string(), name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(rightsOf(name).mode, 0600u);
    ASSERT_TRUE(createFolders(dir.file("elsewhere/below")));
    // The parent made on the way is checked: 0777 without the bits of umask 077 leaves 0700.
    EXPECT_EQ(rightsOf(dir.file("elsewhere")).mode, 0700u);
}

} // namespace
