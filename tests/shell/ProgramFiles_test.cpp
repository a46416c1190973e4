#include "shell/ProgramFiles.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "shell/DesktopServices.h"
#include "shell/UnitCV100Win.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class LinkRecorder
{
public:
    LinkRecorder() : m_saved(desktopServices().openAddress)
    {
        desktopServices().openAddress = [this](const std::string& a) {
            opened.push_back(a);
            return true;
        };
    }
    ~LinkRecorder()
    {
        desktopServices().openAddress = m_saved;
        WebLinksAllowed = true;
    }
    std::vector<std::string> opened;

private:
    std::function<bool(const std::string&)> m_saved;
};

TEST(ProgramLinks, WebAddressesAreToldApartFromLocalPages)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/a", true}, {"HTTP://x", true},     {"mailto:info@example.org", true},
        {"ftp://host/f", true},          {"www.example.org", true}, {"file:///tmp/a.htm", false},
        {"transfer/issue.htm", false},   {"../index.htm#top", false}, {"C:\\Help\\a.htm", false},
        {"#anchor", false},              {"", false},
    };
    for (const auto& [url, web] : cases)
        EXPECT_EQ(IsWebAddress(url), web) << url;
}

TEST(ProgramLinks, ForbiddenWebLinksOpenNothingAndNameTheLink)
{
    LinkRecorder recorder;
    TScriptedDialogHost host;
    TScopedDialogHost scope(&host);

    EXPECT_TRUE(OpenWebLink("https://example.org"));
    EXPECT_TRUE(OpenHelpLink("https://example.org/help"));
    EXPECT_FALSE(OpenHelpLink("transfer/issue.htm")); // a local page stays with the viewer
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{"https://example.org", "https://example.org/help"}));

    WebLinksAllowed = false;
    EXPECT_FALSE(OpenWebLink("https://example.org"));
    EXPECT_TRUE(OpenHelpLink("https://example.org/help")); // handled: refused like every other link
    EXPECT_EQ(recorder.opened.size(), 2u);
    ASSERT_EQ(host.requests().size(), 2u);
    EXPECT_EQ(host.last().kind, TMsgDlgType::Information);
    EXPECT_EQ(host.last().text, ShellText(7) + "\r\rhttps://example.org/help");
}

TEST(ProgramFolders, SystemAndHelpFiles)
{
    testsupport::TempDir dir;
    const std::string saved = gPgmSet.programFolder;
    TLngEnvironment env;
    TLngEnvironment* savedEnv = gLngEnv;
    gLngEnv = &env;
    gPgmSet.programFolder = dir.path().string() + "/";
    std::filesystem::create_directories(dir.path() / "System/Languages/de/Help");
    std::ofstream(dir.path() / "System/Felder.txt") << "x";
    std::ofstream(dir.path() / "System/Languages/de/Help/index.htm") << "x";

    EXPECT_EQ(SystemFilePath("Felder.txt", true, false), gPgmSet.programFolder + "System/Felder.txt");
    EXPECT_EQ(SystemFilePath("Fehlt.txt", false, false), gPgmSet.programFolder + "System/Fehlt.txt");
    EXPECT_EQ(SystemFilePath("Fehlt.txt", true, false), "");

    env.setUserLanguage(lngGerman);
    EXPECT_EQ(HelpFolder(), gPgmSet.programFolder + "System/Languages/de/Help/");
    EXPECT_EQ(HelpFilePath("index.htm", true), HelpFolder() + "index.htm");
    EXPECT_EQ(HelpFilePath("", false), "");
    env.setUserLanguage(12); // French reads the English pages
    EXPECT_EQ(HelpFolder(), gPgmSet.programFolder + "System/Languages/en/Help/");
    EXPECT_EQ(HelpFilePath("index.htm", true), "");

    EXPECT_EQ(PictureFileFilter("Bilder", ";*.webp", "|Alle|*.*"),
              "Bilder|*.jp*;*.bmp;*.gif;*.png;*.tif*;*.webp|JPEG|*.jp*|BMP|*.bmp|GIF|*.gif|PNG|*.png|TIFF|*.tif*"
              "|Alle|*.*");
    gPgmSet.programFolder = saved;
    gLngEnv = savedEnv;
}

} // namespace
