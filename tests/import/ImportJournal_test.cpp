/*
 * Books items into the import journal and checks both the lines that come out and the counts
 * stored in the database. An item starts as a change record, is marked new or given a count, and
 * becomes a tab-separated line once committed; collecting the lines puts a header on top and sorts
 * them, and saving writes them under the client's data folder. The line list, the current change
 * record and the open database are shared program-wide, so the tests clear or swap them and put
 * them back. The last tests cover the sweeps that turn pending quantities into stock, the folder
 * name and the closing notice.
 */
#include "foundation/MandantUnit.h"
#include "foundation/PgmSet.h"
#include "import/ImportJournalUnit.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "store/CoreModelTestSupport.h"
#include "support/TestSupport.h"

#include "ImportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

class ImportJournalTest : public ImportDbTest
{
protected:
    // Keys 10, 11; cylinders 20, 21; person 30.
    std::string records() const override
    {
        return "i=1,c=12\r\ni=2,c=1\r\ni=10,c=4\r\ni=11,c=4\r\ni=20,c=6\r\ni=21,c=6\r\ni=30,c=5\r\n";
    }
    void SetUp() override
    {
        ImportDbTest::SetUp();
        // The line list outlives a test, so it is freed before and after each one; a leftover line
        // would show up in the next test's journal.
        FreeImportJournalLines();
    }
    // What save answers while the entry's client is open as the login opens it: its own data file in its data path.
    bool asClient(const TMandantInfoRec& entry, const std::function<bool()>& save)
    {
        std::string baseName;
        dataFolderName(baseName, &entry);
        std::filesystem::create_directories(entry.dataPath);
        TMiniDB client;
        // Leaves before any global is swapped, so a failed open needs no restoring.
        if (!client.openDB(entry.dataPath, baseName, "Clavora"))
            return false;
        // The entry's path has no closing slash, the program's data path gets one. All three
        // globals change together, so that save finds the path, the entry and the database of the
        // same client.
        const std::string dataPath = std::exchange(gPgmSet.dataPath, entry.dataPath + "/");
        const TMandantInfoRec* const current = std::exchange(gCurrentClientEntry, &entry);
        TMiniDB* const open = std::exchange(MainDB, &client);
        const bool saved = save();
        // Must happen before the return: client is a local, and MainDB would otherwise point to a
        // destroyed database.
        MainDB = open;
        gCurrentClientEntry = current;
        gPgmSet.dataPath = dataPath;
        return saved;
    }
    void TearDown() override
    {
        FreeImportJournalLines();
        ImportDbTest::TearDown();
    }

    // One item booked in the importers' order.
    void book(std::uint8_t kind, std::int32_t id, const std::string& name, const std::string& position, bool isNew,
              const std::string& newCount, const std::string& count)
    {
        // The order matters: the record is started first, the new mark and the count difference
        // are then entered into it, and the commit turns what it holds by then into a line.
        NewChangeRecord(CurrentChangeRecord(), kind, name, position);
        if (isNew)
            MarkChangeRecordNew(CurrentChangeRecord().get(), newCount);
        // An empty count is skipped here because changeCount refuses it with an error box. Keys
        // (kind 4) keep their count in both total and cnt, cylinders in ccnt alone.
        if (!count.empty())
            changeCount(id, count, kind == 4 ? "total" : "ccnt", kind == 4 ? "cnt" : "", CurrentChangeRecord().get());
        CommitChangeRecord(CurrentChangeRecord());
    }
};

std::vector<std::string> journal()
{
    return WriteImportJournal();
}

TEST_F(ImportJournalTest, BooksNewItemsAndChangedCountsOnly)
{
    // The stored counts are what a booking is compared with: key 11 goes from 5 to 2 and books -3,
    // while cylinder 21 has 4, is booked with 4 and so yields no line.
    db->setField(11, "total", "5");
    db->setField(11, "cnt", "5");
    db->setField(21, "ccnt", "4");

    book(4, 10, "K1", "12", true, "3", "3"); // new key with quantity 3
    book(6, 20, "Z1", "7", true, "", "");    // new cylinder without a count
    book(6, 21, "Z2", "8", false, "", "4");  // unchanged count: no line
    book(4, 11, "K2", "13", false, "", "2"); // 5 -> 2

    // Cylinder lines come before key lines although a key was booked first. A new item without a
    // count shows the word Neu in the fourth column, one with a count shows the number.
    EXPECT_EQ(journal(), (std::vector<std::string>{std::string(kImportJournalHeader), "Cyl\t7\tZ1\tNeu\t\t",
                                                   "Key\t12\tK1\t3\t+3\t3", "Key\t13\tK2\t\t-3\t2"}));
    EXPECT_EQ(db->getField(10, "total"), "3");
    EXPECT_EQ(db->getField(10, "cnt"), "3");
    EXPECT_EQ(db->getField(11, "total"), "2");
    EXPECT_EQ(db->getField(11, "cnt"), "2");
    // The current record stays for the next item.
    EXPECT_NE(CurrentChangeRecord(), nullptr);
}

TEST_F(ImportJournalTest, UnchangedQuantityOfNewItemStillReachesJournal)
{
    // The stored total already equals the booked 3, so the booking column stays empty; the new
    // mark alone brings the line into the journal.
    db->setField(10, "total", "3");
    book(4, 10, "K1", "", true, "3", "3");
    EXPECT_EQ(journal(), (std::vector<std::string>{std::string(kImportJournalHeader), "Key\t\tK1\t3\t\t3"}));
}

TEST_F(ImportJournalTest, NothingCommittedGivesHeaderOnly)
{
    EXPECT_EQ(journal(), std::vector<std::string>{std::string(kImportJournalHeader)});
    // The header comes out alike whether no list exists yet or an empty one has been started.
    BeginImportJournalLines();
    EXPECT_EQ(journal(), std::vector<std::string>{std::string(kImportJournalHeader)});
    EXPECT_EQ(kImportJournalHeader, "Typ\tPosition\tBezeichnung\tNeu\tBuchung\tGesamt");
}

TEST_F(ImportJournalTest, SortsWholeLinesWithoutRegardToCase)
{
    // Positions compare as text, so 10 stands before 9. The lines of "a" and "A" count as equal
    // and keep their booking order; a comparison by bytes would put "A" first.
    book(4, 10, "b", "9", true, "1", "");
    book(4, 10, "a", "10", true, "1", "");
    book(6, 20, "z", "9", true, "1", "");
    book(4, 10, "A", "10", true, "1", "");
    const auto lines = journal();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], kImportJournalHeader);
    EXPECT_EQ(lines[1].substr(0, 5), "Cyl\t9");
    EXPECT_EQ(lines[2].substr(0, 9), "Key\t10\ta\t");
    EXPECT_EQ(lines[3].substr(0, 9), "Key\t10\tA\t");
    EXPECT_EQ(lines[4].substr(0, 6), "Key\t9\t");
}

TEST_F(ImportJournalTest, ValuesWithCommasBlanksAndQuotesSurviveTheRecordLine)
{
    book(4, 10, "Tür 1, \"Haupt\"", "1 2", true, "", "");
    EXPECT_EQ(journal()[1], "Key\t1 2\tTür 1, \"Haupt\"\tNeu\t\t");
}

TEST_F(ImportJournalTest, CommitWithoutImportantEntryOrRecordAddsNothing)
{
    TChangeRecordPtr own;
    CommitChangeRecord(own); // no record: nothing
    NewChangeRecord(own, 4, "K", "1");
    // The position is held under the field code k205. The record has neither a new mark nor a
    // count difference, so committing it does not even create the line list.
    EXPECT_EQ(own->commaText(), "Class=Key,k205=1,Name=K");
    CommitChangeRecord(own);
    EXPECT_EQ(own, nullptr); // a record of the caller's own is freed
    EXPECT_EQ(ImportJournalLines(), nullptr);
}

TEST_F(ImportJournalTest, ChangeCountWithoutIdKeyOrValueRefusesWithInternalError)
{
    db->setField(10, "total", "4");
    struct Case {
        std::int32_t id;
        const char* value;
        const char* key;
    };
    // Each case leaves out one needed argument: the id, the value or the field name. Each gives
    // one error box and leaves the record and the stored total untouched.
    for (const Case& c : {Case{0, "3", "total"}, Case{10, "", "total"}, Case{10, "3", ""}}) {
        TChangeRecord rec;
        changeCount(c.id, c.value, c.key, "cnt", &rec);
        EXPECT_TRUE(rec.empty());
    }
    EXPECT_EQ(db->getField(10, "total"), "4");
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>(3, "Internal Error: changeCount()"));
}

TEST_F(ImportJournalTest, NotANumberCountsAsZero)
{
    db->setField(10, "total", "viele");
    db->setField(10, "cnt", "x");
    TChangeRecord rec;
    // The stored "viele" reads as 0, so booking 2 gives a difference of 2 - 0 = 2.
    changeCount(10, "2", "total", "cnt", &rec);
    EXPECT_EQ(rec.value("CntDiff"), "2");
    EXPECT_EQ(db->getField(10, "cnt"), "2");
    EXPECT_EQ(importNumber(" 12 "), 12);
    EXPECT_EQ(importNumber("-7"), -7);
    // Beyond the 32-bit signed range (at most 2147483647) a number reads as 0 and is not cut to
    // the limit; exponent notation is no number either.
    EXPECT_EQ(importNumber("3000000000"), 0);
    EXPECT_EQ(importNumber("1e3"), 0);
}

TEST_F(ImportJournalTest, KeySweepAddsPendingQuantityAndSubtractsIssued)
{
    db->setField(10, "total", "4");
    db->setField(10, "imptotal", "2");
    db->setField(10, "own", "E30=1");
    db->setField(11, "total", "9");
    db->setField(11, "imptotal", "kaputt");
    db->deleteRecord(11); // deleted keys are swept as well
    // With true the pending quantity is added: 4 + 2 = 6 in total, less the one piece issued in
    // own gives 5 in cnt. The pending field is emptied, so another sweep cannot add it again.
    ApplyImportedKeyTotals(true);
    EXPECT_EQ(db->getField(10, "total"), "6");
    EXPECT_EQ(db->getField(10, "cnt"), "5");
    EXPECT_EQ(db->getField(10, "imptotal"), "");
    EXPECT_EQ(db->getField(11, "total"), "9"); // not a number adds nothing
    EXPECT_EQ(db->getField(11, "imptotal"), "");

    db->setField(10, "imptotal", "3");
    // With false the pending quantity replaces the total: 6 becomes 3, and cnt is 3 - 1 = 2.
    ApplyImportedKeyTotals(false);
    EXPECT_EQ(db->getField(10, "total"), "3");
    EXPECT_EQ(db->getField(10, "cnt"), "2");
}

TEST_F(ImportJournalTest, CylinderSweepMovesCountIntoCcnt)
{
    db->setField(20, "total", "3");
    db->setField(20, "imptotal", "2");
    db->setField(21, "ccnt", "5");
    db->setField(21, "imptotal", "1");
    // A cylinder's total is folded into ccnt and then emptied: 3 + 2 = 5 for cylinder 20. Cylinder
    // 21 has no total, so its ccnt of 5 is the base and becomes 6.
    ApplyImportedCylinderTotals(true);
    EXPECT_EQ(db->getField(20, "total"), "");
    EXPECT_EQ(db->getField(20, "ccnt"), "5");
    EXPECT_EQ(db->getField(21, "ccnt"), "6");

    db->setField(20, "total", "3");
    db->setField(20, "imptotal", "4");
    // With false both the old total of 3 and the ccnt of 5 left by the first sweep give way to the
    // pending 4.
    ApplyImportedCylinderTotals(false);
    EXPECT_EQ(db->getField(20, "total"), "");
    EXPECT_EQ(db->getField(20, "ccnt"), "4");
}

TEST_F(ImportJournalTest, JournalFileIsNamedByTheClockAndWrittenAsUtf8WithCrLf)
{
    book(4, 10, "Schlüssel", "1", true, "3", "3");
    const auto lines = journal();
    for (const char* shortName : {"", "Filiale"}) {
        TMandantInfoRec entry;
        entry.shortName = shortName;
        entry.dataPath = dir.file("daten/tief");
        std::string path;
        ASSERT_TRUE(asClient(entry, [&] { return SaveImportJournal(lines, path); }));
        // The hyphen appears only with a short name: "ImportJournal" for the empty one,
        // "ImportJournal-Filiale" for the other.
        const std::string folder = std::string("ImportJournal") + (*shortName ? "-" : "") + shortName;
        EXPECT_EQ(path, dir.file("daten/tief") + "/" + folder + "/2024-03-07 14.05.09.csv");
        EXPECT_EQ(testsupport::readFileBytes(path), "\xEF\xBB\xBF"
                                                    "Typ\tPosition\tBezeichnung\tNeu\tBuchung\tGesamt\r\n"
                                                    "Key\t1\tSchlüssel\t3\t+3\t3\r\n");
    }
}

// On an English station the saved journal's header was German ("Typ Position Bezeichnung ..."): a spreadsheet shows
// the file as it is, so the header is written in the user's language; the lines below stay as booked.
TEST_F(ImportJournalTest, TheSavedHeaderSpeaksTheUsersLanguage)
{
    LanguageScope english(lngEnglish, true);
    book(4, 10, "Schlüssel", "1", true, "3", "3");
    TMandantInfoRec entry;
    entry.dataPath = dir.file("daten");
    std::string path;
    const auto lines = journal();
    ASSERT_TRUE(asClient(entry, [&] { return SaveImportJournal(lines, path); }));
    EXPECT_EQ(testsupport::readFileBytes(path), "\xEF\xBB\xBF"
                                                "Type\tPosition\tDesignation\tNew\tBooking\tTotal\r\n"
                                                "Key\t1\tSchlüssel\t3\t+3\t3\r\n");
}

TEST_F(ImportJournalTest, ShortNameNeverLeadsOutOfTheDataFolder)
{
    const std::string base = dir.file("daten");
    // Steps to the parent folder, separators of both kinds, a drive letter and bare dots: each
    // must end up inside one folder name directly below the data path.
    for (const char* shortName : {"../../x", "a/b", "..", "c:\\d", "."}) {
        TMandantInfoRec entry;
        entry.shortName = shortName;
        entry.dataPath = base;
        // No database open: the register entry's folders.
        TMiniDB* const open = std::exchange(MainDB, nullptr);
        const TMandantInfoRec* const current = std::exchange(gCurrentClientEntry, &entry);
        const std::string folder = importJournalFolder().value_or(std::string());
        // Restored before the assertion, which leaves the test on failure and would otherwise
        // leave the global pointing to a local entry.
        gCurrentClientEntry = current;
        MainDB = open;
        ASSERT_FALSE(folder.empty()) << shortName;
        const std::filesystem::path p(folder);
        // The folder ends in a slash, so the first parent_path only drops that slash and the
        // second one reaches the data path.
        EXPECT_EQ(p.parent_path().parent_path().string(), base) << folder;
        const std::string component = p.parent_path().filename().string();
        EXPECT_EQ(component.find('/'), std::string::npos) << folder;
        EXPECT_EQ(component.find('\\'), std::string::npos) << folder;
        EXPECT_EQ(component.rfind("ImportJournal-", 0), 0u) << folder;
    }
}

TEST_F(ImportJournalTest, DoneInfoJoinsItsThreeTexts)
{
    ShowImportDoneInfo();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Information);
    // A double carriage return separates the three texts; a single one breaks a line within a
    // text.
    EXPECT_EQ(dialogs.last().text,
              "Die Datei wurde verarbeitet.\r\rBitte vergleichen Sie den Import mit Ihren Unterlagen\rauf "
              "Vollständigkeit und Richtigkeit.\r\rFalls Ihnen Abweichungen auffallen, senden Sie Ihre Datei bitte\ran "
              "Olvar, um den Import angleichen zu können.");
}

} // namespace
