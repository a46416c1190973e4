// Linked-file records on a client in a temporary folder: folders, files, date groups, entries and references made
// by linking, the main file, the data-path placeholder, holding documents, the folder shown in the window, and
// copying a file into the documents folder (names, relinking, the question after the move, the refusals).
#include "frames/LinkedFilesUnit.h"

#include "FramesTestSupport.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Links real files in a temporary folder to record 30 and copies them into the documents folder.
// SetUp redirects the global data path and replaces the file dialog and the random source, and
// TearDown undoes this. AddLinkedFile takes its path from the dialog and returns a reference, from
// which the tests walk to the file record and its folder record. The copy tests start from such a
// file record and compare disk, database and dialogs, since these three have to agree after
// success as well as after a refusal.
constexpr std::int32_t kKey = 30;

class LinkedFilesTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        m_dataPath = gPgmSet.dataPath;
        // The trailing slash is needed because the tests append relative paths such as
        // "Scan/b.pdf" directly.
        gPgmSet.dataPath = folder() + "/";
        // A constant makes the numbered names predictable: 42 gives "[142]" as the first candidate
        // and "[242]" as the next.
        setLinkedFilesRandom([] { return 42; });
        setLinkedFileDialog([this](const std::string& title, std::string& path) {
            titles.push_back(title);
            // An empty chosen path plays the cancelled dialog. The title is recorded in either
            // case, so an empty titles list means that nothing was asked.
            if (chosen.empty())
                return false;
            path = chosen;
            return true;
        });
    }
    void TearDown() override
    {
        // The dialog hook captures this fixture and must not outlive it.
        setLinkedFileDialog({});
        setLinkedFilesRandom({});
        gPgmSet.dataPath = m_dataPath;
        // Both modes are globals. Resetting them here keeps a test that stopped early from
        // affecting the next one.
        SandboxMode = false;
        TimeTravelActive = false;
        FramesDbTest::TearDown();
    }
    // A file of a few bytes; the folders are made.
    std::string makeFile(const std::string& relative, const std::string& bytes = "pdf")
    {
        const fs::path path = dir.path() / relative;
        fs::create_directories(path.parent_path());
        testsupport::writeFileBytes(path.string(), bytes);
        return path.string();
    }
    // Sets the dialog's answer first, as AddLinkedFile has no path parameter. The chosen path
    // stays set for later calls.
    std::int32_t link(const std::string& path, const std::string& description = "Vertrag", bool asMain = false)
    {
        chosen = path;
        return AddLinkedFile(kKey, "2024-05-01", description, asMain);
    }
    // With onlyActive false, deleted records count too, which shows whether a record was reused or
    // a second one made.
    int count(std::uint8_t kind, bool onlyActive = true)
    {
        TItemList ids;
        if (onlyActive)
            (void)db->listActiveIdsOfClass(kind, ids);
        else
            (void)db->listIdsOfClass(kind, ids);
        return ids.count();
    }
    // Worked out from the running year, because the tests do not set the clock.
    std::string yearFolder() const
    {
        return folder() + "/Documents/" + std::to_string(currentYearChecked()) + " attached files/";
    }

    std::string chosen;
    std::vector<std::string> titles;

private:
    std::string m_dataPath;
};

TEST_F(LinkedFilesTest, LinkingOneFileTwiceOnOneDaySharesFolderFileAndDateGroup)
{
    const std::string path = makeFile("outside/plan.pdf");
    const std::int32_t first = link(path);
    // The other description does not split the file: folder, file and date group stay single,
    // while entry and reference are made per link.
    const std::int32_t second = link(path, "Plan");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(count(kLinkFolderKind), 1);
    EXPECT_EQ(count(kLinkFileKind), 1);
    EXPECT_EQ(count(kLinkDateGroupKind), 1);
    EXPECT_EQ(count(kLinkEntryKind), 2);
    EXPECT_EQ(count(kLinkReferenceKind), 2);
    const std::int32_t file = FileOfReference(first);
    EXPECT_EQ(FileOfReference(second), file);
    EXPECT_EQ(FullPathOfFile(file), path);
    // The default content "pdf" is three bytes long.
    EXPECT_EQ(db->getField(file, "fsz"), "3");
    // Only the length is checked, as the file's time differs from run to run.
    EXPECT_EQ(db->getField(file, "fdt").size(), 19u);
    EXPECT_TRUE(linkedInFile(kKey, kLinkDateGroupKind, db->firstLink(kKey, kLinkDateGroupKind)));
    EXPECT_NE(titles.back().find("Schlüssel A"), std::string::npos) << titles.back();
    EXPECT_TRUE(MainLinkedFilePath(kKey).empty()) << "no main file was asked for";
}

TEST_F(LinkedFilesTest, AsMainFileLeavesOnlyTheNewestReferenceInTheRecord)
{
    const std::string older = makeFile("outside/alt.pdf");
    const std::string newer = makeFile("outside/neu.pdf");
    (void)link(older, "alt", true);
    const std::int32_t latest = link(newer, "neu", true);
    TItemList mains;
    db->getLinks(kKey, kLinkReferenceKind, mains);
    // Has to stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(mains.count(), 1);
    EXPECT_EQ(static_cast<std::int32_t>(mains.get(0)), latest);
    EXPECT_EQ(MainLinkedFilePath(kKey), newer);
}

TEST_F(LinkedFilesTest, CancelledDialogWritesNothing)
{
    chosen.clear();
    EXPECT_EQ(AddLinkedFile(kKey, "", "x", false), 0);
    // Deleted records are included, so not even a discarded reference may be left behind.
    EXPECT_EQ(count(kLinkReferenceKind, false), 0);
}

// Another workstation reaching the data folder under another path finds the same folder and file records.
TEST_F(LinkedFilesTest, FileInsideTheDataFolderIsStoredUnderThePlaceholder)
{
    const std::string path = makeFile("main/Scan/b.pdf");
    const std::int32_t file = FileOfReference(link(path));
    const std::int32_t folderRecord = FolderOfFile(file);
    // The data path ends in "main/", so ".../main/Scan/" is stored as the placeholder followed by
    // "Scan/".
    EXPECT_EQ(db->getField(folderRecord, "path"), "*DataPath*Scan/");
    EXPECT_TRUE(IsInDataFolder(folderRecord));

    // The parent folder must exist first, since fs::copy creates only the last level of its
    // target.
    fs::create_directories(dir.path() / "elsewhere");
    fs::copy(folder(), dir.path() / "elsewhere" / "main", fs::copy_options::recursive);
    // From here on the data path is the copied folder. The stored placeholder resolves to the new
    // place without any change to the record.
    gPgmSet.dataPath = (dir.path() / "elsewhere" / "main").string() + "/";
    EXPECT_EQ(FullPathOfFile(file), gPgmSet.dataPath + "Scan/b.pdf");
    EXPECT_TRUE(fs::exists(FullPathOfFile(file)));
    TRealFileNameRec info{gPgmSet.dataPath + "Scan/", "b.pdf"};
    EXPECT_EQ(FindFileRecord(*db, info), file);
}

// Folder identity follows this system's paths: case counts, a stored "\" reads as "/", the placeholder has any case.
TEST_F(LinkedFilesTest, FolderIdentityComparesPathsWithCase)
{
    TUpdateBracket update(*db);
    const std::int32_t upper = NewFolderRecord(*db, "/srv/Akten/");
    EXPECT_EQ(FindFolderRecord(*db, "/srv/akten/"), 0);
    EXPECT_EQ(FindFolderRecord(*db, "/srv/Akten/"), upper);
    const std::int32_t windows = db->newRecord(kLinkFolderKind);
    // Combines upper case, backslashes and a separator after the placeholder. With a data path
    // that already ends in a slash, it still has to match the folder "Scan/" without a doubled
    // separator.
    db->setField(windows, "path", "*DATAPATH*\\Scan\\");
    EXPECT_EQ(FindFolderRecord(*db, folder() + "/Scan/"), windows);
    TRealFileNameRec info{"/srv/Akten/", "Plan.pdf"};
    const std::int32_t file = NewFileRecord(*db, info);
    // The same rule holds for the file's name: "plan.pdf" is not "Plan.pdf", even in the same
    // folder.
    info.name = "plan.pdf";
    EXPECT_EQ(FindFileRecord(*db, info), 0);
    EXPECT_EQ(FullPathOfFile(file), "/srv/Akten/Plan.pdf");
}

TEST_F(LinkedFilesTest, DeletedFolderRecordFoundAgainIsReactivated)
{
    const std::string path = makeFile("outside/plan.pdf");
    const std::int32_t folderRecord = FolderOfFile(FileOfReference(link(path)));
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        // Deleting leaves the record in place but inactive, which is why the later link can find
        // it by its path.
        ASSERT_TRUE(db->deleteRecord(folderRecord));
    }
    ASSERT_FALSE(db->isActive(folderRecord));
    const std::int32_t file = FileOfReference(link(path));
    EXPECT_EQ(FolderOfFile(file), folderRecord);
    EXPECT_TRUE(db->isActive(folderRecord));
    EXPECT_TRUE(activeInFile(folderRecord));
    // Counted with inactive records: a second folder record would make this 2.
    EXPECT_EQ(count(kLinkFolderKind, false), 1);
}

TEST_F(LinkedFilesTest, HoldingDocumentLinkedTwiceReusesTheEntry)
{
    chosen = makeFile("outside/quittung.pdf");
    const std::string guid = "{0A1B2C3D-0000-4000-8000-000000000001}";
    const std::int32_t first = AddLinkedFileForHolding(kKey, "2024-03-04", guid, "Quittung");
    // The GUID alone decides on the entry. Another date and description add a reference, but the
    // entry keeps its first name.
    const std::int32_t second = AddLinkedFileForHolding(kKey, "2024-06-07", guid, "Anders");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(count(kLinkEntryKind), 1);
    EXPECT_EQ(count(kLinkReferenceKind), 2);
    const std::int32_t entry = FindHoldingEntry(*db, kKey, guid);
    EXPECT_EQ(db->getName(entry), "Quittung");
    EXPECT_EQ(db->countLinks(entry, kLinkReferenceKind), 2);
    EXPECT_TRUE(MainLinkedFilePath(kKey).empty());

    // Cleared so that the check below covers just the three incomplete calls.
    titles.clear();
    EXPECT_EQ(AddLinkedFileForHolding(0, "2024-03-04", guid, "x"), 0);
    EXPECT_EQ(AddLinkedFileForHolding(kKey, "", guid, "x"), 0);
    EXPECT_EQ(AddLinkedFileForHolding(kKey, "2024-03-04", "", "x"), 0);
    EXPECT_TRUE(titles.empty()) << "nothing is asked without record, date or GUID";
    EXPECT_EQ(count(kLinkReferenceKind), 2);
}

// A stored folder path and the text the window shows for it.
struct DisplayCase {
    const char* stored;
    const char* shown;
};

// Takes the parameter interface separately, because the base fixture is not a parameterised one.
class DisplayFolderPathTest : public LinkedFilesTest, public testing::WithParamInterface<DisplayCase>
{
};

TEST_P(DisplayFolderPathTest, ShowsDocumentsFoldersAsInternal)
{
    std::int32_t id = 0;
    {
        TUpdateBracket update(*db);
        id = db->newRecord(kLinkFolderKind);
        db->setField(id, "path", GetParam().stored);
    }
    EXPECT_EQ(DisplayFolderPath(id), GetParam().shown);
}

// Inside the data folder the placeholder and a leading "Documents" are dropped, whatever their
// case or separators. The bare placeholder gives an empty text, and a path outside stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Paths, DisplayFolderPathTest,
    testing::Values(DisplayCase{"*DataPath*Documents/2026 attached files/", "intern Clavora 2026 attached files"},
                    DisplayCase{"*DATAPATH*\\documents\\2025 attached files\\", "intern Clavora 2025 attached files"},
                    DisplayCase{"*DataPath*/Scan/", "intern Clavora Scan"}, DisplayCase{"*DataPath*", ""},
                    DisplayCase{"/home/anna/Akten/", "/home/anna/Akten/"}));

TEST_F(LinkedFilesTest, CopyGoesToTheYearFolderUnderAFreeNameAndOffersDeletingOnlyAfterTheMove)
{
    const std::string original = makeFile("outside/plan.pdf", "original");
    const std::int32_t file = FileOfReference(link(original));
    const std::int32_t oldFolder = FolderOfFile(file);
    // Occupies "plan.pdf", and the next line "plan [142].pdf", so the copy must move on to 242.
    // Their content "older" differs from "original", which would reveal a mix-up or an overwritten
    // file.
    makeFile("main/Documents/" + std::to_string(currentYearChecked()) + " attached files/plan.pdf", "older");
    makeFile("main/Documents/" + std::to_string(currentYearChecked()) + " attached files/plan [142].pdf", "older");
    dialogs.answer(mrYes);

    EXPECT_EQ(CopyFileToDataFolder(file), TCopyToDataFolder::Moved);
    const std::string copy = yearFolder() + "plan [242].pdf";
    EXPECT_EQ(testsupport::readFileBytes(copy), "original");
    EXPECT_EQ(FullPathOfFile(file), copy);
    EXPECT_EQ(fieldInFile(file, "fnp"), "plan [242].pdf");
    // The record keeps the full path the file came from, although its folder and name now point at
    // the copy.
    EXPECT_EQ(fieldInFile(file, "origFn"), original);
    EXPECT_TRUE(IsInDataFolder(FolderOfFile(file)));
    EXPECT_FALSE(activeInFile(oldFolder)) << "the old folder has no links left";
    // Exactly one dialog: the question about deleting the original, already answered with Yes
    // above.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Confirmation);
    EXPECT_FALSE(fs::exists(original)) << "Yes deletes the original";
}

TEST_F(LinkedFilesTest, FreeNameIsKeptAndNoDeletesNothing)
{
    const std::string original = makeFile("outside/plan.pdf");
    const std::int32_t file = FileOfReference(link(original));
    dialogs.answer(mrNo);
    EXPECT_EQ(CopyFileToDataFolder(file), TCopyToDataFolder::Moved);
    // Nothing occupies the name, so no number is added.
    EXPECT_EQ(FullPathOfFile(file), yearFolder() + "plan.pdf");
    EXPECT_TRUE(fs::exists(original));
    // Already in the data folder: nothing more to copy.
    EXPECT_EQ(CopyFileToDataFolder(file), TCopyToDataFolder::NotDone);
}

// The record could not be moved: the database still points at the original, so the original is never offered for
// deletion and the copy is removed again.
TEST_F(LinkedFilesTest, LockedRecordRemovesTheCopyAndAsksNothing)
{
    const std::string original = makeFile("outside/plan.pdf");
    const std::int32_t file = FileOfReference(link(original));
    TOtherWorkstation bert(folder(), "Kunde");
    // The lock is on the file record, the one the copy has to change, not on key 30.
    ASSERT_TRUE(bert.lock(file));
    EXPECT_EQ(CopyFileToDataFolder(file), TCopyToDataFolder::RecordLocked);
    bert.unlock(file);
    EXPECT_TRUE(fs::exists(original));
    EXPECT_FALSE(fs::exists(yearFolder() + "plan.pdf"));
    // The record still leads to the original, which is why that file must remain.
    EXPECT_EQ(FullPathOfFile(file), original);
    EXPECT_TRUE(boxes(TMsgDlgType::Confirmation).empty()) << "the deletion question was not asked";
    EXPECT_FALSE(dialogs.requests().empty()) << "the refusal is shown";
}

// The file record was purged by another workstation while the file was copied: nothing points at the copy, so it
// goes again, and the user hears why.
TEST_F(LinkedFilesTest, AFileRecordPurgedMeanwhileIsNamedAndTheCopyRemoved)
{
    const std::string original = makeFile("outside/plan.pdf");
    const std::int32_t file = FileOfReference(link(original));
    {
        TOtherWorkstation bert(folder(), "Kunde");
        // The id in file now names a record that no longer exists, while the file on disk is
        // untouched.
        bert.change([file](TMiniDB& other) { EXPECT_TRUE(other.purgeRecord(file)); });
    }
    // The message comes with the write access given back: other workstations can go on while it is read.
    struct Observing : IDialogHost {
        // Passes every request on to the fixture's dialogs, so boxes still sees them, and notes in
        // addition whether write access was held at that moment.
        explicit Observing(IDialogHost& answers) : inner(answers) {}
        TDialogAnswer execute(const TDialogRequest& request) override
        {
            heldWhileShown.push_back(MainDB && MainDB->hasWriteAccess());
            return inner.execute(request);
        }
        IDialogHost& inner;
        std::vector<bool> heldWhileShown;
    } observing(dialogs);
    {
        const TScopedDialogHost scoped(&observing);
        // The result is the same as for a locked record. Only the message tells the user which
        // case it was.
        EXPECT_EQ(CopyFileToDataFolder(file), TCopyToDataFolder::RecordLocked);
    }
    EXPECT_TRUE(fs::exists(original));
    EXPECT_FALSE(fs::exists(yearFolder() + "plan.pdf"));
    EXPECT_TRUE(boxes(TMsgDlgType::Confirmation).empty());
    ASSERT_EQ(boxes(TMsgDlgType::Information).size(), 1u);
    EXPECT_NE(boxes(TMsgDlgType::Information).front().find("gelöscht"), std::string::npos);
    // One element that is false proves two things: a single dialog appeared, and write access had
    // been released by then.
    EXPECT_EQ(observing.heldWhileShown, std::vector<bool>{false});
}

TEST_F(LinkedFilesTest, RefusalsChangeNothing)
{
    const std::string original = makeFile("outside/plan.pdf");
    const std::int32_t file = FileOfReference(link(original));
    SandboxMode = true;
    EXPECT_EQ(CopyFileToDataFolder(file), TCopyToDataFolder::NotDone);
    SandboxMode = false;
    TimeTravelActive = true;
    EXPECT_EQ(CopyFileToDataFolder(file), TCopyToDataFolder::NotDone);
    TimeTravelActive = false;
    // One error for each mode. The missing year folder below shows that the refusal comes before
    // anything is created on disk.
    EXPECT_EQ(boxes(TMsgDlgType::Error).size(), 2u);
    EXPECT_FALSE(fs::exists(yearFolder()));

    fs::remove(original);
    EXPECT_EQ(CopyFileToDataFolder(file), TCopyToDataFolder::NotDone);
    // A result of 0 from rfind at position 0 means the message starts with this text. The rest is
    // left open.
    EXPECT_EQ(boxes(TMsgDlgType::Error).back().rfind("Datei nicht gefunden:", 0), 0u);
    EXPECT_EQ(FullPathOfFile(file), original);
}

// Runs without the fixture, so it sets the random hook itself and has to clear it at the end.
TEST(LinkedFileNames, NeedAnAbsoluteFolder)
{
    int counter = 0;
    // An empty result means that no name could be formed: here for a relative folder, next for an
    // empty file name, then for a source folder that is not absolute on this system.
    EXPECT_EQ(UniqueFileName("relative/", "a.pdf", counter), "");
    EXPECT_EQ(UniqueFileName("/", "", counter), "");
    EXPECT_EQ(UniqueCopyName("C:\\Akten\\", "/tmp/", "a.pdf"), "");
    testsupport::TempDir temp;
    setLinkedFilesRandom([] { return 7; });
    testsupport::writeFileBytes(temp.file(".profile"), "x");
    // The folder is accepted without a trailing slash. A name that begins with its only dot counts
    // as all extension, so the number goes in front of it.
    EXPECT_EQ(UniqueFileName(temp.path().string(), ".profile", counter), "[107].profile");
    // The number is the counter plus the random value: 100 + 7 gives 107. Each further attempt
    // adds another 100.
    EXPECT_EQ(counter, 100);
    // A name the source folder holds as well is passed over.
    testsupport::writeFileBytes(temp.file("a.pdf"), "x");
    fs::create_directories(temp.path() / "target");
    testsupport::writeFileBytes(temp.file("target/a.pdf"), "x");
    testsupport::writeFileBytes(temp.file("a [107].pdf"), "x");
    // "a.pdf" is taken in the target and "a [107].pdf" in the source folder, so 207 is the first
    // number free in both.
    EXPECT_EQ(UniqueCopyName(temp.path().string() + "/", temp.file("target") + "/", "a.pdf"), "a [207].pdf");
    setLinkedFilesRandom({});
}

} // namespace
