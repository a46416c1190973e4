// The places (history, time travel, pictures) of a data file opened by its name: which places a file takes at its
// opening, told apart from a copy of it, from another file and from another file's name.
#include "CoreModelTestSupport.h"
#include "support/TestPaths.h"

#include "foundation/MandantUnit.h"
#include "foundation/PgmSet.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

class ClientPlacesTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        savedDataPath = gPgmSet.dataPath;
        gPgmSet.dataPath = dir.path().string() + "/";
        gCurrentClientEntry = nullptr;
        HistoryUnitStartup();
        MainDB = &fileDb;
        fs::create_directories(stick);
    }
    void TearDown() override
    {
        fileDb.closeDB();
        MainDB = &db;
        HistoryUnitShutdown();
        gPgmSet.dataPath = savedDataPath;
        CoreModelTest::TearDown();
    }

    // A data file of that identity in the stick's folder.
    void makeFile(const std::string& name, const std::string& identity)
    {
        TMiniDB made;
        ASSERT_TRUE(made.openFile(stick + name, "Clavora"));
        {
            TWriteAccess access(made);
            ASSERT_TRUE(access.held());
            made.setField(made.getSettingsRecord(true), "GUID", identity);
            made.flushCacheAndSaveDB();
        }
        made.closeDB();
    }
    // The file opened by its name as the program opens it: its places claimed.
    TClientPlace open(const std::string& name)
    {
        fileDb.closeDB();
        EXPECT_TRUE(fileDb.openFile(stick + name, "Clavora"));
        AfterOpenDataFile();
        return ClientPlace();
    }
    // A change saved in the open file, as a user's edit is.
    void saveAChange()
    {
        TWriteAccess access(fileDb);
        ASSERT_TRUE(access.held());
        (void)fileDb.newNamedRecord(kKindKey, "Schl\xC3\xBCssel", "");
        fileDb.flushCacheAndSaveDB();
    }
    static std::string picturesOf(const TClientPlace& place)
    {
        return clientFolderPath(place.folder, place.shortName, "Images");
    }
    // Marks the open file's places with text (a picture of its own).
    void mark(const std::string& text)
    {
        const std::string pictures = picturesOf(ClientPlace());
        ASSERT_FALSE(ClientPlace().folder.empty());
        fs::create_directories(pictures);
        testsupport::writeFileBytes(pictures + "mark", text);
    }
    // The mark of the open file's places; empty for places of its own made new.
    std::string markOfOpenFile() const
    {
        const std::string file = picturesOf(ClientPlace()) + "mark";
        return fs::exists(file) ? testsupport::readFileBytes(file) : std::string();
    }
    // Every part of the places of that short name last written at time.
    void writtenAt(const std::string& shortName, fs::file_time_type time) const
    {
        for (const auto& entry : fs::directory_iterator(stick))
            if (const std::string name = entry.path().filename().string();
                name == "Log-" + shortName + ".owner" || name == "Images-" + shortName)
                fs::last_write_time(entry.path(), time);
    }
    std::size_t told() const { return ui.boxes(TMsgDlgType::Information).size(); }

    const std::string stick = dir.path().string() + "/stick/";
    std::string savedDataPath;
    TMiniDB fileDb;
};

constexpr const char* kIdentity = "{0A0A0A0A-0000-4000-8000-00000000000A}";

// Z.cvd and K.cvd, a copy of it, each with places of their own; then K.cvd deleted and Z.cvd renamed (or copied) to
// B.cvd. A renamed file takes its own places, whichever were written last; a copy, with nothing to tell it from the
// other copy, the places written last. Z.cvd is saved after its places were taken, as every edit saves.
TEST_F(ClientPlacesTest, AFileRenamedTakesItsOwnPlacesAndACopyTheNewest)
{
    struct Case {
        const char* how;
        bool renamed;
        bool copysPlacesNewer;
        const char* taken;
    };
    const Case cases[] = {
        {"renamed, its copy's places newer", true, true, "Z"},
        {"renamed, its own places newer", true, false, "Z"},
        {"copied, the other copy's places newer", false, true, "K"},
        {"copied, its own places newer", false, false, "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fileDb.closeDB();
        fs::remove_all(stick);
        fs::create_directories(stick);
        makeFile("Z.cvd", kIdentity);
        (void)open("Z.cvd");
        mark("Z");
        saveAChange();
        fileDb.closeDB();
        fs::copy_file(stick + "Z.cvd", stick + "K.cvd");
        (void)open("K.cvd");
        mark("K");
        fileDb.closeDB();
        const auto now = fs::file_time_type::clock::now();
        writtenAt("Z.cvd", now - std::chrono::hours(c.copysPlacesNewer ? 2 : 1));
        writtenAt("K.cvd", now - std::chrono::hours(c.copysPlacesNewer ? 1 : 2));

        // The copy made while the other files are there: no inode of theirs is free to be given to it.
        if (c.renamed)
            fs::rename(stick + "Z.cvd", stick + "B.cvd");
        else
            fs::copy_file(stick + "Z.cvd", stick + "B.cvd");
        fs::remove(stick + "K.cvd");
        fs::remove(stick + "Z.cvd");
        EXPECT_EQ(open("B.cvd").shortName, "B.cvd");
        EXPECT_EQ(markOfOpenFile(), c.taken);
    }
}

// Data-X~1.cvd, whose name reads like places kept aside, is a file like any other: its copy Data-X.cvd beside it
// starts with places of its own and is told of the other copy, and each finds its own places at every opening.
TEST_F(ClientPlacesTest, APlaceOfAFileInTheFolderIsNeverTakenByAnother)
{
    makeFile("Data-X~1.cvd", kIdentity);
    ASSERT_EQ(open("Data-X~1.cvd").shortName, "X~1");
    mark("X~1");
    fs::copy_file(stick + "Data-X~1.cvd", stick + "Data-X.cvd");
    const std::size_t toldBefore = told();
    ASSERT_EQ(open("Data-X.cvd").shortName, "X");
    EXPECT_EQ(markOfOpenFile(), "");
    mark("X");
    ASSERT_EQ(told(), toldBefore + 1);
    EXPECT_NE(ui.boxes(TMsgDlgType::Information).back().find("Data-X~1.cvd"), std::string::npos)
        << "the other copy named";
    for (const char* name : {"Data-X~1.cvd", "Data-X.cvd", "Data-X~1.cvd"}) {
        SCOPED_TRACE(name);
        (void)open(name);
        EXPECT_EQ(markOfOpenFile(), std::string(name).substr(5, std::string(name).size() - 9));
    }
    EXPECT_EQ(told(), toldBefore + 1) << "told once";
}

// Places kept aside never go under the name whose places a file of the folder takes: Data-X.cvd's places, kept aside
// when another file was copied over it, go to "X~2" beside Data-X~1.cvd, which later opens without them.
TEST_F(ClientPlacesTest, PlacesKeptAsideAvoidTheNameOfAFileInTheFolder)
{
    makeFile("Data-X.cvd", kIdentity);
    makeFile("Data-X~1.cvd", "{0C0C0C0C-0000-4000-8000-00000000000C}");
    makeFile("Other.cvd", "{0B0B0B0B-0000-4000-8000-00000000000B}");
    (void)open("Data-X.cvd");
    mark("X");
    fileDb.closeDB();
    fs::copy_file(stick + "Other.cvd", stick + "Data-X.cvd", fs::copy_options::overwrite_existing);
    (void)open("Data-X.cvd");
    EXPECT_EQ(markOfOpenFile(), "");
    EXPECT_EQ(testsupport::readFileBytes(stick + "Images-X~2/mark"), "X");
    const std::size_t toldBefore = told();
    (void)open("Data-X~1.cvd");
    EXPECT_EQ(markOfOpenFile(), "");
    EXPECT_EQ(told(), toldBefore) << "nothing kept aside again";
    EXPECT_TRUE(fs::exists(stick + "Images-X~2/mark"));
}

// The history an earlier version wrote in a folder goes to the folder's only data file, also with a link to it beside
// it; a link to another data file is a second file, beside which it is kept aside.
TEST_F(ClientPlacesTest, ALinkToTheOnlyDataFileIsNoSecondDataFile)
{
    const std::string elsewhere = dir.path().string() + "/elsewhere/";
    fs::create_directories(elsewhere);
    for (const bool toItself : {true, false}) {
        SCOPED_TRACE(toItself ? "a link to it" : "a link to another file");
        fileDb.closeDB();
        fs::remove_all(stick);
        fs::create_directories(stick);
        makeFile("A.cvd", kIdentity);
        testsupport::writeFileBytes(stick + "Log2024.cvl", "");
        if (toItself) {
            fs::create_symlink(stick + "A.cvd", stick + "L.cvd");
        } else {
            fs::copy_file(stick + "A.cvd", elsewhere + "B.cvd", fs::copy_options::overwrite_existing);
            fs::create_symlink(elsewhere + "B.cvd", stick + "L.cvd");
        }
        (void)open("A.cvd");
        EXPECT_EQ(fs::exists(stick + "Log-A.cvd 2024.cvl"), toItself);
        EXPECT_EQ(fs::exists(stick + "Log-~1 2024.cvl"), !toItself);
        EXPECT_FALSE(fs::exists(stick + "Log2024.cvl"));
    }
}

} // namespace
