// The database export: the option bits of the dialog's choices, and the copy each option set writes — anonymised
// or dropped persons, buildings reduced to the marked ones with their daughters, users removed and one added —
// while the open database stays as it was and no companion file of the copy is left behind.
#include "AdminFixture.h"

#include "admin/DBExportUnit.h"
#include "foundation/InstanceTemp.h"
#include "foundation/MandantUnit.h"
#include "store/DataFileUnit.h"
#include "store/ItemLockUnit.h"
#include "store/Passwords.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace admintest;
namespace fs = std::filesystem;

// Exports a small client with different option bits, opens the copy as a second database and
// compares it, the folders and the live file with what the options ask for. SetUp saves the
// records and keeps the file's bytes in liveBytes, which stand for the unchanged live database, so
// a test that saves further records must read them again. exported() joins the checks shared by
// its successful exports and returns the opened copy. Writes that run out of file size happen in a
// child process, whose exit status brings back the result.
class DBExportTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        // Two separate branches are built. Under B1 are its daughter B2, door D1 and key K1, which
        // P1 holds; under B3 are door D3, key K3 and cylinder C3. P1 reaches its building only by
        // way of key and door, while P2 is linked to B3 directly.
        B1 = named(2, "Haus 1");
        B2 = named(2, "Anbau");
        db.addDaughter(B1, B2);
        B3 = named(2, "Haus 3");
        D1 = named(3, "Tür 1");
        db.link(D1, B1, 3, 2);
        D3 = named(3, "Tür 3");
        db.link(D3, B3, 3, 2);
        K1 = named(4, "K1");
        db.link(K1, D1, 4, 3);
        K3 = named(4, "K3");
        db.link(K3, D3, 4, 3);
        C3 = named(6, "Z3");
        db.link(C3, D3, 6, 3);
        P1 = named(5, "Meier");
        // These three fields and the name are what the anonymising options can empty or replace
        // one by one.
        db.setField(P1, "Abt", "Einkauf");
        db.setField(P1, "Nr", "17");
        db.setField(P1, "r", "Bemerkung");
        db.link(P1, K1, 5, 4);
        P2 = named(5, "Schulz");
        db.link(P2, B3, 5, 2);
        // A deleted person still has a record with its name in the file, so the export has to
        // anonymise it like the others.
        P3 = named(5, "Alt");
        ASSERT_TRUE(db.deleteRecord(P3));
        db.setField(U, "pw", "geheim");
        ASSERT_TRUE(SetUserPassword(db, U, "Alt-Passwort-1"));
        // Set once more after SetUserPassword, so that the saved file surely holds a pw value
        // beside pw2. Only then does an empty pw in a copy prove that the export removed it.
        db.setField(U, "pw", "geheim");
        db.flushCacheAndSaveDB();
        fs::create_directory(folder() + "out");
        // Read after the save, so the bytes are those on disk and not a state that was still in
        // the cache.
        liveBytes = testsupport::readFileBytes(dataFile());
    }
    void TearDown() override
    {
        resetViewState();
        AdminFixture::TearDown();
    }

    // Writes the export and opens the copy as another workstation would.
    std::unique_ptr<TMiniDB> exported(std::uint16_t options, const std::string& user = {},
                                      const std::string& password = {})
    {
        std::string written;
        EXPECT_EQ(WriteDatabaseExport(folder() + "out/Data.cvd", options, user, password, written),
                  TDBExportResult::Written);
        // Options other than 0 put an X after the given name: 31 turns Data.cvd into Data.cvdX,
        // while a plain copy keeps Data.cvd.
        EXPECT_EQ(written, folder() + (options == 0 ? "out/Data.cvd" : "out/Data.cvdX"));
        // Both folders are checked before the copy is opened, so files that opening it might bring
        // cannot be taken for leftovers.
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "no companion of the copy is left";
        EXPECT_EQ(privateLeftovers(), std::vector<std::string>{}) << "nor of the full copy it was filtered from";
        EXPECT_EQ(testsupport::readFileBytes(dataFile()), liveBytes) << "the open database is unchanged";
        EXPECT_EQ(boxes(TMsgDlgType::Information),
                  std::vector<std::string>{"Die Datenbank wurde exportiert in die Datei " + written});
        auto copy = std::make_unique<TMiniDB>();
        EXPECT_TRUE(copy->openFile(written, "Clavora"));
        return copy;
    }
    std::vector<std::string> leftovers() const
    {
        // The exports themselves are told by their two extensions. Whatever else lies in the
        // folder counts as left behind.
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder() + "out"))
            if (entry.path().extension() != ".cvd" && entry.path().extension() != ".cvdX")
                files.push_back(entry.path().filename().string());
        return files;
    }
    // What lies in the program's private temporary folder besides its marker.
    static std::vector<std::string> privateFiles()
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(getInstanceTempFolder(true)))
            if (entry.path().filename() != kFolderIdMarkerName)
                files.push_back(entry.path().filename().string());
        return files;
    }
    // What came into that folder since the test began (earlier tests of this process may have left files there).
    std::vector<std::string> privateLeftovers() const
    {
        std::vector<std::string> files = privateFiles();
        std::erase_if(files, [this](const std::string& name) {
            return std::find(m_privateBefore.begin(), m_privateBefore.end(), name) != m_privateBefore.end();
        });
        return files;
    }
    // Initialised while the fixture object is built, before SetUp runs, so it shows the folder as
    // the test found it. privateFiles is static and needs no other member, which makes this early
    // call possible.
    const std::vector<std::string> m_privateBefore = privateFiles();
    // The export in a child process whose files cannot grow beyond limit bytes (the write then fails as on a full
    // stick). Answers the child's result; oneError tells whether "Fehler beim Export" was its only message.
    TDBExportResult exportWithFileSizeLimit(rlim_t limit, std::uint16_t options, bool& oneError)
    {
        (void)getInstanceTempFolder(true); // made here, so that the child's staging lies in this run's folder
        // The child starts with a copy of the open database and of the recorded dialogs, so it can
        // export without any set-up of its own.
        const pid_t child = ::fork();
        if (child == 0) {
            (void)::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
            // process. The limit is set in the child only, as an ordinary process cannot raise a
            // lowered hard limit again.
            const rlimit fileSize{limit, limit};
            (void)::setrlimit(RLIMIT_FSIZE, &fileSize);
            std::string written;
            const TDBExportResult result =
                WriteDatabaseExport(folder() + "out/Data.cvd", options, "Prüfer", "Neu-Passwort-2", written);
            // The child's recorded dialogs are invisible to the parent, so the verdict travels in
            // the exit status beside the result. A result of 2 with the flag set leaves as 5, and
            // the parent reads 5 & 1 = 1 and 5 / 2 = 2. _exit skips the exit handlers and static
            // destructors, which belong to the parent's run.
            const bool only = dialogs.requests().size() == 1 && errors() == std::vector<std::string>{CoreText(74)};
            ::_exit(static_cast<int>(result) * 2 + (only ? 1 : 0));
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal has no valid exit status, so this check fails the test before
        // the decoded values are looked at.
        EXPECT_TRUE(WIFEXITED(status));
        oneError = (WEXITSTATUS(status) & 1) != 0;
        return static_cast<TDBExportResult>(WEXITSTATUS(status) / 2);
    }

    std::int32_t B1 = 0, B2 = 0, B3 = 0, D1 = 0, D3 = 0, K1 = 0, K3 = 0, C3 = 0, P1 = 0, P2 = 0, P3 = 0;
    std::string liveBytes;
};

// One row of the table: the dialog's choices, whether the user may edit users, whether the choices
// are accepted, and the bits they then give. The bits count only for an accepted row.
struct OptionsCase {
    const char* name;
    TDBExportChoices choices;
    bool usersRight;
    bool accepted;
    std::uint16_t options;
};

// Adds the table's parameter to the export fixture, so each row runs with a database of its own.
class DBExportOptionsTest : public DBExportTest, public ::testing::WithParamInterface<OptionsCase>
{
};

TEST_P(DBExportOptionsTest, TheChoicesGiveTheOptionBits)
{
    const OptionsCase& c = GetParam();
    if (!c.usersRight)
        gUserAuth->Levels[UserCanEditUsers] = UaNo;
    // No row expects this value, so an accepted call that left options untouched would be noticed.
    std::uint16_t options = 0xFFFF;
    EXPECT_EQ(ExportOptionsOf(c.choices, options), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(options, c.options);
    }
}

// Starts from the default choices and applies one change, so each row of the table names only what
// differs from the defaults.
TDBExportChoices with(std::function<void(TDBExportChoices&)> change)
{
    TDBExportChoices c;
    change(c);
    return c;
}

const OptionsCase kOptions[] = {
    {"Defaults", {}, true, true, 31},
    {"PlainCopy", with([](auto& c) {
         // Persons are kept and nothing is anonymised, so no bit is set. This is the plain copy
         // that keeps its .cvd name.
         c.persons = TDBExportChoices::WithPersons;
         c.anonymise = false;
     }),
     true, true, 0},
    {"AnonymiseWithNothing", with([](auto& c) {
         // anonymise stays on by default while none of its four parts is chosen. That
         // contradiction is refused.
         c.persons = TDBExportChoices::WithPersons;
         c.names = c.department = c.number = c.remarks = false;
     }),
     true, false, 0},
    {"NamesOnlyOfHousePersons", with([](auto& c) {
         // Of the anonymising bits only the one for names, 1, is left. The two limits to buildings
         // add 128 and 256.
         c.persons = TDBExportChoices::OnlyHousePersons;
         c.department = c.number = c.remarks = false;
         c.onlyMarkedHouses = true;
     }),
     true, true, 1 | 128 | 256},
    {"BothUserOptions", with([](auto& c) { c.dropUsers = c.newUser = true; }), true, true, 31 | 32 | 64},
    {"NoUsersRightDropsUsers", with([](auto& c) {
         // The same choices as PlainCopy, but without the right to edit users the result is 32
         // instead of 0: the users are dropped without being asked for.
         c.persons = TDBExportChoices::WithPersons;
         c.anonymise = false;
     }),
     false, true, 32},
};
// Names each test after its row. Such names must be unique and made of letters, digits and
// underscores, which the names in the table have to keep to.
INSTANTIATE_TEST_SUITE_P(Choices, DBExportOptionsTest, ::testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

// The save dialog proposed "Data.cvd" in the data folder, the live file, and then refused it.
TEST_F(DBExportTest, TheProposedFileIsANewOneBesideTheDatabaseThatTheExportTakes)
{
    const std::string first = ProposedExportFile();
    EXPECT_NE(fs::path(first).stem().string(), db.baseName());
    EXPECT_FALSE(fs::exists(first));
    // Both sides are normalised first, so a trailing separator or a link in the path cannot make
    // the same folder look different.
    EXPECT_EQ(fs::weakly_canonical(fs::path(first).parent_path()), fs::weakly_canonical(fs::path(db.folder())));
    std::string written;
    ASSERT_EQ(WriteDatabaseExport(first, 31, {}, {}, written), TDBExportResult::Written);
    // With options 31 the export was written under the first name plus X, so the first name itself
    // is still free. A new proposal shows that the form with the X is looked up as well.
    const std::string second = ProposedExportFile();
    EXPECT_NE(second, first) << "the written export's name is not proposed again";
    EXPECT_FALSE(fs::exists(second) || fs::exists(second + "X"));
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), liveBytes);
}

// An export deleted leaves its history, time travel and pictures behind: its name is not proposed again while any
// of them is there, so that the next export starts with places of its own.
TEST_F(DBExportTest, TheProposedFileHasNoPlacesOfAnEarlierFile)
{
    const std::string first = ProposedExportFile();
    const TClientPlace place = ClientPlaceOf(first);
    ASSERT_FALSE(place.folder.empty());
    // One row for each kind of thing an earlier file can leave. The flag tells whether to create
    // it as a folder or as a file.
    const struct {
        const char* part;
        std::string path;
        bool folder;
    } cases[] = {
        {"a year log", place.folder + HistoryLogPrefixOf(place) + "2025.cvl", false},
        {"the time travel", clientFolderPath(place.folder, place.shortName, "TimeTravel"), true},
        {"the pictures", clientFolderPath(place.folder, place.shortName, "Images"), true},
        {"the print templates", clientFolderPath(place.folder, place.shortName, "PrintTemplates"), true},
        {"the import journals", clientFolderPath(place.folder, place.shortName, "ImportJournal"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        if (c.folder)
            fs::create_directories(c.path);
        else
            testsupport::writeFileBytes(c.path, "\x01\r\n");
        const std::string proposed = ProposedExportFile();
        EXPECT_NE(proposed, first);
        EXPECT_FALSE(ClientPlaceExists(ClientPlaceOf(proposed))) << proposed;
        // Taking the item away must bring back the first name. This shows that the item alone
        // blocked it, and it clears the ground for the next row.
        fs::remove_all(fs::path(c.path));
        EXPECT_EQ(ProposedExportFile(), first);
    }
}

TEST_F(DBExportTest, TheDefaultsAnonymiseAndDropEveryPersonInIdOrder)
{
    auto copy = exported(31);
    // The numbers follow the ids, and the deleted P3 takes part, so it becomes Person3 and is not
    // skipped.
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {P1, "Person1"}, {P2, "Person2"}, {P3, "Person3"}};
    for (const auto& [person, name] : expected) {
        // The fields of a dropped person can still be read in the copy. Dropping alone would
        // therefore leave the name in the file, and it has to be replaced too.
        EXPECT_EQ(copy->getField(person, "n"), name);
        EXPECT_FALSE(copy->isActive(person));
    }
    for (const char* field : {"Abt", "Nr", "r"})
        EXPECT_EQ(copy->getField(P1, field), "") << field;
    EXPECT_TRUE(copy->isActive(K1));
    EXPECT_TRUE(copy->isActive(U)) << "users stay without the users option";
    EXPECT_EQ(copy->getField(U, "pw"), "") << "the reversible password form never leaves";
    EXPECT_FALSE(copy->getField(U, "pw2").empty());
}

TEST_F(DBExportTest, DroppingManyLinkedPersonsLocksTheCopyOnce)
{
    // Each dropped person's links would lock and release its records in the copy's record-lock file.
    std::vector<std::int32_t> persons;
    // All 30 persons hold the same key K3, so dropping each of them also changes K3's links.
    for (int n = 1; n <= 30; ++n) {
        persons.push_back(named(5, "Person " + std::to_string(n)));
        db.link(persons.back(), K3, 5, 4);
    }
    db.flushCacheAndSaveDB();
    // The new persons were saved to the live file. Without fresh bytes exported() would report the
    // live database as changed.
    liveBytes = testsupport::readFileBytes(dataFile());
    const std::int64_t before = RecordLockFileReads();
    auto copy = exported(kExportAnonymous | kExportDropPersons);
    // One read of the lock file for each person would give at least 30, so a bound of 10 holds
    // only when the work shares its locking.
    EXPECT_LT(RecordLockFileReads() - before, 10);
    for (std::int32_t person : persons)
        EXPECT_FALSE(copy->isActive(person));
    EXPECT_EQ(copy->getField(K3, "l5"), "") << "the key lost its holders with them";
}

TEST_F(DBExportTest, APlainCopyKeepsPersonsAsTheyAre)
{
    auto copy = exported(0);
    EXPECT_EQ(copy->getField(P1, "n"), "Meier");
    EXPECT_EQ(copy->getField(P1, "Abt"), "Einkauf");
    EXPECT_TRUE(copy->isActive(P2));
    // Even a copy with no option at all is not byte for byte the live file, since pw is emptied
    // here as well.
    EXPECT_EQ(copy->getField(U, "pw"), "");
}

TEST_F(DBExportTest, OnlyPersonsOfTheMarkedBuildingsAreKept)
{
    // The mark is set without saving the database afterwards, and exported() still finds the live
    // file as it was.
    SetExportMark(B1, true);
    auto copy = exported(kExportNames | kExportBuildingPersons);
    EXPECT_TRUE(copy->isActive(P1)) << "holds a key to a door of the marked building";
    EXPECT_EQ(copy->getField(P1, "n"), "Person1");
    EXPECT_EQ(copy->getField(P1, "Abt"), "Einkauf") << "only the chosen sub-options";
    // P2 is dropped and renamed as well. It takes number 2, so the numbering runs over all persons
    // and not only over those that are kept.
    EXPECT_FALSE(copy->isActive(P2)) << "linked only to another building";
    EXPECT_EQ(copy->getField(P2, "n"), "Person2");
    EXPECT_EQ(copy->getField(P2, "Nr"), "");
}

TEST_F(DBExportTest, OnlyMarkedBuildingsPurgesEverythingOutsideThemButKeepsDaughters)
{
    SetExportMark(B1, true);
    auto copy = exported(kExportMarkedBuildings | kExportAnonymous);
    for (const std::int32_t kept : {B1, B2, D1, K1})
        EXPECT_TRUE(copy->isActive(kept)) << kept;
    // Purging goes further than dropping a person: the record is inactive and its name is empty,
    // not replaced by a numbered one.
    for (const std::int32_t purged : {B3, D3, K3, C3}) {
        EXPECT_FALSE(copy->isActive(purged)) << purged;
        EXPECT_EQ(copy->getField(purged, "n"), "") << purged;
    }
    EXPECT_TRUE(db.isActive(K3)) << "the open database keeps them";
}

TEST_F(DBExportTest, BothUserOptionsLeaveExactlyTheNewUserWithItsPassword)
{
    // The user name is given with blanks around it, and the copy must hold it trimmed as Prüfer.
    auto copy = exported(31 | kExportDropUsers | kExportNewUser, " Prüfer ", "Neu-Passwort-2");
    // The old user's record stays with its name, but inactive and without pw2, so no password of
    // the live database goes along with it.
    EXPECT_FALSE(copy->isActive(U));
    EXPECT_EQ(copy->getField(U, "n"), "User");
    EXPECT_EQ(copy->getField(U, "pw2"), "");
    TItemList users;
    (void)copy->listActiveIdsOfClass(1, users);
    // Asserted, since get(0) below needs an entry. A count of 1 also proves that the new user was
    // added after the others were dropped, or at least not dropped with them.
    ASSERT_EQ(users.count(), 1);
    const auto user = static_cast<std::int32_t>(users.get(0));
    EXPECT_EQ(copy->getField(user, "n"), "Prüfer");
    EXPECT_EQ(copy->getField(user, "pw"), "");
    EXPECT_TRUE(CheckUserPassword(*copy, user, "Neu-Passwort-2", false));
}

TEST_F(DBExportTest, ANewUserPasswordBelowThePolicyOrEmptyIsRefused)
{
    // "kurz" has 4 characters where 12 are asked for. The other two cases ask for no length and
    // are refused for being empty, with blanks alone counting as empty.
    struct Case {
        std::int32_t minLength;
        const char* password;
    };
    // An empty password meets a policy that asks for nothing, but no login accepts it.
    for (const Case c : {Case{12, "kurz"}, Case{0, ""}, Case{0, "  "}}) {
        TPasswordPolicy policy;
        policy.length = c.minLength;
        ASSERT_TRUE(SavePasswordPolicy(&db, policy));
        liveBytes = testsupport::readFileBytes(dataFile());
        // The messages add up over the loop, so each case compares with the number before it and
        // expects exactly one more.
        const std::size_t before = errors().size();
        std::string written;
        EXPECT_EQ(WriteDatabaseExport(folder() + "out/Data.cvd", kExportDropUsers | kExportNewUser, "Prüfer",
                                      c.password, written),
                  TDBExportResult::Refused)
            << c.password;
        EXPECT_EQ(errors().size(), before + 1) << c.password;
        EXPECT_FALSE(fs::exists(written)) << c.password;
    }
}

// Writing the copy, reading it back, filtering it person by person and writing it again take seconds at a large
// client: they run under "Export läuft ..." with a bar that follows them to its end, the window left as it is.
TEST_F(DBExportTest, TheExportMovesTheBarOfItsWaitPanelThroughItsSteps)
{
    // The fixture's recorded user interface: wait panels with their progress, and the message pumps.
    ui.panelTexts.clear();
    // Cleared after the set-up, so that the counts below come from the export alone.
    ui.panelsHidden = 0;
    ui.pumpsHoldingInput.clear();
    std::string written;
    ASSERT_EQ(WriteDatabaseExport(folder() + "out/Data.cvd", 31, {}, {}, written), TDBExportResult::Written);
    EXPECT_EQ(ui.panelTexts, std::vector<std::string>{"Export läuft ..."});
    EXPECT_EQ(ui.panelsHidden, 1);
    EXPECT_EQ(ui.progressMax, 100);
    const std::vector<int>& moved = ui.progressPositions;
    // Asserted, because front() and back() below need a filled list.
    ASSERT_GE(moved.size(), 7u) << "start, copy written, read back, the persons one by one, filtered, written";
    EXPECT_TRUE(std::is_sorted(moved.begin(), moved.end()));
    // No two neighbours are equal. Together with the sorted check this means that the bar strictly
    // rises and never paints the same position twice.
    EXPECT_EQ(std::adjacent_find(moved.begin(), moved.end()), moved.end());
    EXPECT_EQ(moved.front(), 0);
    EXPECT_EQ(moved.back(), 100);
    EXPECT_GE(std::count(ui.pumpsHoldingInput.begin(), ui.pumpsHoldingInput.end(), true),
              static_cast<std::ptrdiff_t>(moved.size()))
        << "the panel paints at each step while the user's input waits";
}

TEST_F(DBExportTest, AnExistingTargetIsNamedAndKept)
{
    // Only the name with the X is taken, while the name passed in is free. The refusal shows that
    // the check is made on the file that would really be written.
    testsupport::writeFileBytes(folder() + "out/Data.cvdX", "alt");
    std::string written;
    EXPECT_EQ(WriteDatabaseExport(folder() + "out/Data.cvd", 31, {}, {}, written), TDBExportResult::Refused);
    EXPECT_EQ(errors(), std::vector<std::string>{lngNumberedTextRec1(111, "Data.cvdX").Text +
                                                 "\rBitte wählen Sie einen anderen Namen."});
    // written names the target even when the export is refused, and the file there keeps its old
    // content.
    EXPECT_EQ(testsupport::readFileBytes(written), "alt");
}

TEST_F(DBExportTest, TheLiveDatabaseNameInTheLiveFolderIsRefused)
{
    const std::string live = dataFile();
    std::string written;
    // Options 0 add no X, so the target is the live file itself.
    EXPECT_EQ(WriteDatabaseExport(live, 0, {}, {}, written), TDBExportResult::Refused) << "the file exists: text 111";
    // No file of this name exists, as the extension differs and gets an X on top. What forbids it
    // is the base name it shares with the live database in the same folder.
    EXPECT_EQ(WriteDatabaseExport(fs::path(live).replace_extension(".x").string(), 31, {}, {}, written),
              TDBExportResult::Refused)
        << "the copy's lock files would be the live ones";
    // The first refusal left its own message in the list, so only the last one belongs to this
    // call.
    EXPECT_EQ(errors().back(), "Bitte wählen Sie einen anderen Namen.");
    EXPECT_FALSE(fs::exists(written));
    EXPECT_EQ(testsupport::readFileBytes(live), liveBytes);
}

TEST_F(DBExportTest, AFolderThatCannotBeWrittenFailsAndLeavesNothing)
{
    std::string written;
    // The parent folders do not exist, and the export does not create them for the target.
    EXPECT_EQ(WriteDatabaseExport(folder() + "nicht/da/Data.cvd", 31, {}, {}, written), TDBExportResult::Failed);
    EXPECT_EQ(errors(), std::vector<std::string>{CoreText(74)});
    EXPECT_FALSE(fs::exists(written));
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), liveBytes);
}

// A save that fails at the target, or already for the full copy, is reported and leaves neither a file with the
// persons' names and the users' passwords nor the full copy in the private temporary folder.
TEST_F(DBExportTest, AWriteBeyondTheFileSizeLimitFailsAndLeavesNothing)
{
    const std::uint16_t options = kExportNames | kExportNewUser; // the filtered copy is the larger one
    // The full copy is about as large as the live file, so the live size serves as the measure for
    // both limits.
    const auto full = static_cast<rlim_t>(liveBytes.size());
    // 100 bytes below the live size stop the full copy already. 40 bytes above let it through and
    // stop the filtered one, which works only while the new user and the longer names make that
    // copy more than 40 bytes larger.
    for (const auto& [limit, what] : {std::pair{full - 100, "the full copy does not fit"},
                                      std::pair{full + 40, "only the filtered copy does not fit"}}) {
        bool oneError = false;
        EXPECT_EQ(exportWithFileSizeLimit(limit, options, oneError), TDBExportResult::Failed) << what;
        EXPECT_TRUE(oneError) << what;
        EXPECT_FALSE(fs::exists(folder() + "out/Data.cvdX")) << what;
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << what;
        // The private folder was made before the fork, so parent and child share it, and whatever
        // the child left there is seen here.
        EXPECT_EQ(privateLeftovers(), std::vector<std::string>{}) << what;
    }
    EXPECT_EQ(testsupport::readFileBytes(dataFile()), liveBytes);
}

} // namespace
