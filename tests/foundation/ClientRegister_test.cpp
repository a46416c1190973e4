/*
 * Exercises the register of clients, a text table kept in the data folder or in an alternative
 * file, and the search for the data folder itself. Entries are written with addRegisterEntry and
 * removeRegisterEntry, then checked both as file bytes and as the list that reloadClientRegister
 * or readRegisterFile builds from them. The code under test keeps its state in globals such as
 * gBaseDataFolder, gAltRegisterFile and gClientRegister, so the tests reset them before each new
 * start. Dialogs, the clock and file waits are replaced, which lets failures and dated folder
 * names be checked without a user or real time.
 */
#include "foundation/MandantUnit.h"

#include "SettingsEnv.h"
#include "foundation/DateClock.h"
#include "foundation/FileCtrl2.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace
{

TMandantInfoRec client(std::string shortName, std::string title, std::string dataPath, bool sandbox = false)
{
    TMandantInfoRec e;
    e.shortName = std::move(shortName);
    e.title = std::move(title);
    e.dataPath = std::move(dataPath);
    e.sandbox = sandbox;
    return e;
}

// Flattens entries to one string each, so that a failed comparison shows whole lists. The sandbox
// and alternative marks appear only when set: "A|Alt|/a|alt" is an entry of the alternative
// register that is no sandbox.
std::vector<std::string> titles(const TMandantInfosArray& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.shortName + "|" + e.title + "|" + e.dataPath + (e.sandbox ? "|1" : "") +
                      (e.fromAltRegister ? "|alt" : ""));
    return out;
}

class ClientRegister : public SettingsEnv
{
protected:
    void SetUp() override
    {
        SettingsEnv::SetUp();
        resetClientRegister();
        // Set after the reset, which gives up a folder settled on earlier. The closing slash is
        // needed because file and folder names are appended directly.
        gBaseDataFolder = dir("data") + "/";
        // With an empty sleep function, waits in the file code cost the tests no time.
        setFileSleep([](int) {});
    }
    void TearDown() override
    {
        setFileSleep(nullptr);
        resetClientRegister();
        SettingsEnv::TearDown();
    }
    std::string registerFile() const { return gBaseDataFolder + "automaticRegister.csv"; }

    testsupport::TempDir copies;
    TScriptedDialogHost dialogs;
    // Declared after dialogs, whose address it takes: members are destroyed in reverse order, so
    // the host is withdrawn before it goes away.
    TScopedDialogHost dialogScope{&dialogs};
};

TEST_F(ClientRegister, AddReadAndRemoveClientsUntilTheFileIsGone)
{
    EXPECT_TRUE(addRegisterEntry(client("B",
                                        "Werk S\xC3\xBC"
                                        "d",
                                        "sub/b"),
                                 false));
    // The file starts with an empty line and a header made up for a new register. Short name,
    // title, path and sandbox flag are columns 1, 2, 5 and 6. The title is UTF-8 in memory but one
    // ANSI byte per character on disk, hence \xFC for ü.
    EXPECT_EQ(read("data/automaticRegister.csv"), "\r\n\tTitle\t\t\t\t0\r\nB\tWerk S\xFC"
                                                  "d\t\t\tsub/b\t0\r\n");
    EXPECT_FALSE(addRegisterEntry(client("b", "again", "SUB/B"), false)) << "same key in other case";
    EXPECT_TRUE(addRegisterEntry(client("", "Zentrale", "/srv/keys", true), false));

    reloadClientRegister();
    // The last entry was not added by this test but is there after the reload. Its empty path
    // stands for the base folder.
    EXPECT_EQ(titles(gClientRegister), (std::vector<std::string>{"|Title|",
                                                                 "B|Werk S\xC3\xBC"
                                                                 "d|sub/b",
                                                                 "|Zentrale|/srv/keys|1", "|Original-Datenbank|"}));

    // Short name and path identify an entry, so the title can stay empty here.
    EXPECT_TRUE(removeRegisterEntry(client("B", "", "sub/b"), false));
    EXPECT_TRUE(removeRegisterEntry(client("X", "", "nowhere"), false)) << "a missing entry is no error";
    EXPECT_NE(read("data/automaticRegister.csv").find("Zentrale"), std::string::npos);
    EXPECT_EQ(read("data/automaticRegister.csv").find("Werk"), std::string::npos);
    // The header alone does not keep the file alive: with the last client gone, the file goes too,
    // and a further removal still succeeds.
    EXPECT_TRUE(removeRegisterEntry(client("", "", "/srv/keys"), false));
    EXPECT_FALSE(exists("data/automaticRegister.csv")) << "removing the last client deletes the register";
    EXPECT_TRUE(removeRegisterEntry(client("", "", "/srv/keys"), false));
    reloadClientRegister();
    EXPECT_TRUE(gClientRegister.empty());
}

TEST_F(ClientRegister, ReadingTextRegisters)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> entries;
    };
    const std::string longName(32, 'N');
    // The first line is skipped whatever it holds, and the second is the header, which is returned
    // as entry 0 only if a client follows it. Tabs or semicolons separate the columns, and a
    // doubled quote inside quotes stands for one. Without a UTF-8 mark the bytes are read as ANSI,
    // so \xC9 becomes É.
    const Case cases[] = {
        {"only a header", "\r\nK\xFCrzel\tName\r\n", {}},
        {"semicolons and quotes",
         "x\r\nK;Name\r\n\"A\";\"Werk; Nord\";c3;c4;\"rel\"\"dir\";1\r\n",
         {"K|Name|", "A|Werk; Nord|rel\"dir|1"}},
        {"UTF-8 with mark", "\xEF\xBB\xBF\r\nH\tT\r\nB\t\xC3\x84rger\t\t\t/k/\t0\r\n", {"H|T|", "B|\xC3\x84rger|/k/"}},
        {"invalid short names skipped, header always taken",
         "\r\nbad name\tHeader\r\n" + longName + "\tx\r\nC_1\tx\r\nC 1\tx\r\n\t\r\n  \r\n\xC9tage-1.a\tok\r\n",
         {"bad name|Header|", "\xC3\x89tage-1.a|ok|"}},
        {"short name cut only on the header line", "\r\n" + longName + "\tH\r\n", {}},
    };
    for (const Case& c : cases) {
        write("data/automaticRegister.csv", c.content);
        TMandantInfosArray entries;
        // A register without clients is still Ok; only the missing file below gives FileNotFound.
        EXPECT_EQ(readRegisterFile(false, entries), Status::Ok) << c.name;
        EXPECT_EQ(titles(entries), c.entries) << c.name;
    }
    std::filesystem::remove(path("data/automaticRegister.csv"));
    TMandantInfosArray entries;
    EXPECT_EQ(readRegisterFile(false, entries), Status::FileNotFound);
}

TEST_F(ClientRegister, AlternativeRegisterFirstThenBaseWithoutItsHeader)
{
    gAltRegisterFile = path("alt/clients.csv");
    write("alt/clients.csv", "\r\nK\tFirma\r\nA\tAlt\t\t\t/a\r\n");
    write("data/automaticRegister.csv", "\r\nBaseHeader\tX\r\nB\tBase\t\t\t/b\r\n");
    reloadClientRegister();
    // Just one header survives, that of the alternative register. The origin mark on each entry
    // tells later which file it belongs to.
    EXPECT_EQ(titles(gClientRegister), (std::vector<std::string>{"K|Firma||alt", "A|Alt|/a|alt", "B|Base|/b"}));

    // Adding to the alternative register writes only its own entries, the new one included.
    EXPECT_TRUE(addRegisterEntry(client("C", "New", "/c"), true));
    // Rewriting fills short lines up to six columns, so the header gains four tabs and a 0.
    EXPECT_EQ(read("alt/clients.csv"), "\r\nK\tFirma\t\t\t\t0\r\nA\tAlt\t\t\t/a\t0\r\nC\tNew\t\t\t/c\t0\r\n");
    EXPECT_EQ(read("data/automaticRegister.csv"), "\r\nBaseHeader\tX\r\nB\tBase\t\t\t/b\r\n");
}

TEST_F(ClientRegister, RegisterThatCannotBeReadIsNeverOverwritten)
{
    // The length is passed because the text has a NUL after "Alt", where a plain C string would
    // end. The count of 24 takes in the literal's closing NUL as well.
    const std::string damaged("\r\nK\tName\r\nA\tAlt\0\t\t\t/a\r\n", 24);
    write("data/automaticRegister.csv", damaged);
    // Adding has to read the register first. If it went on after a failed read, the new file would
    // hold the new client alone and the others would be lost.
    EXPECT_FALSE(addRegisterEntry(client("B", "New", "/b"), false));
    EXPECT_EQ(read("data/automaticRegister.csv"), damaged);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(dialogs.last().text.find("automaticRegister.csv"), std::string::npos);
    EXPECT_FALSE(removeRegisterEntry(client("A", "", "/a"), false));
    EXPECT_EQ(read("data/automaticRegister.csv"), damaged);

    // A damaged workbook would otherwise be taken as empty and replaced by plain text.
    gAltRegisterFile = path("alt/clients.ods");
    write("alt/clients.ods", "PK\x03\x04 damaged");
    EXPECT_FALSE(addRegisterEntry(client("B", "New", "/b"), true));
    EXPECT_EQ(read("alt/clients.ods"), "PK\x03\x04 damaged");
}

TEST_F(ClientRegister, SpreadsheetRegistersAreReadButNeverWritten)
{
    for (const char* name : {"register.ods", "register.xlsx", "register.xls"}) {
        SCOPED_TRACE(name);
        // A copy is used, so that a failing test cannot change the fixture for later runs.
        gAltRegisterFile = testsupport::copyFixture(std::string("foundation/register/") + name, copies);
        const std::string before = testsupport::readFileBytes(gAltRegisterFile);
        reloadClientRegister();
        // Stops here if entries are missing, because the lines below index up to 2.
        ASSERT_GE(gClientRegister.size(), 3u);
        EXPECT_EQ(titles(gClientRegister)[1].substr(0, 6), "B|Werk");
        EXPECT_TRUE(gClientRegister[1].sandbox);
        EXPECT_EQ(titles(gClientRegister)[2], "C.2|Nord||alt");

        // Requests pile up over the three files, so the refusals are counted from the current
        // number: one box for the add and one for the removal.
        const std::size_t boxes = dialogs.requests().size();
        EXPECT_FALSE(addRegisterEntry(client("D", "New", "/d"), true));
        EXPECT_FALSE(removeRegisterEntry(client("B", "", "sub/b"), true));
        EXPECT_EQ(dialogs.requests().size(), boxes + 2);
        EXPECT_EQ(dialogs.last().text, "An Excel file cannot be saved.");
        EXPECT_EQ(testsupport::readFileBytes(gAltRegisterFile), before);
    }
}

TEST_F(ClientRegister, EntryPathsKeysAndFolderNames)
{
    gBaseDataFolder = "/base/";
    struct Case {
        TMandantInfoRec entry;
        const char* dataPath;
        const char* timeTravel;
        const char* key;
        const char* fileName;
    };
    // Relative paths are joined to the base folder and backslashes become slashes; even a leading
    // backslash counts as relative, so "\sub\c\" gives "/base/sub/c/". The short name is put
    // before the closing slash, as in "TimeTravel-B/". Keys keep the path's ending as entered:
    // "/keys" and "/keys/" lead to the same folder but have different keys.
    const Case cases[] = {
        {client("B", "", "/keys/"), "/keys/", "/keys/TimeTravel-B/", "B\t/keys/", "Data-B"},
        {client("", "", "/keys"), "/keys/", "/keys/TimeTravel/", "\t/keys", "Data"},
        {client("", "", ""), "/base/", "/base/TimeTravel/", "\t/base/", "Data"},
        {client("C", "", "sub\\c"), "/base/sub/c/", "/base/sub/c/TimeTravel-C/", "C\t/base/sub/c", "Data-C"},
        {client("C", "", "\\sub\\c\\"), "/base/sub/c/", "/base/sub/c/TimeTravel-C/", "C\t/base/sub/c/", "Data-C"},
    };
    for (const Case& c : cases) {
        // One string serves all four calls, so each has to replace its content rather than append
        // to it.
        std::string text;
        registerEntryDataPath(text, &c.entry);
        EXPECT_EQ(text, c.dataPath) << c.entry.dataPath;
        registerEntryFilePath(text, &c.entry, "\\TimeTravel\\");
        EXPECT_EQ(text, c.timeTravel) << c.entry.dataPath;
        registerEntryKey(text, &c.entry);
        EXPECT_EQ(text, c.key) << c.entry.dataPath;
        dataFolderName(text, &c.entry);
        EXPECT_EQ(text, c.fileName);
    }
    std::string text;
    dataFolderName(text, nullptr);
    EXPECT_EQ(text, "Data");
    registerEntryDataPath(text, nullptr);
    EXPECT_EQ(text, "/base/");
    gBaseDataFolder.clear();
    const TMandantInfoRec relative = client("", "", "rel");
    registerEntryDataPath(text, &relative);
    EXPECT_EQ(text, "") << "no base folder: a relative path cannot be made absolute";
    registerEntryFilePath(text, &relative, "Images");
    EXPECT_EQ(text, "");
}

TEST_F(ClientRegister, SandboxCopyIsRegisteredAndRemembered)
{
    using namespace std::chrono;
    // Folder names have one-second resolution. With the clock standing still, the second request
    // arrives at the same name, finds the folder there and returns an empty string.
    TFixedDateClock clock(sys_days(year{2024} / 5 / 1) + hours(10) + minutes(20) + seconds(30));
    setDateClock(&clock);
    std::string folder;
    sandboxFolderName(folder);
    EXPECT_EQ(folder, gBaseDataFolder + "Sandbox 2024-05-01 10.20.30/");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::string second;
    sandboxFolderName(second);
    EXPECT_EQ(second, "") << "an existing folder is not handed out twice";
    // The clock is a local object, so the global pointer to it has to be cleared before the test
    // ends. The same goes for gCurrentClientEntry below.
    setDateClock(nullptr);

    const TMandantInfoRec current = client("B", "  Werk  ", "sub/b");
    gCurrentClientEntry = &current;
    // The folder differs from the current client's path, so a copy of that entry is registered
    // with the new path, the sandbox flag and a trimmed title with a suffix. Its key, short name
    // and path joined by a tab, is then stored as the last client.
    EXPECT_TRUE(rememberLastClient(folder));
    TMandantInfosArray entries;
    EXPECT_EQ(readRegisterFile(false, entries), Status::Ok);
    EXPECT_EQ(titles(entries), (std::vector<std::string>{"|Title|", "B|Werk SANDKASTEN|" + folder + "|1"}));
    EXPECT_EQ(regReadString(false, kRegLastSubscriber), "B\t" + folder);
    gCurrentClientEntry = nullptr;
}

TEST(ShortNames, AllowedCharacters)
{
    // The longest name here has 31 characters, and one more is refused below. Letters may come
    // from Latin-1, up to ÿ, but neither č beyond it nor the sign ¿ within it is accepted.
    for (const char* good : {"", "B", "Werk-2.a", "\xC3\x89tage", "\xC3\xBF", "abcdefghijklmnopqrstuvwxyz01234"})
        EXPECT_TRUE(isValidShortName(good)) << good;
    for (const char* bad : {"a b", "a_b", "a/b", "abcdefghijklmnopqrstuvwxyz012345", "\xC4\x8D", "\xC2\xBF"})
        EXPECT_FALSE(isValidShortName(bad)) << bad;
}

} // namespace

namespace
{

using BaseDataFolder = SettingsEnv;

TEST_F(BaseDataFolder, SearchOrderFollowsTheXdgFolders)
{
    struct Step {
        const char* what;
        std::function<void()> prepare;
        std::string expected;
    };
    // Both resets are needed: a folder once settled is kept, and settings already read would hide
    // a file written by the next step.
    auto settle = [](bool verify, bool mayCreate) {
        resetClientRegister();
        resetSettingsStores();
        initBaseDataFolder(verify, mayCreate);
        return gBaseDataFolder;
    };
    EXPECT_EQ(settle(true, false), "");
    EXPECT_EQ(settle(true, true), path("var/lib/Olvar/Clavora/Data") + "/") << "made anew, machine-wide first";
    // The folder just created would otherwise still be there while the steps below are tried.
    std::filesystem::remove_all(path("var/lib/Olvar"));

    // The steps build on each other and run from the weakest source to the strongest. What earlier
    // steps wrote stays in place, so each new source has to win over all before it, or, where it
    // is unusable, leave the earlier result standing. The placeholder *UserName* becomes "anna" in
    // this environment.
    const std::vector<Step> steps = {
        {"demo data beside the program", [&] { write("prog/DemoData/Data.cvd", ""); }, programFolder + "DemoData/"},
        {"data beside the program", [&] { write("prog/Data/Data.cvd", ""); }, programFolder + "Data/"},
        {"machine-wide data folder", [&] { write("var/lib/Olvar/Clavora/Data/Data.cvd", ""); },
         path("var/lib/Olvar/Clavora/Data") + "/"},
        {"user's data folder", [&] { write("home/.local/share/Olvar/Clavora/Data/Data.cvd", ""); },
         path("home/.local/share/Olvar/Clavora/Data") + "/"},
        {"missing DataPath of settings elsewhere is ignored",
         [&] { write("home/.config/Olvar/Clavora/Clavora.ini", "DataPath=/nonexistent/keys\r\n"); },
         path("home/.local/share/Olvar/Clavora/Data") + "/"},
        {"portable settings create their DataPath",
         [&] { write("prog/Clavora.ini", "DataPath=\"keys/*UserName*\"\r\n"); }, programFolder + "keys/anna/"},
        {"datafile switch",
         [&] {
             write("x/Data-B.cvd", "");
             PgmParams() = TPgmParams({"datafile=" + path("x/Data-B.cvd")});
         },
         path("x") + "/"},
        {"datapath switch without database falls back to datafile",
         [&] {
             // The folder rel/anna has no Data.cvd yet, so the weaker datafile switch decides. The
             // next step only adds that file, and the same switches then lead to the datapath.
             PgmParams() = TPgmParams({"datapath=rel/*UserName*", "datafile=" + path("x/Data-B.cvd")});
         },
         path("x") + "/"},
        {"datapath switch", [&] { write("prog/rel/anna/Data.cvd", ""); }, programFolder + "rel/anna/"},
    };
    for (const Step& step : steps) {
        step.prepare();
        EXPECT_EQ(settle(true, false), step.expected) << step.what;
    }
    // Without verify the first source named wins, whatever it holds.
    PgmParams() = TPgmParams({"datapath=/somewhere"});
    EXPECT_EQ(settle(false, false), "/somewhere/");
    // Once settled the folder stays.
    PgmParams() = TPgmParams();
    // No reset comes before this call, so the folder stays although the switch is gone and verify
    // is now on.
    EXPECT_TRUE(initBaseDataFolder(true, false));
    EXPECT_EQ(gBaseDataFolder, "/somewhere/");
    resetClientRegister();
}

TEST_F(BaseDataFolder, DataPathThatCannotBeCreatedIsReportedAndSkipped)
{
    TScriptedDialogHost dialogs;
    TScopedDialogHost scope(&dialogs);
    // A file of this name makes it impossible to create blocker/keys below it.
    write("prog/blocker", "a file where a folder should be");
    write("prog/Clavora.ini", "DataPath=blocker/keys\r\n");
    write("home/.local/share/Olvar/Clavora/Data/Data.cvd", "");
    resetClientRegister();
    // The failure is reported but does not end the search: the user's data folder is found next,
    // so the call succeeds. Creation is tried even though mayCreate is false, because the portable
    // settings name the folder.
    EXPECT_TRUE(initBaseDataFolder(true, false));
    EXPECT_EQ(gBaseDataFolder, path("home/.local/share/Olvar/Clavora/Data") + "/");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Cannot create DATA folder\r" + programFolder + "blocker/keys/");
    resetClientRegister();
}

} // namespace
