/*
 * Gives each test a real data file on disk and points the program's global hooks at it, then puts
 * them back. SetUp writes a small file, opens it, fills the records in through db and flushes, so
 * that a second reader finds them too. Tests change data through db or the raw helpers and check
 * it with the readers that go by the folder instead of db. SetUp and TearDown mirror each other,
 * so a derived fixture that overrides one has to call the base version.
 */
#pragma once
// A client database in a temporary folder for the floor-plan tests, with this workstation ("anna@pc1") logged in
// with every right, scripted message boxes, the client's folders below the temporary folder, and another
// workstation ("bert@pc2") on the same file.
//
// Records: 1 settings, 2 user anna; buildings 40 "Haus" and 41 "Lager"; doors 50 "Tür 1" and 51 "Tür 2" in
// building 40 on floor "EG", door 52 "Keller" in building 40 on floor "UG".
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/DataFileActions.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "support/TestPaths.h"
#include "support/ClientFileReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// Another workstation on the same data file: the helper process admin_station under its own identity.
class TPlanOtherWorkstation : public testsupport::LineChild
{
public:
    // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor doesn't
    // allow that. A helper that isn't ready fails the test, but the test goes on.
    explicit TPlanOtherWorkstation(const std::string& dataFile)
        : LineChild(std::string(TEST_PROGS_DIR) + "/admin_station", {dataFile, "bert", "pc2"})
    {
        EXPECT_TRUE(ready());
    }
    // Only the exact reply "lock 1" counts as success; a different reply reads as a refused lock.
    bool lock(std::int32_t id) { return send("lock " + std::to_string(id)) == "lock 1"; }
    bool holdWriteAccess() { return send("begin") == "begin 1"; }
    void release() { (void)send("end"); }
};

class FloorplanDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetAccessProtectionsForTesting();
        setWorkstationNames("anna", "pc1");
        // The wait hook does nothing, so a test in which the other workstation is in the way
        // doesn't spend real time there.
        setStoreWait([](int) {});
        std::filesystem::create_directories(folder());
        // Written before openDB, under the name that openDB is given: "Kunde" in folder().
        testsupport::writeFileBytes(dataFile(), kRecords);
        db = std::make_unique<TMiniDB>();
        ASSERT_TRUE(db->openDB(folder(), "Kunde", "Clavora"));
        fillRecords();
        m_previousMainDB = MainDB;
        MainDB = db.get();
        setMainDatabase(db.get());
        // The hooks read MainDB at each call instead of capturing db, so they follow a later
        // change of MainDB.
        shellContext().database = [] { return MainDB; };
        shellContext().coreText = [](int n) { return CoreText(n); };
        pageCallbacks().database = [] { return MainDB; };
        m_previousAuth = gUserAuth;
        gUserAuth = &auth;
        auth.LoginWithoutUsers(db.get());
        m_savedBase = gBaseDataFolder;
        m_savedClient = gCurrentClientEntry;
        gBaseDataFolder = dir.file("client") + "/";
        gCurrentClientEntry = nullptr;
    }

    void TearDown() override
    {
        gBaseDataFolder = m_savedBase;
        gCurrentClientEntry = m_savedClient;
        gUserAuth = m_previousAuth;
        pageCallbacks().database = nullptr;
        shellContext().database = nullptr;
        shellContext().coreText = nullptr;
        // Cleared before db is destroyed, so that no hook hands out a pointer to a dead database.
        // The wait hook stays quiet until db is gone.
        setMainDatabase(nullptr);
        MainDB = m_previousMainDB;
        db.reset();
        setStoreWait({});
        resetAccessProtectionsForTesting();
    }

    std::string folder() const { return dir.file("main"); }
    std::string dataFile() const { return folder() + "/Kunde.cvd"; }

    std::vector<std::string> boxes(TMsgDlgType kind) const
    {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            if (r.kind == kind)
                texts.push_back(r.text);
        return texts;
    }

    // What a fresh reader of the file sees.
    template <typename Read> void readFile(Read read) { testsupport::readClientFile(folder(), read); }
    std::string fieldInFile(std::int32_t id, const std::string& field)
    {
        return testsupport::fieldInClientFile(folder(), id, field);
    }
    bool linkedInFile(std::int32_t id, std::uint8_t kind, std::int32_t partner)
    {
        return testsupport::linkedInClientFile(folder(), id, kind, partner);
    }
    int recordsOfKindInFile(std::uint8_t kind)
    {
        int count = 0;
        readFile([&](TMiniDB& other) { count = other.countActive(kind); });
        return count;
    }

    // A symbol record written directly, for the reading tests.
    std::int32_t rawSymbol(std::int32_t plan, const std::vector<std::pair<const char*, const char*>>& fields)
    {
        // Declared before the update bracket and so destroyed after it: the bracket closes while
        // write access is still held.
        TWriteAccess access(*db);
        EXPECT_TRUE(access.held());
        TUpdateBracket update(*db);
        const std::int32_t id = db->newRecord(62);
        db->setField(id, "n", "Component");
        // Written after the default name, so a pair with code "n" replaces "Component".
        for (const auto& [code, value] : fields)
            db->setField(id, code, value);
        // Plan 0 makes a symbol that is linked to no plan.
        if (plan != 0)
            db->link(plan, id, 61, 62);
        return id;
    }
    std::int32_t rawPlan(std::int32_t building, const std::string& floor)
    {
        TWriteAccess access(*db);
        EXPECT_TRUE(access.held());
        TUpdateBracket update(*db);
        const std::int32_t id = db->newRecord(61);
        db->setField(id, "n", "Floorplan");
        db->setField(id, "flr", floor);
        db->link(building, id, 2, 61);
        return id;
    }

    // LastID is 60, above the highest record here, 52. The c values are the record kinds that
    // link() takes: 2 for buildings, 3 for doors.
    static constexpr const char* kRecords =
        "\x01\r\nLastID=60\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
        "i=1,c=12\r\ni=2,c=1\r\ni=40,c=2\r\ni=41,c=2\r\ni=50,c=3\r\ni=51,c=3\r\ni=52,c=3\r\n";

    void fillRecords()
    {
        const std::vector<std::tuple<std::int32_t, const char*, const char*>> fields = {
            {2, "n", "anna"},   {40, "n", "Haus"}, {41, "n", "Lager"},  {50, "n", "Tür 1"}, {50, "flr", "EG"},
            {51, "n", "Tür 2"}, {51, "flr", "EG"}, {52, "n", "Keller"}, {52, "flr", "UG"}};
        for (const auto& [id, code, value] : fields)
            db->setField(id, code, value);
        // All three doors go to building 40, which leaves 41 without doors.
        for (const std::int32_t door : {50, 51, 52})
            db->link(40, door, 2, 3);
        db->rebuildListTexts();
        db->flushCacheAndSaveDB();
    }

    // Members are destroyed in reverse order: db goes before the folder that holds its file, and
    // scopedDialogs before the host it points to.
    testsupport::TempDir dir;
    TScriptedDialogHost dialogs;
    TScopedDialogHost scopedDialogs{&dialogs};
    TUserAuth auth;
    std::unique_ptr<TMiniDB> db;

private:
    TMiniDB* m_previousMainDB = nullptr;
    TUserAuth* m_previousAuth = nullptr;
    std::string m_savedBase;
    const TMandantInfoRec* m_savedClient = nullptr;
};

// A picture of the size filled with one colour.
inline QImage filledPicture(int width, int height, QColor colour)
{
    // A new QImage has uninitialised pixels, so the fill is what makes the picture predictable.
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}
