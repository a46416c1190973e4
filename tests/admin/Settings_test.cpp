// The settings window's values in their four places: loading and the closing step, the options stored at once, the
// holder words, and the choice of another data folder with the restart it asks for.
#include "AdminFixture.h"

#include "admin/SettingsUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/SettingsFiles.h"
#include "platform/FileLock.h"
#include "platform/ProcessLauncher.h"
#include "shell/DataFileActions.h"
#include "shell/MainSettings.h"
#include "shell/ProgramFiles.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/LocksmithDB.h"
#include "store/MiniDBTexts.h"
#include "support/RecordingLauncher.h"

#include <filesystem>

namespace
{

using namespace admintest;
namespace fs = std::filesystem;

// Runs the settings functions against a test folder with its own database and settings file, and
// checks where each value ends up. The usual path is to load a TSettingsValues, change it, save
// it, and read the result back from a second opening of the database or from freshly reset
// settings stores, so that values merely held in memory do not pass. Choosing a data folder would
// restart the program, so set-up replaces launcher, path storage and termination with recorders.
// Tear-down puts the global state back for the tests that follow.
class SettingsTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        // Saved before the data path is changed; TearDown() restores the whole structure.
        m_savedPgmSet = gPgmSet;
        gPgmSet.dataPath = folder();
        // The data folder's settings file is written only where it exists.
        testsupport::writeFileBytes(folder() + std::string(kSettingsFileName), "");
        // Comes after the new path and the empty file, so that later reads start from this folder.
        resetSettingsStores();
        shellSession().LoggedIn = true;
        setProcessLauncher(&launcher);
        // Notes the path instead of storing it and reports success, so that the choice goes on to
        // the restart.
        dataFileServices().storeDataPath = [this](const std::string& path) {
            storedPaths.push_back(path);
            return true;
        };
        // Counts the request; really ending the program would end the test run.
        dataFileServices().terminate = [this] { ++terminations; };
    }
    void TearDown() override
    {
        // Locksmith.cvd lies in the test folder, so a database still open is closed before the
        // base fixture is torn down.
        CloseLocksmithDatabase();
        dataFilePicker() = nullptr;
        resetDataFileServices();
        setProcessLauncher(nullptr);
        SandboxMode = false;
        WebLinksAllowed = true;
        SigPadEnabled = true;
        resetSettingsStores();
        gPgmSet = m_savedPgmSet;
        AdminFixture::TearDown();
    }
    std::string settingsField(const char* field)
    {
        auto other = reopened();
        const std::int32_t settings = other->findSettingsRecord();
        return settings ? other->getField(settings, field) : std::string("<none>");
    }
    std::string clientSetting(const char* name)
    {
        // Without the reset the value could come from memory and would prove nothing about the
        // file.
        resetSettingsStores();
        return getSettingValue(1, name);
    }

    RecordingLauncher launcher;
    std::vector<std::string> storedPaths;
    int terminations = 0;

private:
    TPgmSet m_savedPgmSet;
};

TEST_F(SettingsTest, TheClosingStepStoresStockFlagStartPageAndRulesANonNumberAsZero)
{
    TSettingsValues values = LoadSettingsValues();
    EXPECT_EQ(values.startKind, 4) << "no stored start page";
    values.minStock = true;
    values.startKind = 3;
    // The five entries go to PwLen, PwLow, PwCap, PwDig and PwSpc in this order. "x" and the empty
    // entry become 0, and " 2 " loses its blanks.
    values.passwordRules = {"8", "x", " 2 ", "", "3"};
    ASSERT_TRUE(SaveSettingsValues(values));
    EXPECT_EQ(settingsField("MinStkKeys"), "1");
    EXPECT_EQ(settingsField("PwLen"), "8");
    EXPECT_EQ(settingsField("PwLow"), "0");
    EXPECT_EQ(settingsField("PwCap"), "2");
    EXPECT_EQ(settingsField("PwDig"), "0");
    EXPECT_EQ(settingsField("PwSpc"), "3");
    EXPECT_TRUE(shellSession().MinStockWarning);
    const TSettingsValues again = LoadSettingsValues();
    EXPECT_EQ(again.startKind, 3);
    EXPECT_EQ(again.passwordRules[0], "8");
    values.minStock = false;
    ASSERT_TRUE(SaveSettingsValues(values));
    // A switched-off flag is stored as an empty field, not as "0".
    EXPECT_EQ(settingsField("MinStkKeys"), "");
}

// Saving succeeds although the user lacks the right: the rules are skipped without an error, and
// the start page, which needs no such right, is still written.
TEST_F(SettingsTest, WithoutTheSettingsRightThePasswordRulesStayAsTheyAre)
{
    gUserAuth->Levels[UserCanSettings] = UaNo;
    TSettingsValues values = LoadSettingsValues();
    values.passwordRules = {"1", "0", "0", "0", "0"};
    values.startKind = 5;
    ASSERT_TRUE(SaveSettingsValues(values));
    EXPECT_EQ(settingsField("PwLen"), "") << "the rules are not weakened or changed";
    EXPECT_EQ(LoadSettingsValues().startKind, 5) << "the rest of the page is stored";
}

TEST_F(SettingsTest, AStoredStartPageThatIsNoPageKindShowsTheKeys)
{
    // Of these four, "2" is the one valid page kind and is kept. "0", "x" and "9" fall back to 4,
    // the same value as with nothing stored.
    for (const char* stored : {"0", "x", "9", "2"}) {
        const std::int32_t settings = db.getSettingsRecord(true);
        ASSERT_TRUE(db.setIniValue(settings, "stic", stored));
        db.flushCacheAndSaveDB();
        EXPECT_EQ(LoadSettingsValues().startKind, std::string(stored) == "2" ? 2 : 4) << stored;
    }
}

TEST_F(SettingsTest, UntickingTheLocksmithDatabaseClosesItAndRemovesTheSettingThoughTheFileStays)
{
    TSettingsValues values = LoadSettingsValues();
    values.locksmith = true;
    ASSERT_TRUE(SaveSettingsValues(values));
    // Saving with the box ticked has opened the database at once; saving with it cleared closes it
    // again and empties the setting, but does not delete the file.
    ASSERT_NE(LocksmithDB, nullptr);
    EXPECT_EQ(settingsField("LmDbUse"), "1");
    EXPECT_TRUE(LoadSettingsValues().locksmith);
    values.locksmith = false;
    ASSERT_TRUE(SaveSettingsValues(values));
    EXPECT_EQ(LocksmithDB, nullptr);
    EXPECT_EQ(settingsField("LmDbUse"), "");
    EXPECT_TRUE(fs::exists(folder() + "Locksmith.cvd"));
}

TEST_F(SettingsTest, RefusedWriteAccessStoresNothingOfTheClosingStep)
{
    // A second station opens the same data file and holds the write access after "begin", so the
    // save below cannot get it.
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    // Read after the other station has begun, so the comparison covers nothing but the refused
    // save.
    const std::string before = testsupport::readFileBytes(dataFile());
    TSettingsValues values = LoadSettingsValues();
    values.minStock = true;
    values.passwordRules = {"9", "9", "9", "9", "9"};
    EXPECT_FALSE(SaveSettingsValues(values));
    EXPECT_EQ(errors(), std::vector<std::string>{MiniDBText(15)});
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    EXPECT_FALSE(shellSession().MinStockWarning);
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(SettingsTest, AHolderWordNotInTheListSelectsTheFirstAndOkStoresIt)
{
    ASSERT_TRUE(setSettingValue(1, "PersonsTerm", "Bewohner"));
    const TSettingsValues values = LoadSettingsValues();
    // Loading hands back the stored word unchanged, even when the list does not contain it. The
    // replacement happens later, when the index falls back to 0 and the word at that index is
    // stored.
    EXPECT_EQ(values.personsTerm, "Bewohner");
    const std::vector<std::string> holders = HolderWordChoices();
    const std::vector<std::string> depts = DepartmentWordChoices();
    ASSERT_EQ(holders.size(), 7u);
    EXPECT_EQ(holders.front(), "Mitarbeiter");
    EXPECT_EQ(WordChoiceIndex(holders, values.personsTerm), 0);
    EXPECT_EQ(WordChoiceIndex(depts, "Bereich"), 3);
    ASSERT_TRUE(StoreHolderWords(holders[WordChoiceIndex(holders, values.personsTerm)], depts[3]));
    EXPECT_EQ(clientSetting("PersonsTerm"), "Mitarbeiter");
    EXPECT_EQ(clientSetting("PersonsDeptTerm"), "Bereich");
}

TEST_F(SettingsTest, TheImmediateOptionsAreStoredInTheirPlaces)
{
    ASSERT_TRUE(SetWebLinksOption(false));
    EXPECT_EQ(clientSetting("WebLinks"), "0");
    EXPECT_FALSE(WebLinksAllowed);
    ASSERT_TRUE(SetWebLinksOption(true));
    // Allowed is the default and is stored as an empty value; only the refusal is written, as "0".
    EXPECT_EQ(clientSetting("WebLinks"), "");
    ASSERT_TRUE(SetAltBlockingOption(true));
    EXPECT_EQ(clientSetting("AltBlocking"), "1");
    // The list holds one box in all, so the web-link switches before it asked for no restart.
    EXPECT_EQ(boxes(TMsgDlgType::Information),
              std::vector<std::string>{
                  "Es ist ein Neustart des Programms erforderlich, damit die Einstellungen aktiv werden."});
    EXPECT_TRUE(LoadSettingsValues().altBlocking);
    ASSERT_TRUE(SetSigPadOption(false));
    EXPECT_EQ(reopened()->getIniValue(U, "SigPad"), "0");
    EXPECT_FALSE(SigPadEnabled);
    SetDirectSaveOption(true);
    EXPECT_EQ(settingsField("SaveMethod"), "1");
    EXPECT_TRUE(LoadSettingsValues().directSave);
}

TEST_F(SettingsTest, AClientWithItsOwnDataPathInTheRegisterOffersNoOtherFolder)
{
    EXPECT_TRUE(LoadSettingsValues().mayChooseDataFolder);
    TMandantInfoRec entry;
    entry.dataPath = "Werk2";
    gCurrentClientEntry = &entry;
    const bool may = LoadSettingsValues().mayChooseDataFolder;
    // The global points to a local entry. It is cleared before the expectation, so it never
    // outlives the entry.
    gCurrentClientEntry = nullptr;
    EXPECT_FALSE(may);
}

TEST_F(SettingsTest, TheAutoLoginLineCarriesNoSecret)
{
    db.setField(U, "pw", "geheim");
    db.flushCacheAndSaveDB();
    storeSession().LoggedInUserId = U;
    const std::string line = LoadSettingsValues().autoLogin;
    EXPECT_NE(line.find("autoLogin"), std::string::npos) << line;
    EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
    // Looks for the stored form of the password as well as the plain word, since the field may
    // read back differently from what was set.
    EXPECT_EQ(line.find(db.getField(U, "pw")), std::string::npos) << line;
}

// The name becomes part of the test name, so it must consist of characters GoogleTest allows
// there.
struct FolderCase {
    const char* name;
    const char* file;    // below the test folder; empty: the open database's own file
    const char* refusal; // the folder word of the refusal, empty for none
};

class ChooseDataFolderTest : public SettingsTest, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(ChooseDataFolderTest, RefusedChoicesRestartNothing)
{
    const FolderCase& c = GetParam();
    const std::string file = *c.file ? folder() + c.file : dataFile();
    // The files of the Backup and Sandbox cases are created, so their refusal is due to the folder
    // name. The own file exists already, and the Missing case must stay without a file.
    if (*c.file && std::string(c.name) != "Missing") {
        fs::create_directories(fs::path(file).parent_path());
        testsupport::writeFileBytes(file, "x");
    }
    dataFilePicker() = [file] { return file; };
    EXPECT_FALSE(ChooseDataFolder());
    EXPECT_TRUE(launcher.requests.empty());
    // Without a folder word the case checks just that nothing was launched.
    if (*c.refusal) {
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors()[0],
                  "Ein \"" + std::string(c.refusal) + "\"-Unterordner wird nicht als Datenordner akzeptiert.");
    }
}

const FolderCase kFolders[] = {
    {"OwnFile", "", ""},
    {"Backup", "Backup/Data.cvd", "Backup"},
    {"Sandbox", "x/Sandbox/Data.cvd", "Sandbox"},
    {"Missing", "weg/Data.cvd", ""},
};
INSTANTIATE_TEST_SUITE_P(Choices, ChooseDataFolderTest, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusal goes by the exact folder name, so "backups" is accepted. The accepted choice then
// runs to its end: one launch whose last argument names the new folder with a trailing slash, and
// one termination.
TEST_F(SettingsTest, ALowerCaseBackupIsAnOrdinaryFolder)
{
    const std::string file = folder() + "backups/Data.cvd";
    fs::create_directories(folder() + "backups");
    testsupport::writeFileBytes(file, "\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n");
    dataFilePicker() = [file] { return file; };
    EXPECT_TRUE(ChooseDataFolder());
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0].arguments.back(), "DataPath=" + folder() + "backups/");
    EXPECT_EQ(terminations, 1);
}

TEST_F(SettingsTest, SandboxModeRefusesTheChoiceBeforeAsking)
{
    SandboxMode = true;
    bool asked = false;
    // Captures the flag by reference to show whether the picker was ever called; sandbox mode must
    // answer with its message before that.
    dataFilePicker() = [&asked] {
        asked = true;
        return std::string();
    };
    EXPECT_FALSE(ChooseDataFolder());
    EXPECT_FALSE(asked);
    EXPECT_EQ(boxes(TMsgDlgType::Information).size(), 1u);
}

TEST_F(SettingsTest, HolderWordsADataFolderWithoutSettingsFileRefusesAreNamedAndNotShown)
{
    // Without the settings file in the data folder the words cannot be stored. The stores are
    // reset so that the state before the file was removed is forgotten.
    fs::remove(folder() + std::string(kSettingsFileName));
    resetSettingsStores();
    EXPECT_FALSE(StoreHolderWords("Mieter", "Bereich"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Die Einstellung konnte nicht gespeichert werden:\r" + folder() +
                                                 std::string(kSettingsFileName)});
    // Refused words must not linger in memory, or the program would show words that are gone after
    // the next start.
    EXPECT_EQ(LoadSettingsValues().personsTerm, "") << "the words in use stay";
    EXPECT_EQ(getSettingValue(1, "PersonsDeptTerm"), "");
}

TEST_F(SettingsTest, SavingWithoutBakIsRefusedWithTheWriteAccessAndTheModeStays)
{
    const std::string before = testsupport::readFileBytes(dataFile());
    {
        // The lock lives in this inner block. Its release at the closing brace is what lets the
        // same call succeed at the end of the test.
        FileLock other;
        ASSERT_EQ(other.acquire(db.writeAccess()->lockFilePath()), LockOutcome::Acquired);
        EXPECT_FALSE(SetDirectSaveOption(true));
    }
    EXPECT_EQ(errors(), std::vector<std::string>{MiniDBText(15)});
    EXPECT_FALSE(db.useDirectSave()) << "the mode in force is the stored one";
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), before);
    EXPECT_TRUE(SetDirectSaveOption(true));
    EXPECT_EQ(settingsField("SaveMethod"), "1");
}

} // namespace
