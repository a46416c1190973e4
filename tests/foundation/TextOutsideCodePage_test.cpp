// Settings and client-register files are text in the ANSI code page. A name the page cannot hold must survive a
// save and a reload instead of coming back with '?' in it.
#include "SettingsEnv.h"
#include "foundation/MandantUnit.h"
#include "foundation/SettingsFiles.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace
{

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

using TextOutsideCodePage = SettingsEnv;

TEST_F(TextOutsideCodePage, SettingsFileKeepsTheText)
{
    ASSERT_EQ(gAnsiCodePage, kCodePageWindows1252);
    write("prog/Clavora.ini", "A=\xC4\r\n");
    EXPECT_TRUE(setSettingValue(0, "Owner", "Dvořák"));
    const std::string bytes = read("prog/Clavora.ini");
    EXPECT_EQ(bytes, std::string(kUtf8Mark) + "A=Ä\r\nOwner=Dvořák\r\n");

    resetSettingsStores();
    EXPECT_EQ(getSettingValue(0, "Owner"), "Dvořák");
    EXPECT_EQ(getSettingValue(0, "A"), "Ä");

    // Once the text fits the code page again, the file goes back to it.
    EXPECT_TRUE(setSettingValue(0, "Owner", "Muller"));
    EXPECT_EQ(read("prog/Clavora.ini"), "A=\xC4\r\nOwner=Muller\r\n");
}

TEST_F(TextOutsideCodePage, ClientRegisterKeepsTheText)
{
    gAltRegisterFile = dir("register") + "/clients.csv";
    TMandantInfosArray entries(2);
    entries[0].title = "Name";
    entries[1].shortName = "cz";
    entries[1].title = "Zámek Čeřovice";
    entries[1].dataPath = "/data/cz";
    for (TMandantInfoRec& e : entries)
        e.fromAltRegister = true;
    ASSERT_TRUE(writeRegisterFile(entries, true));
    EXPECT_EQ(read("register/clients.csv").substr(0, 3), kUtf8Mark);

    TMandantInfosArray back;
    ASSERT_EQ(readRegisterFile(true, back), Status::Ok);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].title, "Zámek Čeřovice");
    EXPECT_EQ(back[1].shortName, "cz");
    gAltRegisterFile.clear();
}

} // namespace
