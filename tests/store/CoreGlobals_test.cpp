// The core model's start-up, list sort settings and keys, the shared view settings, the registry values written at
// login and the error and success logs.
#include "CoreModelTestSupport.h"
#include "support/LanguageTables.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/Registry.h"
#include "foundation/SettingsEnv.h"
#include "store/CoreLogs.h"
#include "foundation/StringList.h"
#include "store/RecordParseCount.h"
#include "support/ReadFaults.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <unistd.h>

namespace
{

// Start-up works on process-wide globals, so the fixture takes them down after each test and
// resets the access protections; otherwise one test's database or switches would show up in the
// next.
class CoreStartup : public SettingsEnv
{
protected:
    void TearDown() override
    {
        // Runs while the fixture's settings folders still stand. Some tests have already shut down
        // or never started up, so the call has to bear finding nothing to take down.
        UnitCV100Shutdown();
        resetAccessProtectionsForTesting();
        SettingsEnv::TearDown();
    }
    testsupport::TempDir data;
    RecordingStoreUi ui;
};

TEST_F(CoreStartup, FillsTheProgramRecordAndMakesTheDatabaseWithItsFormatters)
{
    // Emptied first, so that the title read below can only come from the start-up.
    gPgmSet.title.clear();
    UnitCV100Startup();
    EXPECT_EQ(gPgmSet.title, "Clavora");
    EXPECT_EQ(gPgmSet.version, "2024-04b");
    EXPECT_EQ(gPgmSet.registryKey, "\\Software\\Olvar\\Clavora");
    ASSERT_NE(MainDB, nullptr);
    // Start-up makes the database object but opens no file; that waits for openDB.
    EXPECT_FALSE(MainDB->isOpen());
    ASSERT_NE(storeSession().RecentlySavedIds, nullptr);
    ASSERT_NE(KeySystemFilterList, nullptr);
    EXPECT_EQ(ListSortKeyBuilder, &SortKeyDefault);
    TMiniDB* first = MainDB;
    UnitCV100Startup();
    EXPECT_EQ(MainDB, first) << "a second start-up changes nothing";

    ASSERT_TRUE(MainDB->openDB(data.path().string(), "Data", "Clavora"));
    // The formatters are told by their results: a building's second name goes in brackets, a
    // door's line adds its building after a tab, a person's line adds the field Abt.
    const std::int32_t building = MainDB->newNamedRecord(2, "Haus", "A");
    const std::int32_t door = MainDB->newNamedRecord(3, "101", "");
    MainDB->link(door, building, 3, 2);
    const std::int32_t person = MainDB->newNamedRecord(5, "Meier", "");
    MainDB->setField(person, "Abt", "Einkauf");
    // The link and the department came after the records were named, so the texts are built anew
    // before they are read.
    MainDB->rebuildListTexts();
    EXPECT_EQ(MainDB->getDisplayName(building), "Haus [A]");
    EXPECT_EQ(MainDB->getListText(door, false), "101\tHaus [A]");
    EXPECT_EQ(MainDB->getListText(person, false), "Meier\tEinkauf");
    MainDB->closeDB();

    UnitCV100Shutdown();
    EXPECT_EQ(MainDB, nullptr);
}

// The second start, without the switch, shows that RemindMode is set from the parameters each time
// and does not stay true. The shutdown between the two is needed because a start-up on top of a
// running one changes nothing.
TEST_F(CoreStartup, RemindSwitch)
{
    PgmParams() = TPgmParams({"/remind"});
    UnitCV100Startup();
    EXPECT_TRUE(RemindMode);
    UnitCV100Shutdown();
    PgmParams() = TPgmParams();
    UnitCV100Startup();
    EXPECT_FALSE(RemindMode);
}

TEST_F(CoreStartup, RegistryValuesAtLogin)
{
    TFixedDateClock clock{std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{10}};
    // The date clock is a global pointer to a local object, so it has to go back to null before
    // the test returns.
    setDateClock(&clock);
    RegistryWriteExec();
    EXPECT_EQ(regReadString(false, "Exec"), "") << "settings not beside the program: nothing written";

    write("prog/Clavora.ini", "Lng=de\r\n");
    std::string found;
    // Looking for the settings file is what notices the ini beside the program and raises
    // gPortableSettings. RegistryWriteExec wrote nothing before that and writes both values after
    // it.
    getSettingsFileName(found, true, false);
    ASSERT_TRUE(gPortableSettings);
    RegistryWriteExec();
    EXPECT_EQ(regReadString(false, "Exec"), gPgmSet.programFile);
    EXPECT_EQ(regReadString(false, "Ver"), "2024-04b");

    RegistryWriteLoginDate();
    EXPECT_EQ(storeSession().LastLoginDate, packDate(2024, 3, 5));
    std::string bytes;
    EXPECT_EQ(regReadValue(false, "LoginDate", bytes), regBinary);
    // Four bytes: day 5, month 3, then the year with its low byte first, E8 07 = 0x07E8 = 2024.
    EXPECT_EQ(bytes, std::string("\x05\x03\xE8\x07", 4));
    setDateClock(nullptr);
}

// The set is a string with one character per kind, the kind's number being the character code: 65
// is "A", 71 is "G". Seven characters are the limit, and a change is written to the settings at
// once.
TEST_F(CoreStartup, SomeViewsHoldSevenKindsAndAreStored)
{
    gPgmSet.dataPath = dir("data") + "/";
    SomeViewsSet.clear();
    // Asking with -1 about a kind that is not in the set answers false and adds nothing; had it
    // taken a place, the seven kinds below would not all fit.
    EXPECT_FALSE(SetSomeView(3, -1));
    for (int kind = 65; kind < 65 + 7; ++kind)
        EXPECT_TRUE(SetSomeView(kind, 1));
    EXPECT_FALSE(SetSomeView(72, 1)) << "an eighth kind does not fit";
    EXPECT_EQ(SomeViewsSet, "ABCDEFG");
    EXPECT_EQ(getSettingValue(1, "SomeViews"), "ABCDEFG");
    // Toggling answers with the new state. Taking out 66 ("B") frees a place, so 72 ("H"), refused
    // a moment ago, now fits and goes to the end while the others keep their order.
    EXPECT_FALSE(ToggleSomeView(66));
    EXPECT_TRUE(ToggleSomeView(72));
    EXPECT_EQ(SomeViewsSet, "ACDEFGH");
    EXPECT_EQ(getSettingValue(1, "SomeViews"), "ACDEFGH");
    SomeViewsSet.clear();
}

TEST_F(CoreStartup, FormTemplatesBySlot)
{
    // Slot 1 has a relative path, slot 3 an absolute one, slot 5 blanks around its path, and slot
    // 0 is a number that is not read.
    write("prog/Clavora.ini", "FormTemplate1=Vorlagen/Gebaeude.html\r\nFormTemplate3=/abs/Schluessel.docx\r\n"
                              "FormTemplate5= Vorlagen/Ausgabe.html \r\nFormTemplate0=nie.html\r\n");
    write("prog/Vorlagen/Gebaeude.html", "x");
    write("prog/Vorlagen/Ausgabe.html", "x");
    for (std::string& f : FormTemplateFiles)
        f.clear();
    // Filled before loading, so the ini's own entry for slot 3 must not replace it. Relative paths
    // in the empty slots are completed with the program folder, and the blanks around the fifth
    // are cut.
    FormTemplateFiles[3] = "/kept.docx";
    LoadFormTemplateNames(0);
    EXPECT_EQ(FormTemplateFiles[0], "");
    EXPECT_EQ(FormTemplateFiles[1], programFolder + "Vorlagen/Gebaeude.html");
    EXPECT_EQ(FormTemplateFiles[3], "/kept.docx") << "filled slots are kept";
    EXPECT_EQ(FormTemplateFiles[5], programFolder + "Vorlagen/Ausgabe.html");

    // Action and kind together choose the slot: kind 2 leads to slot 1 under both actions 6 and 2,
    // while kind 4 leads to slot 5 under action 6 and to slot 3 under action 2. A slot whose file
    // does not exist answers with an empty name, as does a pair without a slot.
    const std::tuple<int, int, std::string> cases[] = {{6, 4, FormTemplateFiles[5]},
                                                       {6, 5, FormTemplateFiles[5]},
                                                       {6, 2, FormTemplateFiles[1]},
                                                       {2, 2, FormTemplateFiles[1]},
                                                       {2, 4, ""} /* slot 3 names no existing file */,
                                                       {1, 9, ""}};
    for (const auto& [action, kind, file] : cases)
        EXPECT_EQ(FormTemplateFile(action, kind), file) << action << "/" << kind;
    // The slots are global and loading keeps filled ones, so leftovers would block a later load.
    for (std::string& f : FormTemplateFiles)
        f.clear();
}

// A log line is time, state, text and detail, parted by tabs and ended by CR LF. The clock is
// fixed so that whole files can be compared.
TEST(CoreLogs, LinesOfTheErrorAndSuccessLogs)
{
    testsupport::TempDir dir;
    TFixedDateClock clock{std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{14} +
                          std::chrono::minutes{7} + std::chrono::seconds{9}};
    setDateClock(&clock);
    // The folder "logs" does not exist yet; the first error has to make it.
    ErrorLogFile = (dir.path() / "logs" / "errors.txt").string();
    SuccessLogFile = (dir.path() / "ok.txt").string();
    LogError("Import failed", "a.csv");
    LogFileNotLoaded("b.csv");
    // An empty detail still gets its tab, so each line keeps four columns.
    LogOk("Import successful", "");
    // A line needs a path, a state word and a text. Each of these three calls lacks one of them
    // and writes nothing, which leaves the success log with its single line.
    AppendLogLine(SuccessLogFile, "OK", "", "ignored");
    AppendLogLine(SuccessLogFile, "", "text", "ignored");
    AppendLogLine("", "OK", "text", "ignored");
    EXPECT_EQ(testsupport::readFileBytes(ErrorLogFile),
              "2024-03-05 14:07:09\tError\tImport failed\ta.csv\r\n"
              "2024-03-05 14:07:09\tError\tFile could not be loaded:\tb.csv\r\n");
    EXPECT_EQ(testsupport::readFileBytes(SuccessLogFile), "2024-03-05 14:07:09\tOK\tImport successful\t\r\n");
    // An empty name means that no log is set. The names are global and point into a folder that
    // goes with this test.
    ErrorLogFile.clear();
    SuccessLogFile.clear();
    setDateClock(nullptr);
}

// A row's box text carries a line break between the row and its error: in the log it is one line, the two parts
// apart.
TEST(CoreLogs, ALineBreakInTheTextBecomesABlank)
{
    testsupport::TempDir dir;
    TFixedDateClock clock{std::chrono::sys_days{std::chrono::year{2024} / 3 / 5}};
    setDateClock(&clock);
    ErrorLogFile = dir.file("errors.txt");
    LogError("Error in line 2\rThe date lies before the issue.", "a.csv");
    // The CR LF pair becomes one blank, not two, and a single CR or LF one each. The detail column
    // is treated the same way: "b\r.csv" is logged as "b .csv".
    LogError("Error in line 3\r\nNo key.\nNo holder.", "b\r.csv");
    EXPECT_EQ(testsupport::readFileBytes(ErrorLogFile),
              "2024-03-05 00:00:00\tError\tError in line 2 The date lies before the issue.\ta.csv\r\n"
              "2024-03-05 00:00:00\tError\tError in line 3 No key. No holder.\tb .csv\r\n");
    ErrorLogFile.clear();
    setDateClock(nullptr);
}

// Tests here run with a home folder of their own, so the default error log and the texts kept for
// the next start land under it. The expected path is spelled out, not asked of the code under
// test.
class CoreLogsWithoutSetting : public SettingsEnv
{
protected:
    std::string defaultLog() const { return home + "/.local/share/Olvar/Clavora/Error.log"; }
};

// Without the setting an error still goes somewhere: to the error log in the user's data folder, and to the standard
// error for whoever started the program.
TEST_F(CoreLogsWithoutSetting, AnErrorGoesToTheUsersDataFolderAndTheStandardError)
{
    ErrorLogFile.clear();
    EXPECT_EQ(ErrorLogFileInUse(), defaultLog());
    testing::internal::CaptureStderr();
    LogError("History line not written (lost): /data/Log2024.cvl", "t=2024-03-05 14:07:09;a=Login");
    const std::string told = testing::internal::GetCapturedStderr();
    // The clock is not fixed here, so the comparison starts at the tab after the time. The file
    // ends the line with CR LF, the standard error with a plain line feed.
    const std::string line =
        "\tError\tHistory line not written (lost): /data/Log2024.cvl\tt=2024-03-05 14:07:09;a=Login";
    EXPECT_NE(testsupport::readFileBytes(defaultLog()).find(line + "\r\n"), std::string::npos);
    EXPECT_NE(told.find(line + "\n"), std::string::npos) << told;
}

// An error log the setting names that cannot be written (a path under a regular file, a folder, a full device) leaves
// the error in the default one and on the standard error, and LogError names the file that took it; where the
// default's folder cannot be made either, none (the standard error alone).
TEST_F(CoreLogsWithoutSetting, AnErrorTheSettingsLogRefusesGoesToTheDefaultOneAndTheStandardError)
{
    testsupport::writeFileBytes(home + "/plain.txt", "a file");
    // The three fail at different points: no folder can be made below a regular file, a folder
    // cannot be opened for writing, and /dev/full opens but refuses the bytes. A log that opens is
    // therefore not yet one that took the error.
    for (const std::string& setting : {home + "/plain.txt/errors.log", home, std::string("/dev/full")}) {
        SCOPED_TRACE(setting);
        ErrorLogFile = setting;
        // Each round starts without a default log, so the error found in it is that round's own;
        // removing a file that is not there is no error.
        std::filesystem::remove(defaultLog());
        testing::internal::CaptureStderr();
        EXPECT_EQ(LogError("History line not written (lost): /data/Log2024.cvl", "a=Login"), defaultLog());
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(testsupport::readFileBytes(defaultLog()).find("\tError\tHistory line not written (lost)"),
                  std::string::npos);
        EXPECT_NE(told.find("History line not written (lost)"), std::string::npos) << told;
    }
    // A regular file now stands where the default log's folder would have to be made, so neither
    // log can take the error and LogError returns an empty name.
    std::filesystem::remove_all(home + "/.local/share/Olvar");
    testsupport::writeFileBytes(home + "/.local/share/Olvar", "a file where the program's folder would be");
    testing::internal::CaptureStderr();
    EXPECT_EQ(LogError("History line not written (lost): /data/Log2024.cvl", "a=Login"), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("History line not written (lost)"), std::string::npos);
    ErrorLogFile.clear();
}

// What a run could tell nobody waits for a start somebody watches, and is told there once, in one box.
TEST_F(CoreLogsWithoutSetting, TextsForTheNextStartWaitForSomebodyToReadThem)
{
    TellAtNextStart("Tabellenimport aus a.csv:\rDer Import wurde abgebrochen.");
    TellAtNextStart("2 Verlaufszeilen");
    TScriptedDialogHost dialogs;
    const TScopedDialogHost host(&dialogs);
    {
        // While this object lives, nobody is there to read a box: the call below shows none and
        // must keep the texts for later.
        const TNobodyAnswers nobody;
        ShowTextsOfLastRun();
    }
    EXPECT_TRUE(dialogs.requests().empty());
    ShowTextsOfLastRun();
    // The first box was answered, so this second call finds nothing left and the count stays at
    // one.
    ShowTextsOfLastRun();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const std::string& text = dialogs.last().text;
    // The texts follow the box's opening words in the order they were told, each set off by an
    // empty line. Only the end is compared, so the opening words may change.
    EXPECT_TRUE(text.ends_with("\r\rTabellenimport aus a.csv:\rDer Import wurde abgebrochen.\r\r2 Verlaufszeilen"))
        << text;
}

// A box that the system's end leaves: by a signal (its box is left as closed and the program ends), or by the
// toolkit's exit when the display dies (nothing after the box runs).
class EndingDialogHost : public IDialogHost
{
public:
    explicit EndingDialogHost(bool byExit) : m_byExit(byExit) {}
    TDialogAnswer execute(const TDialogRequest&) override
    {
        // std::exit does not return and does not unwind the stack, so no code after the box gets
        // to tidy up. It would end the whole test run, so this variant is used only inside
        // EXPECT_EXIT.
        if (m_byExit)
            std::exit(1);
        // From here on nobody answers, as after a signal. The object outlives this call, so the
        // code that put up the box finds this state when the box returns, and the empty answer
        // looks like a closed box.
        ended.emplace([](std::string_view) {}, [](const TToldText&) {});
        return {};
    }
    // Holds a value once a box has been put up and left, which the test checks; the state lasts
    // until the host is destroyed.
    std::optional<TNobodyAnswers> ended;

private:
    bool m_byExit;
};

// Names without their folder, in whatever order the directory gives them; compare more than one
// only after sorting.
std::vector<std::string> nextStartFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a folder that does not exist gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().starts_with("NextStart-"))
            names.push_back(entry.path().filename().string());
    return names;
}

// The texts of the last run are forgotten only once their box is answered: an end while it stands (a signal, the
// display's death) leaves them to the next start, which shows them with those kept meanwhile; the copy of a program
// that still runs is its own.
TEST_F(CoreLogsWithoutSetting, TheTextsOfTheLastRunStayUntilTheirBoxIsAnswered)
{
    const std::string folder = home + "/.local/share/Olvar/Clavora";
    TellAtNextStart("Tabellenimport aus a.csv:\rDer Import wurde abgebrochen.");
    // The statement runs in a child process, so the exit ends only that one. The copy it took
    // stays on disk under the child's process number, which no longer runs afterwards, and the
    // next call can take it over.
    EXPECT_EXIT(
        {
            EndingDialogHost display(true);
            const TScopedDialogHost host(&display);
            ShowTextsOfLastRun();
        },
        testing::ExitedWithCode(1), "");
    {
        // The second way to end: the box comes up with the text the child left behind and returns,
        // but nobody answered it, so the text has to stay once more.
        EndingDialogHost signal(false);
        const TScopedDialogHost host(&signal);
        ShowTextsOfLastRun();
        ASSERT_TRUE(signal.ended);
    }
    TellAtNextStart("2 Verlaufszeilen");
    // One byte less than the buffer is offered, so the name ends in a zero even where a long host
    // name is cut.
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    // The parent process runs at least as long as this test waits on it, so its number stands for
    // a program that is still running. The copy's name is the waiting file's name plus that
    // number.
    const std::string running = folder + "/NextStart-" + name + ".txt." + std::to_string(::getppid());
    testsupport::writeFileBytes(running, "Eine Meldung des laufenden Programms\r\n");

    TScriptedDialogHost dialogs;
    const TScopedDialogHost host(&dialogs);
    ShowTextsOfLastRun();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const std::string& text = dialogs.last().text;
    EXPECT_TRUE(text.ends_with("\r\rTabellenimport aus a.csv:\rDer Import wurde abgebrochen.\r\r2 Verlaufszeilen"))
        << text;
    // After the answer the copies taken here are gone, and the one file left is that of the
    // running process.
    EXPECT_EQ(nextStartFilesIn(folder), (std::vector<std::string>{std::filesystem::path(running).filename().string()}));
    ShowTextsOfLastRun();
    EXPECT_EQ(dialogs.requests().size(), 1u);
}

// A kept copy that does not read (a file share's error, another user's file) is never removed unread: neither the
// copy of a start that is gone nor the texts taken now. They wait, and a start that reads them shows them.
TEST_F(CoreLogsWithoutSetting, AKeptCopyThatDoesNotReadIsNotRemovedUnread)
{
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    const std::string file = home + "/.local/share/Olvar/Clavora/NextStart-" + name + ".txt";
    // The number lies above the largest process number Linux gives out, so no running process can
    // own this copy.
    const std::string gone = file + ".99999999"; // taken by a start that ended before its box was answered
    const std::string taken = file + "." + std::to_string(::getpid());
    // The first round makes the old copy unreadable, the second the one this process takes under
    // its own number; both texts must survive either way.
    for (const bool goneFails : {true, false}) {
        SCOPED_TRACE(goneFails ? "the copy of a start that is gone" : "the texts taken now");
        TellAtNextStart("Neue Meldung");
        testsupport::writeFileBytes(gone, "Alte Meldung\r\n");
        const std::string unread = goneFails ? gone : taken;
        TScriptedDialogHost dialogs;
        const TScopedDialogHost host(&dialogs);
        {
            // Every read of that one file fails while this object lives. The count of failed reads
            // proves that the file was tried at all, without which the check that it still exists
            // would mean little.
            const TFileReadFaults faults(unread, [](int) { return true; });
            ShowTextsOfLastRun();
            EXPECT_GT(faults.failed(), 0);
        }
        EXPECT_TRUE(std::filesystem::exists(unread)) << "removed unread";
        // The first call may already show the text it could read, and the second shows the one
        // that failed. The boxes of both calls are therefore joined before the two texts are
        // looked for.
        std::string shown;
        for (const TDialogRequest& request : dialogs.requests())
            shown += request.text;
        ShowTextsOfLastRun();
        ASSERT_FALSE(dialogs.requests().empty());
        shown += dialogs.last().text;
        EXPECT_NE(shown.find("Alte Meldung"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Neue Meldung"), std::string::npos) << shown;
        // Once both texts were read and shown, neither copy may stay, or they would be shown
        // again.
        EXPECT_FALSE(std::filesystem::exists(gone));
        EXPECT_FALSE(std::filesystem::exists(taken));
    }
}

// A text kept in its parts is composed by the start that shows it, in that start's language: the run that ended in
// German is followed by an English one. A text of the earlier form, kept composed, is shown as it was kept.
TEST_F(CoreLogsWithoutSetting, TextsKeptInTheirPartsAreShownInTheLanguageOfTheStartThatShowsThem)
{
    testsupport::TScopedShippedLanguage language(lngGerman);
    ASSERT_TRUE(language.loaded());
    TellAtNextStart(LostHistoryLinesTold(2, "/home/anna/Error.log"));
    // Kept as a number and its parameter, not as a sentence: the English start below makes the
    // import text of it and puts the path after the line break.
    TellAtNextStart(TToldText::numbered(412, {"/daten/Data.cvd"}));
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string file = home + "/.local/share/Olvar/Clavora/NextStart-" + host + ".txt";
    // Appended by hand as a finished sentence, with #13# for the line break. It comes back with a
    // real CR and still in German, because there are no parts to compose anew.
    testsupport::writeFileBytes(file, testsupport::readFileBytes(file) +
                                          "Tabellenimport aus a.csv:#13#Der Import wurde abgebrochen.\r\n");
    language.switchTo(lngEnglish);
    const std::vector<std::string> texts = TakeTextsOfLastRun();
    EXPECT_EQ(texts, (std::vector<std::string>{LostHistoryLinesText(2, "/home/anna/Error.log"),
                                               "The import was not saved; none of it is in the data file:\r"
                                               "/daten/Data.cvd",
                                               "Tabellenimport aus a.csv:\rDer Import wurde abgebrochen."}));
    // The comparison above calls the same composing function and would hold in either language;
    // this literal shows that the text really is English.
    EXPECT_EQ(texts.front(),
              "2 history lines could be written nowhere. They are listed in the error log:\r/home/anna/Error.log");
}

// The record id as it stands at the end of a sort key: capital hexadecimal digits without leading
// zeros. An id has at most eight of them, so the buffer is ample.
std::string hexId(std::int32_t id)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(id));
    return buffer;
}

// Sort keys are compared byte by byte, so what leads the key decides the order. The tests set the
// per-kind switches directly or through the view setting; the fixture resets them around each
// test.
class ListSortingTest : public CoreModelTest
{
protected:
    std::string keyOf(std::int32_t id, TSortKeyBuilder builder = &SortKeyDefault)
    {
        std::string key, listText, motherText, motherKey;
        std::uint8_t kind = 0;
        std::int32_t mother = 0;
        // The builder gets only the id and works out kind and list text itself. With false no
        // mother is asked for, so the mother key has to stay empty.
        builder(key, id, kind, listText, false, mother, motherText, motherKey);
        EXPECT_EQ(motherKey, "");
        return key;
    }
};

TEST_F(ListSortingTest, ViewSortEntries)
{
    // Entries are parted by tabs, each a kind in hexadecimal and up to two digits: a first digit 1
    // turns natural sorting on, the second is the mode. "3=11" gives natural and mode 1, "6=1"
    // natural and mode 0, "8=02" plain and mode 2, "ff=19" kind 255 with mode 9. Hexadecimal 100
    // is 256, above the last kind; "x" is no number and "7=" has no value, so these are skipped.
    ApplyViewSortText("3=11\t6=1\t100=1\tx=1\t7=\t8=02\tff=19");
    EXPECT_TRUE(NaturalSortKinds[3]);
    EXPECT_EQ(KindSortMode[3], 1);
    EXPECT_TRUE(NaturalSortKinds[6]);
    EXPECT_EQ(KindSortMode[6], 0);
    EXPECT_FALSE(NaturalSortKinds[8]);
    EXPECT_EQ(KindSortMode[8], 2);
    EXPECT_TRUE(NaturalSortKinds[255]);
    EXPECT_EQ(KindSortMode[255], 9);
    EXPECT_FALSE(NaturalSortKinds[1]) << "100 is no kind";
    EXPECT_FALSE(NaturalSortKinds[7]);
}

TEST_F(ListSortingTest, ViewSortComesFromTheLoggedInUserOnly)
{
    ASSERT_TRUE(db.setIniValue(0, "ViewSort", "4=1"));
    const std::int32_t user = named(1, "anna");
    ASSERT_TRUE(db.setIniValue(user, "ViewSort", "3=12"));
    // Set by hand to show that loading first clears the old switches, even when there is no user
    // to load from.
    NaturalSortKinds[9] = true;
    LoadViewSort();
    EXPECT_FALSE(NaturalSortKinds[4]) << "nobody logged in";
    EXPECT_FALSE(NaturalSortKinds[9]);
    storeSession().LoggedInUserId = user;
    LoadViewSort();
    EXPECT_TRUE(NaturalSortKinds[3]);
    EXPECT_EQ(KindSortMode[3], 2);
    EXPECT_FALSE(NaturalSortKinds[4]) << "the settings record is not consulted";
}

TEST_F(ListSortingTest, NaturalKeysAndBuilderChoice)
{
    // Natural sorting pads a run of digits to seven places, so "Raum 2" comes before "Raum 12"
    // when compared as text. Without the switch the name is left as it is.
    EXPECT_EQ(SortKeyFor(3, "Raum 12b"), "Raum 12b");
    NaturalSortKinds[3] = true;
    EXPECT_EQ(SortKeyFor(3, "Raum 12b"), "Raum 0000012b");
    std::string text = "5";
    ApplySortKey(3, text);
    EXPECT_EQ(text, "0000005");

    SelectSortCompare(3);
    EXPECT_EQ(ListSortKeyBuilder, &SortKeyDefault);
    // Mode 1 selects the position builder for kind 3 but not for kind 4, which stays with the
    // default although its mode is the same.
    KindSortMode[3] = 1;
    KindSortMode[4] = 1;
    SelectSortCompare(3);
    EXPECT_EQ(ListSortKeyBuilder, &SortKeyByPosition);
    SelectSortCompare(4);
    EXPECT_EQ(ListSortKeyBuilder, &SortKeyDefault);
}

// A key of kind 4 whose kt is 1, or missing, gets the bytes C3 BF in front. They are greater than
// any ASCII letter, so such keys come after the others.
TEST_F(ListSortingTest, SingleLockKeysFollowTheOthers)
{
    const std::int32_t es = named(4, "Büro");
    db.setField(es, "kt", "1");
    const std::int32_t gs = named(4, "Büro");
    db.setField(gs, "kt", "2");
    const std::int32_t untyped = named(4, "Aaa");
    EXPECT_LT(keyOf(gs), keyOf(es));
    // By name alone "Aaa" would come before "Büro"; it comes after, because a record without kt is
    // led by the same two bytes.
    EXPECT_LT(keyOf(gs), keyOf(untyped));
    // The key is the name, a blank, the byte 1 and the id. The id keeps records of the same name
    // apart and in a fixed order.
    EXPECT_EQ(keyOf(gs), "Büro \x01" + hexId(gs));
    // The literal is split after BF because B is a hexadecimal digit too and would be read as part
    // of the escape.
    EXPECT_EQ(keyOf(es), "\xC3\xBF"
                         "Büro \x01" +
                             hexId(es));

    // Mode 2 puts the locking number first.
    KindSortMode[4] = 2;
    db.setField(gs, "k603", "B7");
    EXPECT_EQ(keyOf(gs), "B7 Büro \x01" + hexId(gs));
}

// A list makes a key per line: the field it sorts by is cut from the stored line, not read by parsing the record
// whole (a key issued to many holders is a long line). A current record answers with its changes not yet stored.
TEST_F(ListSortingTest, KeysReadTheirSortFieldWithoutParsingRecords)
{
    const std::string holders(4000, 'h');
    // The prefix is what the key must have before the name: the two bytes for kt 1 and 9, nothing
    // for 2, and in mode 2 the value of k603 with a blank. An empty k603 still leaves that blank.
    struct Case {
        const char* name;
        const char* field;
        const char* value;
        int mode;
        std::string prefix;
    } cases[] = {
        {"Büro", "kt", "1", 0, "\xC3\xBF"}, {"Büro", "kt", "9", 0, "\xC3\xBF"},     {"Büro", "kt", "2", 0, ""},
        {"Büro", "k603", "B7", 2, "B7 "},   {"Büro", "k603", "B 7,1", 2, "B 7,1 "}, // stored quoted
        {"Büro", "k603", "", 2, " "},
    };
    std::vector<std::int32_t> ids;
    for (const Case& c : cases) {
        ids.push_back(named(4, c.name));
        db.setField(ids.back(), "r", holders);
        // All records start with kt 2, so only the cases that set kt to something else can get the
        // two leading bytes.
        db.setField(ids.back(), "kt", "2");
        if (*c.value)
            db.setField(ids.back(), c.field, c.value);
    }
    const std::int32_t other = named(8, "S");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        KindSortMode[4] = cases[i].mode;
        (void)keyOf(ids[i]); // makes the list text
        // Another record is made current first: a current record answers from its parsed fields,
        // and the key would then not be cut from the stored line.
        ASSERT_TRUE(db.selectRecord(other));
        const std::int64_t before = RecordParseCount();
        EXPECT_EQ(keyOf(ids[i]), cases[i].prefix + cases[i].name + " \x01" + hexId(ids[i])) << i;
        EXPECT_EQ(RecordParseCount() - before, 0) << i;
    }
    KindSortMode[4] = 0;
    // This record had kt 2 and no leading bytes. With 8 it gets them, so the key was made from the
    // changed field and not from the older value.
    db.setField(ids[2], "kt", "8");
    EXPECT_EQ(keyOf(ids[2]), "\xC3\xBF"
                             "Büro \x01" +
                                 hexId(ids[2]));
}

TEST_F(ListSortingTest, IdsInKeysAreHexadecimal)
{
    // The database starts empty, so the records get the ids 1 to 11, and 11 is written as B.
    for (int i = 0; i < 11; ++i)
        named(8, "S");
    EXPECT_EQ(keyOf(11), "S \x01"
                         "B");
}

TEST_F(ListSortingTest, PositionsOrderDoorsAndCylinders)
{
    NaturalSortKinds[3] = true;
    const std::int32_t ten = named(3, "Tür");
    db.setField(ten, "pos", "10");
    const std::int32_t two = named(3, "Tür");
    db.setField(two, "pos", "2");
    const std::int32_t none = named(3, "Aaa");
    // As plain text "10" would come before "2"; padded, 0000002 comes before 0000010.
    EXPECT_LT(keyOf(two, &SortKeyByPosition), keyOf(ten, &SortKeyByPosition));
    EXPECT_LT(keyOf(ten, &SortKeyByPosition), keyOf(none, &SortKeyByPosition)) << "no position sorts last";

    // A cylinder without position takes its door's; the cylinder key leads with the cylinder's own parts.
    const std::int32_t cylinder = named(6, "Z1");
    db.link(two, cylinder, 3, 6);
    db.rebuildListTexts();
    // Door position, cylinder position, door name, cylinder name. The cylinder has no position yet
    // and borrows the door's 2, which is why 0000002 stands there twice.
    EXPECT_EQ(keyOf(two, &SortKeyByPosition), "00000020000002TürZ1 \x01" + hexId(two));
    db.setField(cylinder, "pos", "7");
    // The 7 is padded although natural sorting is on for kind 3 only, while the digit in the name
    // Z1 is left alone.
    EXPECT_EQ(keyOf(cylinder, &SortKeyByPosition), "0000007Z1 \x01" + hexId(cylinder));

    std::string key, listText, motherText, motherKey;
    std::uint8_t kind = 0;
    // The cylinder hangs on the other door, but a mother handed in is taken as given: the mother
    // key below is made from this one. Having no cylinder, it repeats its own position 10.
    std::int32_t mother = ten;
    SortKeyByPosition(key, cylinder, kind, listText, true, mother, motherText, motherKey);
    EXPECT_EQ(motherKey, "00000100000010Tür \x01" + hexId(ten));
}

TEST_F(ListSortingTest, MotherKeyOfDaughters)
{
    const std::int32_t mother = named(4, "Generalschlüssel");
    db.setField(mother, "kt", "5");
    const std::int32_t daughter = named(4, "Generalschlüssel");
    db.setField(daughter, "kt", "5");
    db.addDaughter(mother, daughter);
    std::string key, listText, motherText, motherKey;
    std::uint8_t kind = 0;
    // Zero lets the builder look the mother up and hand her id back. She gets no leading bytes,
    // since her kt is 5.
    std::int32_t motherId = 0;
    SortKeyDefault(key, daughter, kind, listText, true, motherId, motherText, motherKey);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(motherId, mother);
    EXPECT_EQ(motherKey, "Generalschlüssel \x01" + hexId(mother));
}

} // namespace

namespace
{

TEST_F(ListSortingTest, StartPageKindComesFromTheUserElseTheDatabaseElseKeys)
{
    EXPECT_EQ(getDbSettingStic(nullptr), 4);
    EXPECT_EQ(getDbSettingStic(&db), 4);
    const std::int32_t user = named(1, "anna");
    struct Case {
        const char* database;
        const char* user;
        std::int32_t expected;
    } cases[] = {{"7", "", 7}, {"7", "3", 3}, {"0", "", 4}, {"x", "", 4}, {"", "2a", 4}};
    // A usable value of the user wins over the database's. Zero, a word and "2a" count as no
    // value, the last not being read as 2, and with nothing usable the answer is 4.
    for (const Case& c : cases) {
        ASSERT_TRUE(db.setIniValue(0, "stic", c.database));
        ASSERT_TRUE(db.setIniValue(user, "stic", c.user));
        storeSession().LoggedInUserId = user;
        EXPECT_EQ(getDbSettingStic(&db), c.expected) << c.database << "/" << c.user;
    }
}

} // namespace
