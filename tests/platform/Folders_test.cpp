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
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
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
    void TearDown() override { setCommonFolderRoots("", ""); }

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
    EXPECT_EQ(userDocumentsFolder(), m_home + "/Documents");
    EXPECT_EQ(userDesktopFolder(), m_home + "/Desktop");
}

TEST_F(FoldersTest, XdgVariablesWinAndRelativeOnesAreIgnored)
{
    m_env.set("XDG_CONFIG_HOME", m_dir.path().string() + "/cfg/");
    m_env.set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(userConfigFolder(), m_dir.path().string() + "/cfg");
    EXPECT_EQ(userDataFolder(), m_home + "/.local/share");
}

TEST_F(FoldersTest, UserDirsFileNamesDocumentsAndDesktop)
{
    std::filesystem::create_directories(m_home + "/.config");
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

    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write everywhere";
    // The root itself is closed, but a prepared program folder below it still counts as writable.
    ::chmod(varLib.c_str(), 0555);
    ::chmod(etc.c_str(), 0555);
    EXPECT_EQ(commonDataFolder(), varLib);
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
    ASSERT_EQ(userTempFolder(), expected);
    struct stat st = {};
    ASSERT_EQ(::stat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A symbolic link planted under the name is refused.
    std::filesystem::remove(expected);
    std::filesystem::create_directories(tmp + "/elsewhere");
    std::filesystem::create_directory_symlink(tmp + "/elsewhere", expected);
    EXPECT_EQ(userTempFolder(), "");
}

} // namespace
