#include "foundation/SettingsFiles.h"

#include "SettingsEnv.h"
#include "foundation/DateClock.h"
#include "foundation/FileCtrl2.h"
#include "foundation/Registry.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

using SettingsSearch = SettingsEnv;

// Where a "Clavora.ini" is placed; the search takes the first existing one in this order.
enum Place { BesideProgram, UserConfig, CommonConfig, ExecSibling };

TEST_F(SettingsSearch, FirstExistingFileInSearchOrderWins)
{
    const std::vector<std::pair<Place, std::string>> places = {
        {BesideProgram, "prog/Clavora.ini"},
        {UserConfig, "home/.config/Olvar/Clavora/Clavora.ini"},
        {CommonConfig, "etc/xdg/Olvar/Clavora/Clavora.ini"},
        {ExecSibling, "opt/clavora.ini"},
    };
    // The last place searched lies beside the program that this value names: "opt/clavora" leads
    // to "opt/clavora.ini".
    ASSERT_TRUE(regWriteString(false, kRegExec, path("opt/clavora")));
    // Round "first" leaves the files from that index onward in place, and each file holds its own
    // index. In round 2 the files 2 and 3 exist, so X must read "2".
    for (std::size_t first = 0; first < places.size(); ++first) {
        SCOPED_TRACE(places[first].second);
        // Removing a file that does not exist returns false without throwing, so the first round
        // needs no special case.
        for (std::size_t i = 0; i < places.size(); ++i)
            std::filesystem::remove(path(places[i].second));
        for (std::size_t i = first; i < places.size(); ++i)
            write(places[i].second, "X=" + std::to_string(i) + "\r\n");
        // Makes the read below load this round's file instead of values held from the round
        // before.
        resetSettingsStores();

        std::string fileName;
        getSettingsFileName(fileName, true, true);
        EXPECT_EQ(fileName, path(places[first].second));
        EXPECT_EQ(gPortableSettings, places[first].first == BesideProgram);
        EXPECT_EQ(getSettingValue(0, "x"), std::to_string(first));
    }
    // Without the registry the "Exec" sibling is not looked at.
    std::string fileName;
    // After the last round just the "Exec" sibling is left, so a search without the registry finds
    // nothing and clears the name.
    getSettingsFileName(fileName, true, false);
    EXPECT_EQ(fileName, "");
    // With the second argument false the file need not exist: the name beside the program comes
    // back although that file was removed above.
    getSettingsFileName(fileName, false, true);
    EXPECT_EQ(fileName, programFolder + "Clavora.ini");
}

TEST_F(SettingsSearch, CommandLineSwitchOverridesEverySettingRead)
{
    write("prog/Clavora.ini", "Lng=de\r\nDataPath=/from/file\r\nImportPath=/imports\r\n");
    gPgmSet.dataPath = dir("data") + "/";
    write("data/Clavora.ini", "DATAPATH=/from/datafolder\r\nLng=fr\r\n");

    EXPECT_EQ(getSettingValue(0, "lng"), "de");
    EXPECT_EQ(getSettingValue(1, "Lng"), "fr");
    // The data path always comes from the program settings file.
    EXPECT_EQ(getSettingValue(1, "DataPath"), "/from/file");

    // Three spellings of a switch: "-name=value", "/NAME:value" and the bare name. The path given
    // here is relative and resolves against the program folder, with *username* replaced by
    // "anna".
    PgmParams() = TPgmParams({"-lng=en", "/DATAPATH:sub/*username*", "importpath"});
    EXPECT_EQ(getSettingValue(0, "Lng"), "en");
    EXPECT_EQ(getSettingValue(1, "LNG"), "en");
    EXPECT_EQ(getSettingValue(0, "DataPath"), programFolder + "sub/anna");
    // A switch without value still overrides: the setting then reads empty.
    EXPECT_EQ(getSettingValue(0, "ImportPath"), "");
}

TEST_F(SettingsSearch, PathSettingsAreUnquotedExpandedAndResolvedAgainstTheFilesFolder)
{
    // The DataPath line loses its outer blanks, then the quotes, then the blanks inside them,
    // before the user name is filled in and the file's folder put in front. Other is no path
    // setting and keeps blanks and quotes. DOCPATH2 merely begins like one, so "rel" stays
    // relative.
    write("home/.config/Olvar/Clavora/Clavora.ini",
          "DataPath=  \" Keys Data/*UserName* \"  \r\nDocPath=/abs/docs\r\nOther=  \"x\"\r\nDOCPATH2=rel\r\n");
    const std::string folder = dir("home/.config/Olvar/Clavora") + "/";
    EXPECT_EQ(getSettingValue(0, "DATAPATH"), folder + "Keys Data/anna");
    EXPECT_EQ(getSettingValue(0, "docpath"), "/abs/docs");
    EXPECT_EQ(getSettingValue(0, "Other"), "  \"x\"");
    EXPECT_EQ(getSettingValue(0, "DocPath2"), "rel");
    EXPECT_EQ(getSettingValue(0, ""), "");
    EXPECT_FALSE(gPortableSettings);
}

// A settings file edited with a Linux editor ends its lines with LF alone.
TEST_F(SettingsSearch, LineFeedsAloneEndSettingsLines)
{
    write("prog/Clavora.ini", "Lng=en\nDataPath=/lf/data\n");
    EXPECT_EQ(getSettingValue(0, "Lng"), "en");
    EXPECT_EQ(getSettingValue(0, "DataPath"), "/lf/data");
}

TEST_F(SettingsSearch, WindowsPathFromASettingsFileIsAccepted)
{
    // The quotes go and each backslash becomes "/". The separator at the end is kept, so the
    // result still ends like a folder.
    write("prog/Clavora.ini", "DataPath=\"Data\\Clients\\\"\r\n");
    EXPECT_EQ(getSettingValue(0, "DataPath"), programFolder + "Data/Clients/");
}

using SettingsWrite = SettingsEnv;

TEST_F(SettingsWrite, SavesAtOnceRemovesEmptyAndLeavesEqualValuesAlone)
{
    write("prog/Clavora.ini", "A=1\r\nB=2\r\n");
    EXPECT_TRUE(setSettingValue(0, "a", "1"));
    EXPECT_EQ(read("prog/Clavora.ini"), "A=1\r\nB=2\r\n") << "an equal value leaves the file as it was";

    // The text arrives as UTF-8 but is stored as the single byte C4, the Windows-1252 code of the
    // letter. Saving in UTF-8 would put two bytes there.
    EXPECT_TRUE(setSettingValue(0, "C", "Ä"));
    EXPECT_EQ(read("prog/Clavora.ini"), "A=1\r\nB=2\r\nC=\xC4\r\n");
    // An empty value takes the whole line out, and the name is matched without regard to case: "b"
    // removes "B=2".
    EXPECT_TRUE(setSettingValue(0, "b", ""));
    EXPECT_EQ(read("prog/Clavora.ini"), "A=1\r\nC=\xC4\r\n");
    // DATAPATH goes to the program settings file whatever scope is named.
    gPgmSet.dataPath = dir("data") + "/";
    EXPECT_TRUE(setSettingValue(1, "DataPath", "/keys"));
    EXPECT_EQ(read("prog/Clavora.ini"), "A=1\r\nC=\xC4\r\nDataPath=/keys\r\n");
    EXPECT_FALSE(exists("data/Clavora.ini")) << "a missing data-folder file is not created";
}

TEST_F(SettingsWrite, SandboxAndTimeTravelWriteNothing)
{
    write("prog/Clavora.ini", "A=1\r\n");
    // Pointers to the flags let both modes run through the same checks, one at a time. The setter
    // reports success although nothing is stored, so callers carry on as usual.
    for (bool* mode : {&SandboxMode, &TimeTravelActive}) {
        *mode = true;
        EXPECT_TRUE(setSettingValue(0, "A", "2"));
        EXPECT_TRUE(setSettingValue(0, "New", "x"));
        // The registry write is tried in sandbox mode alone, so the check for registry.ini after
        // the loop speaks for that mode.
        if (mode == &SandboxMode)
            setRegistrySetting("WindowState", "1");
        *mode = false;
        EXPECT_EQ(read("prog/Clavora.ini"), "A=1\r\n");
        EXPECT_EQ(getSettingValue(0, "A"), "1");
    }
    EXPECT_FALSE(exists("home/.config/Olvar/Clavora/registry.ini"));
}

TEST_F(SettingsWrite, WithoutAnySettingsFileTheValueLivesInMemoryOnly)
{
    // False means that no file took the value, not that it was lost: the store still returns it
    // until the next reset.
    EXPECT_FALSE(setSettingValue(0, "Lng", "it"));
    EXPECT_EQ(getSettingValue(0, "Lng"), "it");
    EXPECT_FALSE(exists("prog/Clavora.ini"));
    // A program whose language file lies beside it may create the file beside it.
    gPgmSet.languageFileBesideProgram = true;
    // Forgets the "it" that scope 0 holds in memory, so the rest of the test starts from empty
    // stores.
    resetSettingsStores();
    gPgmSet.dataPath = dir("data") + "/";
    // Scope 1 uses the file in the data folder, and the flag set above lets that file be created
    // there too.
    EXPECT_TRUE(setSettingValue(1, "Lng", "it"));
    EXPECT_EQ(read("data/Clavora.ini"), "Lng=it\r\n");
}

// File > Select database stored nothing where no installation had made a settings file: the next start opened the
// former database. The user's own settings file is made for it, holding what the run had set.
TEST_F(SettingsWrite, WithoutAnySettingsFileTheUsersOwnFileIsMadeOnRequest)
{
    EXPECT_FALSE(setSettingValue(0, "Lng", "it"));
    EXPECT_FALSE(setSettingValue(0, "DataPath", "/srv/keys/"));
    // Writes the values held in memory to the new file, in the order in which they were set. From
    // then on a change is saved at once, as the true result below shows.
    ASSERT_TRUE(createUserSettingsFile());
    EXPECT_EQ(read("home/.config/Olvar/Clavora/Clavora.ini"), "Lng=it\r\nDataPath=/srv/keys/\r\n");
    EXPECT_TRUE(setSettingValue(0, "DataPath", "/srv/other/"));
    resetSettingsStores();
    EXPECT_EQ(getSettingValue(0, "DataPath"), "/srv/other/") << "the next start reads it";
    EXPECT_FALSE(createUserSettingsFile()) << "a settings file exists now";
    EXPECT_FALSE(exists("prog/Clavora.ini"));
}

TEST_F(SettingsWrite, FileThatCannotBeReadIsNeverOverwritten)
{
    gPgmSet.dataPath = dir("data") + "/";
    // The length is passed because the text holds a NUL byte, at which a plain C string would end
    // after "A=1". That byte is what makes loading fail.
    const std::string damaged("A=1\0\r\nB=2\r\n", 11);
    write("data/Clavora.ini", damaged);
    EXPECT_EQ(getSettingsStore(1)->state, TSettingsStore::LoadError);
    // A store that failed to load does not know the file's other lines, so saving from it would
    // lose "B=2". The write is refused instead.
    EXPECT_FALSE(setSettingValue(1, "A", "5"));
    EXPECT_EQ(read("data/Clavora.ini"), damaged);
    // Every access tries again: once readable, the file's values appear.
    write("data/Clavora.ini", "A=7\r\n");
    EXPECT_EQ(getSettingValue(1, "A"), "7");
}

TEST_F(SettingsWrite, DataFolderFileFollowsTheOpenClient)
{
    write("one/Clavora.ini", "Stock=1\r\n");
    write("two/Clavora.ini", "Stock=2\r\n");
    // The store of scope 1 has to notice a changed data path by itself: no reset happens between
    // the two reads.
    gPgmSet.dataPath = dir("one") + "/";
    EXPECT_EQ(getSettingValue(1, "Stock"), "1");
    gPgmSet.dataPath = dir("two") + "/";
    EXPECT_EQ(getSettingValue(1, "Stock"), "2");
}

using RegistryStandIn = SettingsEnv;

TEST_F(RegistryStandIn, ValuesSurviveAcrossRuns)
{
    // The samples hold a TAB, quotes, a backslash and an umlaut, characters that a line-based file
    // must encode and decode without loss.
    const std::vector<std::pair<std::string_view, std::string>> values = {
        {kRegExec, "/opt/clavora/clavora"},
        {kRegVersion, "3.1.4"},
        {kRegLoginDate, "2024-05-01"},
        {kRegLastSubscriber, "B\t/srv/keys/"},
        {kRegLastUser, "Anna \"Admin\" \\ Müller"},
    };
    for (const auto& [name, value] : values)
        ASSERT_TRUE(regWriteString(false, name, value)) << name;
    setRegistrySetting("WindowState", "1,2,3");
    setRegistrySetting("Plan", "x=y");

    // A new run: nothing is held in memory any more.
    resetSettingsStores();
    for (const auto& [name, value] : values)
        EXPECT_EQ(regReadString(false, name), value) << name;
    EXPECT_EQ(regReadString(false, "EXEC"), "/opt/clavora/clavora") << "value names ignore case";
    // The registry settings share one value, as "name=value" lines joined by CR LF with none at
    // the end. The first "=" divides name from value, so "Plan=x=y" reads back as "x=y".
    EXPECT_EQ(regReadString(false, kRegIni), "WindowState=1,2,3\r\nPlan=x=y");
    EXPECT_EQ(getRegistrySetting("windowstate"), "1,2,3");
    EXPECT_EQ(getRegistrySetting("Plan"), "x=y");
    // The machine's file is another file.
    EXPECT_EQ(regReadString(true, kRegExec), "");
    EXPECT_NE(registryFileName(true), registryFileName(false));
}

TEST_F(RegistryStandIn, KindsOfValuesAndMissingKey)
{
    // The length is needed since the second byte is NUL. The first argument picks the file: false
    // for the user's, true for the machine's.
    ASSERT_TRUE(regWriteBinary(false, "Blob", std::string("\x01\x00\xA0", 3)));
    ASSERT_TRUE(regWriteString(true, "Text", "machine"));
    std::string value;
    EXPECT_EQ(regReadValue(false, "Blob", value), regBinary);
    EXPECT_EQ(value, std::string("\x01\x00\xA0", 3));
    EXPECT_EQ(regReadString(false, "Blob"), "") << "a binary value reads as empty text";
    EXPECT_EQ(regReadValue(true, "Text", value), regString);
    EXPECT_EQ(value, "machine");
    EXPECT_EQ(regReadValue(false, "Missing", value), regNone);

    // Writing empty text succeeds but leaves no value behind, so a later read cannot tell it from
    // a missing one.
    EXPECT_TRUE(regWriteString(false, "Empty", ""));
    EXPECT_EQ(regReadValue(false, "Empty", value), regNone);
    EXPECT_TRUE(regDeleteValue(false, "Blob"));
    EXPECT_EQ(regReadValue(false, "Blob", value), regNone);

    // Without a program key there is no place for values: a write fails and a read gives empty
    // text, even for "Text" stored above.
    gPgmSet.registryKey.clear();
    EXPECT_FALSE(regWriteString(false, "Exec", "x"));
    EXPECT_EQ(regReadString(true, "Text"), "");
    gPgmSet.registryKey = "\\Software\\Other";
    EXPECT_EQ(regReadString(true, "Text"), "") << "another program key holds its own values";
}

TEST_F(RegistryStandIn, UnreadableFileIsNotOverwritten)
{
    // A folder in the file's place cannot be read or replaced as a file, even by root, for whom
    // removed permission bits would have no effect.
    dir("home/.config/Olvar/Clavora/registry.ini");
    // Takes the waiting out of file access so that the test runs without delay. The hook is
    // process-wide and is therefore put back at the end.
    setFileSleep([](int) {});
    EXPECT_FALSE(regWriteString(false, "Exec", "x"));
    EXPECT_EQ(regReadString(false, "Exec"), "");
    EXPECT_TRUE(std::filesystem::is_directory(registryFileName(false)));
    setFileSleep(nullptr);
}

TEST_F(RegistryStandIn, RegistryStoreIsReadAgainWhenOlderThanFiveSeconds)
{
    using namespace std::chrono;
    // Time stands still unless the test moves it. The clock is a local object handed over by
    // address, so it must be detached before the test returns.
    TFixedDateClock clock(sys_days(year{2024} / 5 / 1) + hours(10));
    setDateClock(&clock);
    setRegistrySetting("WindowState", "old");
    // Another instance changes the value behind this one's back.
    ASSERT_TRUE(regWriteString(false, kRegIni, "WindowState=new"));
    // At an age of 4 seconds the held copy still answers; at exactly 5 the file is read again. The
    // read at 4 seconds does not restart the count, or the copy would be just 1 second old at the
    // second check.
    clock.set(clock.now() + seconds(4));
    EXPECT_EQ(getRegistrySetting("WindowState"), "old");
    clock.set(clock.now() + seconds(1));
    EXPECT_EQ(getRegistrySetting("WindowState"), "new");
    setDateClock(nullptr);
}

} // namespace
