// Opening a client's data file with its history log, the documents folder, receipt file names and receipt numbers.
#include "CoreModelTestSupport.h"
#include "support/TestPaths.h"

#include "foundation/MandantUnit.h"
#include "foundation/PgmSet.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace
{

// Runs the data file functions against a temporary folder and checks what they answer, which files
// appear and what stays in the settings record. The functions take the data path, the client
// entry, the documents setting and the open database from globals, so the fixture sets these
// before a test and puts them back after it. Tests on numbers share one counter field in the
// database, and those on documents build on the folder names made from data path, setting and
// year.
class DataFileTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // Kept because tests replace or clear the global path; TearDown puts it back.
        savedDataPath = gPgmSet.dataPath;
        gPgmSet.dataPath = folder();
        gCurrentClientEntry = nullptr;
        DocPathSetting.clear();
        HistoryUnitStartup();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the history unit ends while the data path still names the
        // test's folder.
        HistoryUnitShutdown();
        gCurrentClientEntry = nullptr;
        DocPathSetting.clear();
        gPgmSet.dataPath = savedDataPath;
        CoreModelTest::TearDown();
    }
    // Ends in a slash because tests append file names directly.
    std::string folder() const { return dir.path().string() + "/"; }

    std::string savedDataPath;
};

// A second client folder opened into its own database, as a login would.
class ClientOpenTest : public DataFileTest
{
protected:
    void SetUp() override
    {
        // The base part must run first: it saves the original data path, which would otherwise be
        // lost to the client's path set next.
        DataFileTest::SetUp();
        gPgmSet.dataPath = client.path().string() + "/";
        MainDB = &clientDb;
    }
    void TearDown() override
    {
        // Closed while its folder still exists. MainDB then goes back to the fixture's database,
        // so that it does not point at a member about to be destroyed.
        clientDb.closeDB();
        MainDB = &db;
        DataFileTest::TearDown();
    }
    // Declared before clientDb and therefore destroyed after it, so the folder outlives the
    // database object.
    testsupport::TempDir client;
    TMiniDB clientDb;
};

TEST_F(ClientOpenTest, ShortNameNamesTheDataFileAndTheYearlyHistoryLog)
{
    struct Case {
        std::string shortName;
        std::string dataFile;
        std::string historyFile;
    };
    // With "Nord" the name follows a hyphen, and a space precedes the year in the log's name; with
    // an empty short name both separators vanish too.
    for (const Case& c : {Case{"Nord", "Data-Nord.cvd", "Log-Nord 2024.cvl"}, Case{"", "Data.cvd", "Log2024.cvl"}}) {
        SCOPED_TRACE(c.dataFile);
        // An open database makes OpenDataFile return true at once, so without this the second case
        // would still see the first case's file.
        clientDb.closeDB();
        TMandantInfoRec entry;
        entry.shortName = c.shortName;
        gCurrentClientEntry = &entry;
        ASSERT_TRUE(OpenDataFile());
        EXPECT_EQ(clientDb.fileName(), gPgmSet.dataPath + c.dataFile);
        EXPECT_TRUE(OpenDataFile()) << "an open database answers at once";

        HistoryLogLogin(1, 0, "NoName");
        EXPECT_TRUE(fs::exists(gPgmSet.dataPath + c.historyFile));
        // The entry is local to this round, so the global pointer must not outlast it.
        gCurrentClientEntry = nullptr;
    }
}

// The short name of a client kept in a file of another name: the file's name where it is a short name, else one made
// of it that is one, the same at every workstation and apart from the names that read alike.
TEST(FileShortName, IsAShortNameTheSameForTheSameNameAndApartForAnother)
{
    // The fourth name is what the third becomes when its forbidden characters are replaced; as it
    // is valid itself it stays unchanged, and the hash must keep the two apart. The last one holds
    // just letters, hyphens and a dot, but is 36 characters long.
    const struct {
        const char* file;
        bool asIs;
    } cases[] = {
        {"Data-Export.cvdX", true},
        {"Schl\xC3\xBCssel.cvd", true},
        {"Kopie vom 3.5. (alt).cvd", false},
        {"Kopie-vom-3.5.--alt-.cvd", true},
        {"\xE2\x82\xAC-Schl\xC3\xBCssel.cvd", false},
        {"Ein-sehr-langer-Name-einer-Datei.cvd", false},
    };
    // Filled across all cases, so two files that end up with the same short name fail the insert.
    std::set<std::string> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string shortName = FileShortName(c.file);
        EXPECT_TRUE(isValidShortName(shortName)) << shortName;
        EXPECT_EQ(shortName == c.file, c.asIs) << shortName;
        EXPECT_EQ(FileShortName(c.file), shortName);
        EXPECT_TRUE(made.insert(shortName).second) << shortName;
        if (!c.asIs) {
            // Nine is the last hyphen plus eight characters of hash.
            EXPECT_EQ(shortName.size() - shortName.rfind('-'), 9u) << "a hash of the whole name: " << shortName;
        }
    }
    // Each space or bracket turns into one hyphen, so ". (" gives ".--" and the readable part
    // keeps its positions.
    EXPECT_EQ(FileShortName("Kopie vom 3.5. (alt).cvd").substr(0, 22), "Kopie-vom-3.5.--alt-.c");
}

TEST_F(DataFileTest, OpenDataFileWithoutDatabaseObjectFails)
{
    MainDB = nullptr;
    EXPECT_FALSE(OpenDataFile());
}

// Longer numbers are not cut. Zero, which NextFormSeqNo returns for a refusal, and negative
// numbers give an empty text.
TEST_F(DataFileTest, FormSeqNoTextPadsToFourDigits)
{
    const std::vector<std::pair<std::int64_t, std::string>> cases{{7, "0007"}, {42, "0042"}, {12345, "12345"},
                                                                  {1, "0001"}, {0, ""},      {-3, ""}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(FormSeqNoText(n), text) << n;
}

// The first commit creates the settings record and stores 1, the second stores 2; a preview then
// answers 2 + 1 = 3 however often it is asked.
TEST_F(DataFileTest, NextFormSeqNoPreviewsWithoutStoringAndCommitsUnderTheLock)
{
    EXPECT_EQ(NextFormSeqNo(false), 0) << "no settings record and none created for a preview";
    EXPECT_EQ(NextFormSeqNo(true), 1);
    EXPECT_EQ(NextFormSeqNo(true), 2);
    EXPECT_EQ(NextFormSeqNo(false), 3);
    EXPECT_EQ(NextFormSeqNo(false), 3) << "a preview stores nothing";
    EXPECT_FALSE(db.hasWriteAccess());

    const std::int32_t settings = db.findSettingsRecord();
    // A stored value that is no number, is empty or is negative counts as zero, so the next number
    // taken is 1.
    for (const char* stored : {"abc", "", "-5"}) {
        db.setField(settings, "FormSeqNo", stored);
        db.flushCacheAndSaveDB();
        EXPECT_EQ(NextFormSeqNo(true), 1) << "after \"" << stored << "\"";
    }
}

TEST_F(DataFileTest, NextFormSeqNoRefusedWhenTheSettingsRecordIsLockedElsewhere)
{
    // Taking a number first creates the settings record that the other workstation is going to
    // lock.
    ASSERT_EQ(NextFormSeqNo(true), 1);
    const std::int32_t settings = db.findSettingsRecord();
    {
        // Another workstation edits the settings record.
        TMiniDB other;
        // The names are global, so they are switched while the other database opens and locks, and
        // switched back before this workstation tries again.
        setWorkstationNames("bert", "pc2");
        ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
        std::int32_t ticket = 0;
        ASSERT_TRUE(other.beginWriteAccess(nullptr, ticket));
        ASSERT_TRUE(other.lockItem(settings, false, ticket, false));
        // Write access is returned but the record lock stays, so the refusal below comes from the
        // lock and not from a busy database.
        other.endWriteAccess(ticket);
        setWorkstationNames("anna", "pc1");

        EXPECT_EQ(NextFormSeqNo(true), 0);
        EXPECT_FALSE(db.hasWriteAccess()) << "the refusal returns the write access";
        other.unlockItem(settings);
        other.closeDB();
    }
    EXPECT_EQ(NextFormSeqNo(true), 2) << "the refused number was not used up";
}

// A child process that takes receipt numbers as one workstation, so the stations compete through
// the shared data file and not through memory.
class ReceiptNumbers : public testsupport::LineChild
{
public:
    ReceiptNumbers(const std::string& folder, const std::string& user)
        : LineChild(std::string(TEST_PROGS_DIR) + "/store_receiptnumbers", {folder, user, "host-" + user}, "quit")
    {
    }
};

TEST_F(DataFileTest, WorkstationsTakingReceiptNumbersTogetherGetEachNumberOnce)
{
    db.closeDB();
    const int perStation = 15;
    std::vector<std::unique_ptr<ReceiptNumbers>> stations;
    for (const char* user : {"anna", "bert", "cleo"}) {
        stations.push_back(std::make_unique<ReceiptNumbers>(dir.path().string(), user));
        ASSERT_TRUE(stations.back()->ready());
    }
    // Every station is started before any result is requested; asking for the result in the same
    // loop would let them work one after another.
    for (auto& s : stations)
        ASSERT_EQ(s->send("take " + std::to_string(perStation)), "taking");
    std::vector<int> taken;
    for (auto& s : stations) {
        std::istringstream in(s->send("result"));
        // A zero is a refused attempt and no number, so it is left out.
        for (int n; in >> n;)
            if (n != 0)
                taken.push_back(n);
    }
    // Ends the children before the data file is opened again here.
    stations.clear();

    // Sorting puts equal numbers side by side. With no duplicates, a first number of 1 and a last
    // equal to the count, the numbers run without a gap: 20 taken means 1 to 20.
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "a number was handed out twice";
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.front(), 1);
    EXPECT_EQ(taken.back(), static_cast<int>(taken.size())) << "no number skipped";
    // Refusals may lower the total of 45, but at least one station's share must get through.
    EXPECT_GE(taken.size(), static_cast<std::size_t>(perStation));

    ASSERT_TRUE(db.openDB(dir.path().string(), "Data", "Clavora"));
    // The stored counter is the last number handed out.
    EXPECT_EQ(db.getField(db.findSettingsRecord(), "FormSeqNo"), std::to_string(taken.size()));
}

// The setting wins and gets a closing slash if it lacks one. With neither setting nor data path
// the answer is empty, and a subfolder is then empty even when creation is asked for.
TEST_F(DataFileTest, DocumentsFolderFromSettingElseBesideTheData)
{
    EXPECT_EQ(DocumentsFolder(), folder() + "Documents/");
    DocPathSetting = "/srv/docs";
    EXPECT_EQ(DocumentsFolder(), "/srv/docs/");
    DocPathSetting.clear();
    gPgmSet.dataPath.clear();
    EXPECT_EQ(DocumentsFolder(), "");
    EXPECT_EQ(DocumentsSubfolder("2024", true), "");
}

TEST_F(DataFileTest, DocumentsSubfolderCreatesEveryMissingLevel)
{
    EXPECT_EQ(DocumentsSubfolder("", true), "");
    // Documents does not exist yet either, so two levels are made here.
    const std::string made = DocumentsSubfolder("2024 attached files", true);
    EXPECT_EQ(made, folder() + "Documents/2024 attached files/");
    EXPECT_TRUE(fs::is_directory(made));
    // The first argument selects the folder for attached files, the second asks for creation; the
    // path is returned even if the folder is absent.
    EXPECT_EQ(YearDocumentsFolder(true, false), made);
    EXPECT_EQ(YearDocumentsFolder(false, false), folder() + "Documents/2024/");
    EXPECT_FALSE(fs::exists(folder() + "Documents/2024/")) << "not asked to create";

    // A plain file stands where a folder is needed, so nothing can be created beneath it.
    testsupport::writeFileBytes(folder() + "blocker", "x");
    DocPathSetting = folder() + "blocker/";
    EXPECT_EQ(DocumentsSubfolder("2024", true), "") << "a folder that cannot be made";
}

TEST_F(DataFileTest, ReceiptFileNameFollowsTimeNamesAndGuid)
{
    const TGUID fixed = strToGuid("{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    // The time is a fraction of a day: 14:07 is minute 847 of 1440.
    const TDateTime at = *encodeDate(2024, 3, 5) + (14 * 60 + 7) / 1440.0;
    struct Case {
        std::string first, second;
        bool word;
        std::string tail;
    };
    const std::string guidText = " {0123ABCD-4567-89EF-0123-456789ABCDEF}";
    // The first name gets a "#", the second does not, and an empty one leaves no gap. Characters
    // such as the slash, which would otherwise split the path, each become an underscore, and 60
    // letters are cut to 50.
    const std::vector<Case> cases{
        {"", "", false, "2024-03-05 14.07" + guidText + ".pdf"},
        {"A/B", "", false, "2024-03-05 14.07 #A_B" + guidText + ".pdf"},
        {"", "Meier", true, "2024-03-05 14.07 Meier" + guidText + ".docx"},
        {"Ke:y", "M*e?i\"er<>|\\", false, "2024-03-05 14.07 #Ke_y M_e_i_er____" + guidText + ".pdf"},
        {std::string(60, 'x'), "", false, "2024-03-05 14.07 #" + std::string(50, 'x') + guidText + ".pdf"},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case, since the function can write to both arguments.
        TDateTime time = at;
        TGUID guid = fixed;
        EXPECT_EQ(ReceiptFileName(c.first, c.second, time, guid, c.word), folder() + "Documents/2024/" + c.tail);
    }
    EXPECT_TRUE(fs::is_directory(folder() + "Documents/2024"));
}

TEST_F(DataFileTest, ReceiptFileNameHandsBackTheTimeAndGuidItMade)
{
    TDateTime time = 0;
    TGUID guid;
    const std::string name = ReceiptFileName("", "", time, guid, false);
    // Exact equality works because the clock stands still in these tests, at 2024-03-05 14:07.
    EXPECT_EQ(time, nowLocal());
    ASSERT_FALSE(guid.isNull());
    EXPECT_EQ(name, folder() + "Documents/2024/2024-03-05 14.07 " + guidToStr(guid) + ".pdf");
}

TEST_F(DataFileTest, FindDocumentFileSearchesBothSubfoldersAndReportsAMiss)
{
    const std::string guid = "{0123ABCD-4567-89EF-0123-456789ABCDEF}";
    fs::create_directories(folder() + "Documents/2024");
    fs::create_directories(folder() + "Documents/2023");
    // The match lies in the second subfolder, while the first holds a file without the guid, so
    // the search has to go on.
    testsupport::writeFileBytes(folder() + "Documents/2023/2023-01-01 10.00 #X " + guid + ".pdf", "%PDF");
    testsupport::writeFileBytes(folder() + "Documents/2024/unrelated.pdf", "%PDF");

    EXPECT_EQ(FindDocumentFile(guid, "2024", "2023", false),
              folder() + "Documents/2023/2023-01-01 10.00 #X " + guid + ".pdf");
    testsupport::writeFileBytes(folder() + "Documents/2024/." + guid + ".docx", "hidden");
    EXPECT_EQ(FindDocumentFile(guid, "2024", "2023", false), folder() + "Documents/2024/." + guid + ".docx")
        << "hidden files count, the first subfolder wins";

    // Counted beforehand, so that the comparison covers just the two misses, of which the second
    // asks for a message.
    const auto before = ui.errorBoxes().size();
    EXPECT_EQ(FindDocumentFile("{nothing}", "2022", "2024", false), "");
    EXPECT_EQ(FindDocumentFile("{nothing}", "2022", "2024", true), "");
    EXPECT_EQ(ui.errorBoxes().size(), before) << "shown as copyable text, not as an error";
}

TEST_F(DataFileTest, SettingsValuesAndTheIssuingName)
{
    EXPECT_EQ(MandantName(), "");
    EXPECT_EQ(db.findSettingsRecord(), 0) << "reading creates no settings record";
    // Without a stored value the built-in list of six fields applies.
    EXPECT_EQ(PrtFieldsLendCtrl(), "1000001;1000002;1000003;1000004;1000005;1000006");

    const std::int32_t settings = db.getSettingsRecord(true);
    db.setField(settings, "MandantName", "Stadtwerke Nord");
    db.setField(settings, "PrtFieldsLendCtrl", "1000003");
    EXPECT_EQ(MandantName(), "Stadtwerke Nord");
    EXPECT_EQ(PrtFieldsLendCtrl(), "1000003");

    const std::int32_t user = named(1, "anna");
    storeSession().LoggedInUserId = user;
    storeSession().LoggedInUserName = "Anna";
    // Without a "nice" field in the user's record the login name is used.
    EXPECT_EQ(UserNice(), "Anna");
    db.setField(user, "nice", "A. Schmidt");
    EXPECT_EQ(UserNice(), "A. Schmidt");
}

TEST_F(DataFileTest, EnsureMainBuildingAndCabinetCreatesOnlyWhatIsMissing)
{
    // A building of another name is enough: none is added, and just the cabinet is created.
    const std::int32_t building = named(2, "Rathaus");
    EnsureMainBuildingAndCabinet(true);
    EXPECT_EQ(db.countActive(2), 1);
    ASSERT_EQ(db.countActive(8), 1);
    EXPECT_EQ(db.getName(db.firstActiveIdOfClass(8)), "Hauptschrank");
    EXPECT_FALSE(db.isModified()) << "saved at once";

    db.deleteRecord(building);
    // Now the building is missing and the cabinet is there, so the roles are reversed and the
    // cabinet count stays at 1.
    EnsureMainBuildingAndCabinet(false);
    EXPECT_EQ(db.getName(db.firstActiveIdOfClass(2)), "Hauptgebäude");
    EXPECT_EQ(db.countActive(8), 1);
}

} // namespace
