/*
 * Checks how the program finds its home, config, data, desktop, documents, common and temporary
 * folders. FoldersTest points HOME and the XDG variables into a fresh TempDir, so results do not
 * depend on the account that runs the tests. Two pieces of state outlive a test body and are put
 * back: the environment by EnvGuard, and the common roots by TearDown. Some permission checks run
 * only as root and others only as a normal user.
 */
#include "platform/Folders.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Sets environment variables for one test and restores them afterwards.
class EnvGuard
{
public:
    void set(const std::string& name, const std::optional<std::string>& value)
    {
        // Only the first change of a name saves its value. SetUp already changes XDG_CONFIG_HOME,
        // and a test may set it again; saving then would restore the fixture's value instead of
        // the one from outside.
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            // An unset variable is kept as nullopt, because setting it to an empty string
            // afterwards would not be the same environment.
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~EnvGuard()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

class FoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = m_dir.path().string() + "/home";
        std::filesystem::create_directories(m_home);
        m_env.set("HOME", m_home);
        m_env.set("XDG_CONFIG_HOME", std::nullopt);
        m_env.set("XDG_DATA_HOME", std::nullopt);
    }
    // The common roots are not part of the fixture, so without this call the next test would still
    // see paths inside a deleted folder.
    void TearDown() override { setCommonFolderRoots("", ""); }

    // Members are destroyed in reverse order, so m_env restores the variables before this folder
    // goes away.
    testsupport::TempDir m_dir;
    EnvGuard m_env;
    std::string m_home;
};

TEST_F(FoldersTest, DefaultsBelowHome)
{
    EXPECT_EQ(homeFolder(), m_home);
    EXPECT_EQ(userConfigFolder(), m_home + "/.config");
    EXPECT_EQ(userDataFolder(), m_home + "/.local/share");
    EXPECT_EQ(userAutostartFolder(), m_home + "/.config/autostart");
    // The new home has no user-dirs.dirs, so these two come from the built-in names and not from
    // the desktop's settings.
    EXPECT_EQ(userDocumentsFolder(), m_home + "/Documents");
    EXPECT_EQ(userDesktopFolder(), m_home + "/Desktop");
}

TEST_F(FoldersTest, XdgVariablesWinAndRelativeOnesAreIgnored)
{
    m_env.set("XDG_CONFIG_HOME", m_dir.path().string() + "/cfg/");
    m_env.set("XDG_DATA_HOME", "relative/data");
    // The trailing slash given above is dropped, as callers append "/name" to these results.
    EXPECT_EQ(userConfigFolder(), m_dir.path().string() + "/cfg");
    EXPECT_EQ(userDataFolder(), m_home + "/.local/share");
}

TEST_F(FoldersTest, UserDirsFileNamesDocumentsAndDesktop)
{
    std::filesystem::create_directories(m_home + "/.config");
    // The comment line and the name ending in _OLD are traps: a search for the bare prefix
    // XDG_DOCUMENTS_DIR would pick the wrong folder. One value needs $HOME replaced, the other is
    // absolute and loses its final slash.
    testsupport::writeFileBytes(m_home + "/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                                                    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                                    "XDG_DOCUMENTS_DIR_OLD=\"$HOME/Wrong\"\n"
                                                                    "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
    EXPECT_EQ(userDesktopFolder(), m_home + "/Schreibtisch");
    EXPECT_EQ(userDocumentsFolder(), "/srv/docs");
}

TEST_F(FoldersTest, CommonFoldersFallBackToTheUserWhenNotWritable)
{
    const std::string etc = m_dir.path().string() + "/etc-xdg";
    const std::string varLib = m_dir.path().string() + "/var-lib";
    std::filesystem::create_directories(etc);
    // Only varLib gets a program folder. That difference decides the two results once both roots
    // are closed below.
    std::filesystem::create_directories(varLib + "/Olvar/Clavora");
    setCommonFolderRoots(etc, varLib);
    EXPECT_EQ(commonConfigFolder(), etc);
    EXPECT_EQ(commonDataFolder(), varLib);

    // A root that cannot hold folders (here a plain file) sends both to the user's folders.
    const std::string notAFolder = m_dir.path().string() + "/plain-file";
    testsupport::writeFileBytes(notAFolder, "x");
    setCommonFolderRoots(notAFolder, notAFolder);
    EXPECT_EQ(commonConfigFolder(), m_home + "/.config");
    EXPECT_EQ(commonDataFolder(), m_home + "/.local/share");
    setCommonFolderRoots(etc, varLib);

    // Permission bits do not stop root, so the closed roots below would still be writable.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write everywhere";
    // The root itself is closed, but a prepared program folder below it still counts as writable.
    ::chmod(varLib.c_str(), 0555);
    ::chmod(etc.c_str(), 0555);
    // The answer is the root, not the program folder in it, although only the latter can be
    // written.
    EXPECT_EQ(commonDataFolder(), varLib);
    // Nothing was prepared below this root, so the user's folder takes over.
    EXPECT_EQ(commonConfigFolder(), m_home + "/.config");
    ::chmod(varLib.c_str(), 0755);
    ::chmod(etc.c_str(), 0755);
}

TEST_F(FoldersTest, TempFolderIsPrivateToTheUser)
{
    const std::string tmp = m_dir.path().string() + "/tmp";
    std::filesystem::create_directories(tmp);
    m_env.set("TMPDIR", tmp);
    const std::string expected = tmp + "/clavora-" + std::to_string(::getuid());

    // A loose folder of ours is tightened.
    std::filesystem::create_directories(expected);
    ::chmod(expected.c_str(), 0777);
    // The existing folder is ours, so it is used under its plain name, without a suffix, and its
    // mode is corrected from 0777 to 0700.
    ASSERT_EQ(userTempFolder(), expected);
    struct stat st = {};
    ASSERT_EQ(::stat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Whoever takes the folder's name first (another local user, a planted link) never switches the program's
// temporary files off, nor gets them: the run makes a private folder under a name nobody can know beforehand and
// keeps it.
TEST_F(FoldersTest, ATempFolderNameTakenBeforehandNeitherStopsNorReceivesTheTemporaryFiles)
{
    // take occupies the name before the program asks for it. elsewhere is where a planted link
    // leads, and needsRoot marks a case that has to change a folder's owner.
    struct Case {
        const char* label;
        void (*take)(const std::string& name, const std::string& elsewhere);
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"a symbolic link to a folder of the taker's",
         [](const std::string& name, const std::string& elsewhere) {
             std::filesystem::create_directory_symlink(elsewhere, name);
         }},
        {"a plain file", [](const std::string& name, const std::string&) { testsupport::writeFileBytes(name, "x"); }},
        {"another user's folder, open to all",
         [](const std::string& name, const std::string&) {
             std::filesystem::create_directory(name);
             ::chmod(name.c_str(), 0777);
             // Inside a lambda a failed ASSERT leaves only the lambda, so the test would go on
             // with the folder still ours.
             ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can give a folder away
        // The pointer difference is the index of the case, so the second one works in tmp-1. Since
        // TMPDIR changes each time, a folder kept from the previous case must not be returned for
        // the next.
        const std::string tmp = m_dir.path().string() + "/tmp-" + std::to_string(&c - cases);
        const std::string elsewhere = tmp + "/elsewhere";
        std::filesystem::create_directories(elsewhere);
        m_env.set("TMPDIR", tmp);
        const std::string taken = tmp + "/clavora-" + std::to_string(::getuid());
        c.take(taken, elsewhere);

        const std::string folder = userTempFolder();
        ASSERT_FALSE(folder.empty());
        // rfind from position 0 is a prefix test: the new name is the taken one, a dash and
        // something more.
        EXPECT_EQ(folder.rfind(taken + "-", 0), 0u) << folder;
        struct stat st = {};
        // lstat does not follow links, so a link to a proper folder would fail the next check
        // instead of passing for one.
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(userTempFolder(), folder) << "the run keeps its folder";
        // This matters for the link case: a file written through the link would show up here.
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    }
}

} // namespace
