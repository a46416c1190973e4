// The settings the main window reads at the start, per client and per user.
#include "shell/MainSettings.h"

#include "shell/MainCommands.h"

#include "foundation/MandantUnit.h"
#include "foundation/SLUnit.h"
#include "foundation/SettingsEnv.h"
#include "shell/ProgramFiles.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"
#include "store/RecordTestSupport.h"
#include "store/ViewSettings.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Counts what the settings hand to the pages.
class TCountingSettingsViews : public ISettingsViews
{
public:
    void PersonsTermsChanged() override { ++personsTerms; }
    void KeysPageLanguage() override { ++keysLanguage; }
    void NameDisplays() override { ++nameDisplays; }
    int personsTerms = 0;
    int keysLanguage = 0;
    int nameDisplays = 0;
};

// The loaders write into program-wide globals, so this fixture resets them both before and after
// each test. A test that loads twice without a reset in between therefore sees what the first load
// left, and several tests rely on that.
class MainSettingsTest : public SettingsEnv
{
protected:
    void SetUp() override
    {
        SettingsEnv::SetUp();
        resetGlobals();
        // The tests write the client's file as data/Clavora.ini, so the open data folder has to
        // point there before LoadClientSettings runs.
        gPgmSet.dataPath = dir("data") + "/";
    }
    void TearDown() override
    {
        resetGlobals();
        // The lock identity is not among the values resetGlobals restores, and AltBlocking=1
        // changes it, so it is put back separately.
        SetLockIdentity(false);
        SettingsEnv::TearDown();
    }
    static void resetGlobals()
    {
        // The flags start opposite to the values the loading tests expect, so a passing check
        // shows that the load itself made the change.
        SigPadEnabled = true;
        InstallMenuAllowed = true;
        BackupNoticeOn = false;
        WebLinksAllowed = true;
        ImportPathSetting.clear();
        PlanViewSettings.clear();
        ErrorLogFile.clear();
        SuccessLogFile.clear();
        DocPathSetting.clear();
        PersonsTermSetting.clear();
        PersonsDeptTermSetting.clear();
        PersonTerm = {};
        DepartmentTerm = {};
        // One test installs a lambda that refers to a local map. By TearDown that map is gone, so
        // the callback has to be dropped before another load could call it.
        pageCallbacks().setTabCaption = nullptr;
        gAltRegisterFile.clear();
        SomeViewsSet.clear();
        shellSession().ViewTabDigits.clear();
    }
};

TEST_F(MainSettingsTest, ProgramSettingsClearFlagsAndNamePathsBesideTheSettingsFile)
{
    // Relative and absolute paths are mixed on purpose: logs/err.txt and reg.csv come back with
    // the program folder in front, while /var/ok.txt and /srv/import stay as written.
    write("prog/Clavora.ini", "PersonsTerm=Kunde\r\nSigPad=0\r\nMenu.Install=0\r\nImportPath=/srv/import\r\n"
                              "ErrorLogFile=logs/err.txt\r\nSuccessLogFile=/var/ok.txt\r\nMultiSubscriber=reg.csv\r\n");
    TCountingSettingsViews views;
    // The service is handed a pointer to views, so views is declared first and outlives the
    // registration.
    TScopedService<ISettingsViews> installed(&views);
    LoadMainSettings();
    EXPECT_FALSE(SigPadEnabled);
    EXPECT_FALSE(InstallMenuAllowed);
    EXPECT_EQ(ImportPathSetting, "/srv/import");
    EXPECT_EQ(ErrorLogFile, programFolder + "logs/err.txt");
    EXPECT_EQ(SuccessLogFile, "/var/ok.txt");
    EXPECT_EQ(gAltRegisterFile, programFolder + "reg.csv");
    EXPECT_EQ(PersonsTermSetting, "Kunde");
    EXPECT_EQ(views.personsTerms, 1);

    // An alternative register already chosen is kept; cleared flags stay cleared.
    gAltRegisterFile = "/elsewhere.csv";
    write("prog/Clavora.ini", "SigPad=1\r\nMenu.Install=1\r\nMultiSubscriber=reg.csv\r\n");
    // The file has changed on disk since the first load, so the settings stores are reset to make
    // the next load work from the new text.
    resetSettingsStores();
    LoadMainSettings();
    EXPECT_EQ(gAltRegisterFile, "/elsewhere.csv");
    EXPECT_FALSE(SigPadEnabled);
    EXPECT_FALSE(InstallMenuAllowed);
    EXPECT_EQ(views.personsTerms, 1) << "no term set, no renaming";
}

// The words of a client's settings reach what shows them: the persons tab and the words of every view.
TEST_F(MainSettingsTest, PersonsTermsRenameThePersonsTab)
{
    std::map<int, std::string> captions;
    pageCallbacks().setTabCaption = [&captions](int page, const std::string& caption) { captions[page] = caption; };
    write("prog/Clavora.ini", "PersonsTerm=Kunde\r\n");
    LoadMainSettings();
    EXPECT_EQ(PersonTerm.Text, "Kunde");
    EXPECT_EQ(captions[pgPersons], "Kunde");

    // The client's words are loaded after the program's and win: Kunde gives way to Klient in both
    // the term and the tab caption.
    write("data/Clavora.ini", "PersonsTerm=Klient\r\nPersonsDeptTerm=Klasse\r\n");
    LoadClientSettings();
    EXPECT_EQ(PersonTerm.Text, "Klient");
    EXPECT_EQ(DepartmentTerm.Text, "Klasse");
    EXPECT_EQ(captions[pgPersons], "Klient");
}

TEST_F(MainSettingsTest, ClientSettingsOfTheOpenDataFolder)
{
    // Two values are altered on loading: DocPath gains a closing slash, and the ten letters of
    // SomeViews are cut to the first seven, ABCDEFG.
    write("data/Clavora.ini", "DocPath=/srv/docs\r\nBackupInterval=7\r\nWebLinks=0\r\nAltBlocking=1\r\n"
                              "SomeViews=ABCDEFGHIJ\r\nPersonsDeptTerm=Bereich\r\n");
    TCountingSettingsViews views;
    TScopedService<ISettingsViews> installed(&views);
    LoadClientSettings();
    EXPECT_EQ(DocPathSetting, "/srv/docs/");
    EXPECT_TRUE(BackupNoticeOn);
    EXPECT_FALSE(WebLinksAllowed);
    // AltBlocking=1 makes the current identity differ from LockIdentity(), and AltBlocking=2 below
    // makes them equal again.
    EXPECT_NE(currentLockIdentity(), LockIdentity()) << "locks belong to the program instance";
    EXPECT_EQ(SomeViewsSet, "ABCDEFG");
    EXPECT_EQ(PersonsDeptTermSetting, "Bereich");
    EXPECT_EQ(views.keysLanguage, 1);

    // Another client: the backup notice and the web-link ban stay for the run, the lock identity follows.
    write("data/Clavora.ini", "BackupInterval=0\r\nWebLinks=1\r\nAltBlocking=2\r\n");
    resetSettingsStores();
    LoadClientSettings();
    EXPECT_TRUE(BackupNoticeOn);
    EXPECT_FALSE(WebLinksAllowed);
    EXPECT_EQ(currentLockIdentity(), LockIdentity());
}

TEST_F(MainSettingsTest, BackupNoticeNeedsANumberOtherThanZero)
{
    // The whole text has to be a number, so 7x fails despite its leading 7, and 00 still counts as
    // zero. Loading zero does not switch the notice off again, so the rejected values must come
    // before the 30 that turns it on.
    for (const char* value : {"0", "00", "abc", "", "-", "7x"}) {
        write("data/Clavora.ini", std::string("BackupInterval=") + value + "\r\n");
        resetSettingsStores();
        LoadClientSettings();
        EXPECT_FALSE(BackupNoticeOn) << value;
    }
    write("data/Clavora.ini", "BackupInterval=30\r\n");
    resetSettingsStores();
    LoadClientSettings();
    EXPECT_TRUE(BackupNoticeOn);
}

// User settings come from a database record instead of a file, hence the separate base fixture. It
// resets just the three globals that LoadViewSettings is checked on here.
class ViewSettingsTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        openEmpty();
        shellSession().ViewTabDigits.clear();
        PlanViewSettings.clear();
        SigPadEnabled = true;
    }
    void TearDown() override
    {
        shellSession().ViewTabDigits.clear();
        PlanViewSettings.clear();
        SigPadEnabled = true;
        RecordTest::TearDown();
    }
};

TEST_F(ViewSettingsTest, UserSettingsComeFromTheUsersRecord)
{
    const std::int32_t user = db.newNamedRecord(1, "anna", "");
    // Ten digits are stored and the first seven are kept, giving 1101100.
    ASSERT_TRUE(db.setIniValue(user, "ViewTab", "1101100111"));
    ASSERT_TRUE(db.setIniValue(user, "PlanView", "a,b"));
    // This clears the same flag as SigPad=0 in the program's settings file.
    ASSERT_TRUE(db.setIniValue(user, "SigPad", "0"));
    TCountingSettingsViews views;
    TScopedService<ISettingsViews> installed(&views);
    LoadViewSettings(db, user);
    EXPECT_EQ(shellSession().ViewTabDigits, "1101100");
    EXPECT_EQ(PlanViewSettings, "a,b");
    EXPECT_FALSE(SigPadEnabled);
    EXPECT_EQ(views.nameDisplays, 1);

    // Three digits or fewer and an empty plan setting keep what is there.
    const std::int32_t other = db.newNamedRecord(1, "ben", "");
    ASSERT_TRUE(db.setIniValue(other, "ViewTab", "110"));
    LoadViewSettings(db, other);
    EXPECT_EQ(shellSession().ViewTabDigits, "1101100");
    EXPECT_EQ(PlanViewSettings, "a,b");
}

} // namespace
