/*
 * Checks file queries against real files in a temporary folder: size and time stamps, wildcard
 * lookup, subfolder listing, local time, write probes, unique names and the desktop's special
 * folders. Tests build what they need below the fixture's m_dir and then compare results and
 * status codes with that known state. The tests for local time, temporary names and special
 * folders also change environment variables, which the whole process shares, so their order of
 * saving, setting and restoring matters.
 */
#include "foundation/FileCtrl2.h"

#include "FileCtrl2Fixture.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class FileInfo : public FileCtrl2Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no test finds files left by
    // another.
    testsupport::TempDir m_dir;
};

// Sets access and modification time to a fixed moment, so comparisons don't depend on the clock. A
// failed ASSERT in here leaves this helper but not the calling test.
void setMtime(const std::string& path, std::int64_t sec, long nsec)
{
    const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(FileInfo, CompareSizeAndTime)
{
    const std::string path = m_dir.file("Data.cvd");
    TFileSizeAndTime remembered;
    EXPECT_FALSE(getFileSizeAndTime(path, remembered));
    // Size -1 tells a missing file from an empty one, whose size would be 0.
    EXPECT_EQ(remembered.size, -1);
    EXPECT_EQ(remembered.time, 0);

    testsupport::writeFileBytes(path, "12345");
    setMtime(path, 1700000000, 0);
    ASSERT_TRUE(getFileSizeAndTime(path, remembered));
    EXPECT_EQ(remembered.size, 5);
    // The expected stamp is built from nanoseconds since 1970: 1700000000 s times 10^9.
    EXPECT_EQ(remembered.time, fileStampFromNs(1700000000000000000LL));
    EXPECT_EQ(fileSize64(path), 5);

    TFileSizeAndTime current;
    EXPECT_EQ(compareFileSizeAndTime(path, remembered, current), Status::FileTimeUnchanged);
    testsupport::writeFileBytes(path, "123456");
    // Writing moved the modification time; putting the old one back leaves the size, 5 against 6,
    // as the difference to be noticed.
    setMtime(path, 1700000000, 0);
    EXPECT_EQ(compareFileSizeAndTime(path, remembered, current), Status::FileTimeChanged) << "size alone changed";
    EXPECT_EQ(current.size, 6);
    fs::remove(path);
    EXPECT_EQ(compareFileSizeAndTime(path, remembered, current), Status::FileNotFound);
    EXPECT_EQ(fileSize64(path), -1);
}

TEST_F(FileInfo, FindFileDataWithWildcards)
{
    testsupport::writeFileBytes(m_dir.file("Log2024.cvl"), "abc");
    fs::create_directory(m_dir.file("Sub"));
    TFindData data;
    ASSERT_TRUE(findFileData(m_dir.file("Log*.cvl"), data));
    EXPECT_EQ(data.name, "Log2024.cvl");
    EXPECT_EQ(data.size, 3);
    EXPECT_FALSE(data.isFolder);
    // A folder is found by its plain name as well, and data from the previous hit is overwritten.
    ASSERT_TRUE(findFileData(m_dir.file("Sub"), data));
    EXPECT_TRUE(data.isFolder);
    EXPECT_FALSE(findFileData(m_dir.file("Log*.txt"), data));
    EXPECT_FALSE(findFileData(m_dir.file("missing"), data));
    EXPECT_FALSE(findFileData("", data));
}

TEST_F(FileInfo, ListSubfoldersByMask)
{
    for (const char* folder : {"2025-01-31 InstanceTemp {A}", ".hidden InstanceTemp {B}", "Other"})
        fs::create_directory(m_dir.file(folder));
    // This file and the link below both match the mask, but neither may be listed: one is no
    // folder, the other merely points to one.
    testsupport::writeFileBytes(m_dir.file("file InstanceTemp {C}"), "");
    fs::create_directory_symlink(m_dir.file("Other"), m_dir.file("link InstanceTemp {D}"));
    // The entry already present shows that the listing appends to the vector and does not clear
    // it.
    std::vector<std::string> names{"kept"};
    listSubfolders(m_dir.path().string(), "*InstanceTemp {*", names);
    // Directory order is not defined, so the new names are sorted, leaving "kept" in front. The
    // dot sorts before the digit 2.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", ".hidden InstanceTemp {B}", "2025-01-31 InstanceTemp {A}"}));
    names.clear();
    listSubfolders(m_dir.file("missing"), "*", names);
    EXPECT_TRUE(names.empty());
}

TEST_F(FileInfo, FileTimeToLocalDateTime)
{
    const char* oldTz = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards oldTz
    // serves just to tell whether the variable was set.
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    TDateTime dt = -1;
    // Stamp 0 stands for no time and is refused.
    EXPECT_FALSE(fileTimeToLocalDateTime(0, dt));
    // 2000-01-01 12:00:00 UTC is day 36526.5.
    ASSERT_TRUE(fileTimeToLocalDateTime(fileStampFromNs(946728000LL * 1000000000LL), dt));
    // 946728000 s / 86400 = 10957.5 days after 1970-01-01, which is day 25569, and 25569 + 10957.5
    // = 36526.5.
    EXPECT_DOUBLE_EQ(dt, 36526.5);
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    // In a POSIX TZ value the sign is reversed: CET-1 lies one hour east of UTC, so the same stamp
    // reads 13:00, 1/24 day later.
    ASSERT_TRUE(fileTimeToLocalDateTime(fileStampFromNs(946728000LL * 1000000000LL), dt));
    EXPECT_DOUBLE_EQ(dt, 36526.5 + 1.0 / 24);
    // A variable that was not set must be removed again, since an empty TZ is not the same as
    // none. The tzset call makes the C library take up the change.
    if (oldTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(FileInfo, FolderWriteTest)
{
    EXPECT_EQ(testFolderWritable("", true), Status::ParameterError);
    const std::string folder = m_dir.file("a/b/");
    EXPECT_EQ(testFolderWritable(folder, false), Status::FolderNotFound);
    // Both missing levels, a and a/b, are created on request.
    EXPECT_EQ(testFolderWritable(folder, true), Status::Ok);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder)) << "the test file is gone";
    testsupport::writeFileBytes(m_dir.file("plain"), "");
    // "plain" is a file, so no folder can be created beneath it.
    EXPECT_EQ(testFolderWritable(m_dir.file("plain/sub/"), true), Status::CannotCreateFolder);
}

TEST_F(FileInfo, UniqueTempNames)
{
    const std::string folder = m_dir.path().string();
    const std::string first = makeUniqueTempName(folder);
    // rfind with position 0 looks at the start alone, so this is a prefix test.
    ASSERT_EQ(first.rfind(folder + "/Tmp", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 4), ".tmp");
    EXPECT_TRUE(std::filesystem::is_regular_file(first)) << "the name is taken by creating the file";
    // Skips the folder and the four characters of "/Tmp"; stol stops at the dot, so "/Tmp17.tmp"
    // gives 17.
    const long number = std::stol(first.substr(folder.size() + 4));
    // Taken numbers are skipped, also a link planted under one (it is not followed).
    testsupport::writeFileBytes(folder + "/Rcpt" + std::to_string(number + 1) + ".pdf", "");
    std::filesystem::create_symlink(folder + "/planted", folder + "/Rcpt" + std::to_string(number + 2) + ".pdf");
    // Counting goes on across prefixes: number + 1 is taken by the file and number + 2 by the
    // link, which leaves number + 3. The folder's trailing slash is not doubled, and "pdf" gets
    // its dot.
    EXPECT_EQ(makeUniqueTempName(folder + "/", "Rcpt", "pdf"), folder + "/Rcpt" + std::to_string(number + 3) + ".pdf");
    EXPECT_FALSE(std::filesystem::exists(folder + "/planted"));
    EXPECT_EQ(makeUniqueTempName(folder + "/missing"), "");

    // Not an absolute folder: the user's temporary folder.
    ::setenv("TMPDIR", folder.c_str(), 1);
    // The empty prefix falls back to "Tmp", and the file goes into a subfolder of TMPDIR that
    // carries the user id.
    const std::string inTemp = makeUniqueTempName("relative", "", ".x");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(inTemp.rfind(folder + "/clavora-" + std::to_string(::getuid()) + "/Tmp", 0), 0u) << inTemp;
}

TEST_F(FileInfo, SpecialFoldersFollowTheDesktop)
{
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    ::setenv("HOME", m_dir.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    const std::string home = m_dir.path().string();
    // With HOME moved and both XDG variables unset, the paths must come from the defaults below
    // HOME.
    EXPECT_EQ(specialFolderPath(CSIDL_PERSONAL), home + "/Documents");
    EXPECT_EQ(specialFolderPath(CSIDL_STARTUP), home + "/.config/autostart");
    EXPECT_EQ(desktopFolder(false), home + "/Desktop");
    EXPECT_EQ(desktopFolder(true), home + "/Desktop");
    EXPECT_EQ(specialFolderPath(CSIDL_APPDATA), home + "/.local/share");
    // An unknown folder number yields an empty path.
    EXPECT_EQ(specialFolderPath(12345), "");
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    // The test itself unset the XDG variables, so they need restoring just when they had a value
    // before.
    if (oldConfig)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    if (oldData)
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}

} // namespace
