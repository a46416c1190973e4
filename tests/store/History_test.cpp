// History lines and the yearly history logs: the line format of the writers, enciphering, references, listing,
// searching, deleting, backing up and anonymising, and the lock they take.
#include "CoreModelTestSupport.h"
#include "support/TestPaths.h"

#include "foundation/CommaText.h"
#include "foundation/LogLineCodec.h"
#include "foundation/Utf16.h"
#include "foundation/LogFileReads.h"
#include "foundation/Scramble.h"
#include "foundation/StringList.h"
#include "store/AccessProtectUnit.h"
#include "store/HistoryJournal.h"
#include "store/HistoryUnit.h"
#include "store/LogFilesLock.h"
#include "store/TimeBackUnit.h"
#include "store/RecordLockSet.h"
#include "store/MiniDBGuards.h"
#include "store/KeySystems.h"
#include "store/StoredValue.h"
#include "store/SaveSteps.h"
#include "support/FixtureLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

const std::string kNbsp = "\xC2\xA0";
const std::string kNow = "2024-03-05" + kNbsp + "14:07:09";

std::string scrambled(const std::string& name)
{
    return shiftScramble(name);
}

std::string utcNow()
{
    std::string utc;
    todayAsBase32(utc);
    return utc;
}

std::vector<std::string> listed(const TStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.strings(i));
    return out;
}

class HistoryTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        setLogFileErrorReport([](const std::string&) {});
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder());
        setHistoryPump(nullptr);
    }
    void TearDown() override
    {
        HistoryUnitShutdown();
        setHistoryPump(nullptr);
        uninstallLogFilesAccessLock();
        setLogFileErrorReport(nullptr);
        CoreModelTest::TearDown();
    }
    std::string folder() const { return dir.path().string() + "/"; }
    std::string yearFile(int year) const { return folder() + "Log" + std::to_string(year) + ".cvl"; }

    // The lines of a year as another workstation reads them from disk.
    std::vector<std::string> readBack(const std::string& key)
    {
        TLogFilesList other;
        other.setLocation(folder(), "Log", ".cvl", false);
        const TStringList* lines = other.getLines(key);
        return lines ? listed(*lines) : std::vector<std::string>{};
    }
    // Forgets every file object, as a new run would.
    void reopen()
    {
        OpenHistoryLog(folder() + "elsewhere/");
        OpenHistoryLog(folder());
    }
    std::string head(std::int64_t kind, std::int64_t id, const std::string& name)
    {
        std::string h;
        HistoryHead(h, kind, id, name);
        return h;
    }
};

TEST_F(HistoryTest, WritersGiveTheirItemsInOrder)
{
    SetHistoryUser(7, "Anna");
    const std::string user = "u=i=7;n=" + scrambled("Anna");
    const std::string o = "o=c=4;i=12;n=" + scrambled("Tor");
    const std::string utc = "utc=" + utcNow();
    struct Case {
        std::function<void()> write;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases{
        {[] { HistoryLogNew(fixtureLines(), 4, 12, "Tor", "3/5"); }, {"a=New", "d=" + kNow, o, user, "stock=3/5", utc}},
        {[] { HistoryLogNew(fixtureLines(), 4, 12, "Tor", ""); }, {"a=New", "d=" + kNow, o, user, utc}},
        {[] { HistoryLogDelete(fixtureLines(), 4, 12, "Tor"); }, {"a=Del", "d=" + kNow, o, user, utc}},
        {[] { HistoryLogTotal(fixtureLines(), 4, 12, "Tor", 6, ""); },
         {"a=Total", "d=" + kNow, o, user, "cnt=6", "stock=", utc}},
        {[] { HistoryLogInventory(fixtureLines(), 4, 12, "Tor", "2/6", "zwei fehlen"); },
         {"a=Inv", "d=" + kNow, utc, o, user, "stock=2/6", "r=zwei fehlen"}},
        {[] { HistoryLogInventory(fixtureLines(), 4, 12, "Tor", "2/6", ""); },
         {"a=Inv", "d=" + kNow, utc, o, user, "stock=2/6"}},
        {[] { HistoryLogRename(fixtureLines(), 4, 12, "Alt, Tor", "Tor"); },
         {"a=Ren", "d=" + kNow, o, "oldName=Alt, Tor", user, utc}},
        {[] { HistoryLogLogin(4, 12, "Tor"); }, {"a=Login", "d=" + kNow, o, user, utc}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].write();
        std::string line;
        GetHistoryLine(line, HistoryReference(2024, static_cast<int>(i) + 1));
        EXPECT_EQ(splitCommaText(line), cases[i].items) << line;
    }

    SetHistoryUser(0, "");
    HistoryLogDelete(fixtureLines(), 4, 12, "Tor");
    std::string line;
    GetHistoryLine(line, HistoryReference(2024, static_cast<int>(cases.size()) + 1));
    EXPECT_EQ(line, "a=Del,d=" + kNow + "," + o + "," + utc) << "no user item, and the no-break space needs no quotes";
}

TEST_F(HistoryTest, LinesAreEncipheredOnDiskAndRoundTrip)
{
    const std::string text = "a=New,d=" + kNow + ",o=c=5;i=30;n=" + scrambled("Jörg Müller") + ",utc=X";
    ASSERT_TRUE(AddHistoryLineOfNoChange("2024", text, true));
    ASSERT_TRUE(AddHistoryLineOfNoChange("2024", "a=Login,second", true));

    const std::vector<std::string> disk = fileLines(yearFile(2024));
    ASSERT_EQ(disk.size(), 3u);
    EXPECT_EQ(disk[0], "\x01");
    EXPECT_EQ(disk[1].rfind("z=", 0), 0u);
    EXPECT_EQ(disk[1].find("a=New"), std::string::npos);
    EXPECT_EQ(readBack("2024"), (std::vector<std::string>{"\x01", text, "a=Login,second"}));

    // One changed hex digit spoils that line alone.
    std::string bytes = testsupport::readFileBytes(yearFile(2024));
    const std::size_t digit = bytes.find("z=") + 6;
    bytes[digit] = bytes[digit] == 'A' ? 'B' : 'A';
    testsupport::writeFileBytes(yearFile(2024), bytes);
    EXPECT_EQ(readBack("2024"), (std::vector<std::string>{"\x01", "", "a=Login,second"}));
}

TEST_F(HistoryTest, PlainLinesWithTheCipherOff)
{
    ASSERT_TRUE(AddHistoryLineOfNoChange("2024", "a=Login,d=" + kNow, false));
    EXPECT_EQ(fileLines(yearFile(2024)), (std::vector<std::string>{"\x01", "a=Login,d=2024-03-05&#160;14:07:09"}));
    EXPECT_EQ(readBack("2024")[1], "a=Login,d=" + kNow);
}

TEST_F(HistoryTest, HeadsReplaceSemicolonsAndReadBack)
{
    const std::string h = head(4, 12, "Tor;Nord");
    EXPECT_EQ(h, "c=4;i=12;n=" + scrambled("Tor,Nord"));
    THistoryDataTermRec rec;
    ParseHistoryHead(h, rec);
    EXPECT_EQ(rec.itemClass, 4);
    EXPECT_EQ(rec.id, 12);
    EXPECT_EQ(rec.name, "Tor,Nord");

    struct Case {
        std::string head;
        std::int64_t kind, id;
        std::string name;
    };
    for (const Case& c : {Case{"", 0, 0, ""}, Case{"c=x;i=-4;n=", 0, 0, ""},
                          Case{"i=9;n=" + scrambled("Anna"), 0, 9, "Anna"}, Case{"c=5;i=abc", 5, 0, ""}}) {
        ParseHistoryHead(c.head, rec);
        EXPECT_EQ(rec.itemClass, c.kind) << c.head;
        EXPECT_EQ(rec.id, c.id) << c.head;
        EXPECT_EQ(rec.name, c.name) << c.head;
    }

    const std::int32_t key = named(4, "Haupt;schlüssel");
    std::string ofItem;
    HistoryHeadOfItem(ofItem, key);
    EXPECT_EQ(ofItem, head(4, key, db.getDisplayName(key)));
}

// A head names its record the way a stored value is written, so that every workstation writes the same bytes for
// a name and reads back what another one wrote, characters outside the code page included.
TEST_F(HistoryTest, HeadNamesTakeTheStoredValueEncodingAndReadBackFromTheFile)
{
    const std::vector<std::string> names{"M\xC3\xBCller, J\xC3\xBCrgen", "Klime\xC4\x8D"
                                                                         "ek, Ji\xC5\x99\xC3\xAD"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::int64_t id = 30 + static_cast<std::int64_t>(i);
        EXPECT_EQ(head(5, id, names[i]), "c=5;i=" + std::to_string(id) + ";n=" + encodeStoredValue(names[i]));
        HistoryLogNew(fixtureLines(), 5, static_cast<std::int32_t>(id), names[i], "");
    }
    const std::vector<std::string> lines = readBack("2024");
    ASSERT_EQ(lines.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::vector<std::string> items = splitCommaText(lines[i + 1]);
        ASSERT_GE(items.size(), 3u);
        ASSERT_TRUE(items[2].starts_with("o=")) << items[2];
        EXPECT_EQ(items[2].substr(2), head(5, 30 + static_cast<std::int64_t>(i), names[i]));
        THistoryDataTermRec rec;
        ParseHistoryHead(std::string_view(items[2]).substr(2), rec);
        EXPECT_EQ(rec.id, 30 + static_cast<std::int64_t>(i));
        EXPECT_EQ(rec.name, names[i]);
    }
    reopen();
    TStringList persons;
    CollectHistoryNames(5, "", persons);
    EXPECT_EQ(listed(persons), (std::vector<std::string>{names[1], names[0]}));
}

TEST_F(HistoryTest, FilterText)
{
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> cases{
        {4, 0, "=c=4;"}, {0, 12, "i=12;"}, {5, 30, "=c=5;i=30;"}, {0, 0, ""}};
    for (const auto& [kind, id, text] : cases) {
        std::string filter;
        HistoryFilter(filter, kind, id);
        EXPECT_EQ(filter, text);
    }
}

TEST_F(HistoryTest, ReferencesAddressYearAndLine)
{
    EXPECT_EQ(HistoryReference(2024, 0), 1061158912);
    EXPECT_EQ(HistoryReference(2024, 524287), 1061158912 + 524287);
    EXPECT_EQ(HistoryReference(2024, 524288), 0) << "an index beyond 19 bits";
    EXPECT_EQ(HistoryReferenceYear(1061158912 + 5), 2024);
    EXPECT_EQ(HistoryReferenceIndex(1061158912 + 5), 5);
    EXPECT_FALSE(IsValidHistoryReference(996147199));
    EXPECT_TRUE(IsValidHistoryReference(996147200));

    HistoryLogLogin(1, 3, "anna");
    std::string line;
    GetHistoryLine(line, HistoryReference(2024, 1));
    EXPECT_EQ(line.rfind("a=Login,", 0), 0u);
    for (std::int32_t bad : {996147199, 0, -5, HistoryReference(2024, 2), HistoryReference(2023, 1)}) {
        GetHistoryLine(line, bad);
        EXPECT_EQ(line, "") << bad;
    }
}

TEST_F(HistoryTest, ListingFiltersByRecordInAnyHeadAndCarriesReferences)
{
    HistoryLogNew(fixtureLines(), 4, 12, "Tor", "1/1");
    HistoryLogNew(fixtureLines(), 5, 30, "Meier", "");
    std::string transfer = "a=Trans2";
    AppendHistoryItem(transfer, "d", "2024-03-05");
    AppendHistoryItem(transfer, "o", head(4, 13, "Tür"));
    AppendHistoryItem(transfer, "dest", head(5, 30, "Meier"));
    ASSERT_TRUE(AddHistoryLineOfNoChange("2024", transfer, true));

    TStringList list;
    ListHistory(5, 30, list);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.objectInt(0), HistoryReference(2024, 2));
    EXPECT_EQ(list.strings(1), transfer);
    EXPECT_EQ(list.objectInt(1), HistoryReference(2024, 3));

    TStringList keys;
    ListHistory(4, 0, keys);
    EXPECT_EQ(keys.count(), 2);

    TStringList all;
    ListHistory(0, 0, all);
    EXPECT_EQ(all.count(), 4) << "every line of the file, its head line included";
}

TEST_F(HistoryTest, LineOfAnEarlierYearGoesToItsFileAndExtendsTheYearList)
{
    RefreshHistoryYears();
    EXPECT_EQ(HistoryYears(), std::vector<int>{2024});
    ASSERT_TRUE(AddHistoryLineOfNoChange("2022", "a=Trans3,d=2022-12-30", true));
    EXPECT_TRUE(fs::exists(yearFile(2022)));
    EXPECT_EQ(HistoryYears(), (std::vector<int>{2022, 2024}));
    EXPECT_EQ(HistoryYearsText(), "2022\r\n2024");

    TStringList all;
    ListHistory(0, 0, all);
    ASSERT_EQ(all.count(), 2);
    EXPECT_EQ(all.objectInt(1), HistoryReference(2022, 1)) << "oldest year first";
}

// A handover dated in a year the built list lacks is listed at once, whether its file is new, only buffered in an
// open bracket (a handover with its receipt), in memory for good (the demo client's switched-off log), between two
// listed years, or in a later year.
struct UnlistedYearCase {
    const char* name;
    const char* lineYear;
    int existingYear; // a file there before the list is built; 0 none
    bool bracket;
    bool switchedOff;
};

class HistoryUnlistedYearTest : public HistoryTest, public ::testing::WithParamInterface<UnlistedYearCase>
{
};

TEST_P(HistoryUnlistedYearTest, ItsLineIsListedAtOnce)
{
    const UnlistedYearCase& c = GetParam();
    if (c.existingYear != 0)
        testsupport::writeFileBytes(yearFile(c.existingYear), "\x01\r\n");
    if (c.switchedOff)
        gHistoryLog->setEnabled(false);
    TStringList before;
    ListHistory(0, 0, before); // builds the year list
    if (c.bracket)
        gHistoryLog->beginUpdate();
    const std::string line = std::string("a=Trans3,d=") + c.lineYear + "-06-01,o=c=4;i=9;n=";
    (void)AddHistoryLineOfNoChange(c.lineYear, line, true);

    TStringList key;
    ListHistory(4, 9, key);
    ASSERT_EQ(listed(key), std::vector<std::string>{line});
    EXPECT_EQ(HistoryReferenceYear(key.objectInt(0)), std::stoi(c.lineYear));
    if (c.bracket)
        gHistoryLog->endUpdate();
    gHistoryLog->setEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(Years, HistoryUnlistedYearTest,
                         ::testing::Values(UnlistedYearCase{"EarlierYearInABracket", "2020", 0, true, false},
                                           UnlistedYearCase{"EarlierYearOfASwitchedOffLog", "2020", 0, false, true},
                                           UnlistedYearCase{"YearBetweenListedOnes", "2022", 2021, false, false},
                                           UnlistedYearCase{"LaterYear", "2025", 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryTest, YearListReachesBackThirtyYears)
{
    for (int year = 1990; year <= 2023; ++year)
        testsupport::writeFileBytes(yearFile(year), "\x01\r\n");
    RefreshHistoryYears();
    ASSERT_EQ(HistoryYears().size(), 31u);
    EXPECT_EQ(HistoryYears().front(), 1994);
    EXPECT_EQ(HistoryOldestYear(), 1994);
    EXPECT_EQ(HistoryYears().back(), 2024);
}

TEST_F(HistoryTest, CollectedNamesCarryIdsSortedWithoutDuplicates)
{
    SetHistoryUser(7, "Anna");
    HistoryLogNew(fixtureLines(), 5, 30, "Meier", "");
    HistoryLogDelete(fixtureLines(), 5, 30, "Meier");
    HistoryLogNew(fixtureLines(), 5, 31, "Müller", "");
    HistoryLogNew(fixtureLines(), 4, 12, "Tor", "");
    ASSERT_TRUE(AddHistoryLineOfNoChange("2023", "a=Del,o=" + head(5, 29, "Alt"), true));

    TStringList persons;
    CollectHistoryNames(5, "", persons);
    ASSERT_EQ(listed(persons), (std::vector<std::string>{"Alt", "Meier", "Müller"}));
    EXPECT_EQ(persons.objectInt(0), 29);
    EXPECT_EQ(persons.objectInt(2), 31);
    EXPECT_FALSE(persons.sorted());

    TStringList filtered;
    CollectHistoryNames(0, "ME", filtered);
    EXPECT_EQ(listed(filtered), std::vector<std::string>{"Meier"});

    TStringList users;
    CollectHistoryNames(0, "ANNA", users);
    ASSERT_EQ(listed(users), std::vector<std::string>{"Anna"}) << "the user head, after o did not match";
    EXPECT_EQ(users.objectInt(0), 7);
}

TEST_F(HistoryTest, DeletingALineKeepsTheReferencesOfTheOthers)
{
    for (const char* name : {"A", "B", "C", "D", "E"})
        HistoryLogNew(fixtureLines(), 4, 12, name, "");
    std::string fourBefore;
    GetHistoryLine(fourBefore, HistoryReference(2024, 4));

    const std::vector<std::int32_t> refs{HistoryReference(2024, 3), HistoryReference(2023, 2),
                                         HistoryReference(2024, 40), 0, -1};
    EXPECT_EQ(DeleteHistoryLines("2024", refs), 1);

    std::string line;
    GetHistoryLine(line, HistoryReference(2024, 3));
    EXPECT_EQ(line, "");
    GetHistoryLine(line, HistoryReference(2024, 4));
    EXPECT_EQ(line, fourBefore);
    const std::vector<std::string> disk = readBack("2024");
    ASSERT_EQ(disk.size(), 6u);
    EXPECT_EQ(disk[3], "");
    EXPECT_EQ(disk[4], fourBefore);
    EXPECT_EQ(fileLines(yearFile(2024))[0], "\x01") << "the head line stays";

    HistoryLogNew(fixtureLines(), 4, 12, "F", "");
    GetHistoryLine(line, HistoryReference(2024, 6));
    EXPECT_NE(line.find("a=New"), std::string::npos) << "appending goes on after the rewrite";
    EXPECT_EQ(DeleteHistoryLines("2024", {HistoryReference(2024, 99)}), 0);
}

TEST_F(HistoryTest, DeletionDoesNothingWhileTheListIsDisabled)
{
    HistoryLogNew(fixtureLines(), 4, 12, "A", "");
    gHistoryLog->setEnabled(false);
    EXPECT_EQ(DeleteHistoryLines("2024", {HistoryReference(2024, 1)}), 0);
    gHistoryLog->setEnabled(true);
    EXPECT_NE(readBack("2024")[1], "");
}

class HistoryBackup : public HistoryTest
{
protected:
    std::string target() const { return folder() + "backup/"; }
};

TEST_F(HistoryBackup, CopiesEveryYearFileWhole)
{
    ASSERT_TRUE(AddHistoryLineOfNoChange("2023", "a=Del,x=1", true));
    gHistoryLog->beginUpdate();
    HistoryLogNew(fixtureLines(), 4, 12, "A", "");
    ASSERT_TRUE(BackupHistory(target())) << "buffered lines are written first";
    gHistoryLog->endUpdate();
    for (int year : {2023, 2024})
        EXPECT_EQ(testsupport::readFileBytes(target() + "Log" + std::to_string(year) + ".cvl"),
                  testsupport::readFileBytes(yearFile(year)));
}

TEST_F(HistoryBackup, TargetOfEqualOrGreaterSizeBecomesAnExactCopy)
{
    HistoryLogNew(fixtureLines(), 4, 12, "A", "");
    HistoryLogNew(fixtureLines(), 4, 12, "B", "");
    const std::string source = testsupport::readFileBytes(yearFile(2024));
    fs::create_directories(target());
    const std::string copy = target() + "Log2024.cvl";

    testsupport::writeFileBytes(copy, std::string(source.size(), 'x'));
    ASSERT_TRUE(CopyFileChecked(yearFile(2024), copy));
    EXPECT_EQ(testsupport::readFileBytes(copy), source) << "equal size is not up to date";

    ASSERT_EQ(DeleteHistoryLines("2024", {HistoryReference(2024, 1)}), 1);
    ASSERT_TRUE(BackupHistory(target()));
    EXPECT_EQ(testsupport::readFileBytes(copy), testsupport::readFileBytes(yearFile(2024)))
        << "no surplus bytes of the longer old copy";
}

TEST_F(HistoryBackup, FailedCopyKeepsTheOldBackup)
{
    fs::create_directories(target());
    const std::string copy = target() + "Log2024.cvl";
    testsupport::writeFileBytes(copy, "old backup");
    fs::create_directories(folder() + "unreadable.cvl");
    EXPECT_FALSE(CopyFileChecked(folder() + "unreadable.cvl", copy));
    EXPECT_FALSE(CopyFileChecked(folder() + "missing.cvl", copy));
    EXPECT_EQ(testsupport::readFileBytes(copy), "old backup");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target()))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file left behind";
}

class HistoryAnonymize : public HistoryTest
{
protected:
    void writePersonLines()
    {
        std::string issue = "a=Trans2";
        AppendHistoryItem(issue, "d", "2022-05-01");
        AppendHistoryItem(issue, "o", head(4, 12, "Tor"));
        AppendHistoryItem(issue, "dest", head(5, 30, "Jörg Müller"));
        ASSERT_TRUE(AddHistoryLineOfNoChange("2022", issue, true));
        HistoryLogRename(fixtureLines(), 5, 30, "Jörg Mueller", "Jörg Müller");
        HistoryLogNew(fixtureLines(), 5, 31, "Eva Berg", "");
        reopen();
    }
    const std::string deleted = scrambled("(deleted)");
};

TEST_F(HistoryAnonymize, ReplacesThePersonInEveryYearFileAndDropsOldNames)
{
    writePersonLines();
    ASSERT_EQ(gHistoryLog->count(), 0) << "no year file touched in this run";
    ASSERT_TRUE(AnonymizeInHistory(30));

    const std::vector<std::string> older = splitCommaText(readBack("2022")[1]);
    EXPECT_EQ(older[3], "dest=c=5;i=30;n=" + deleted);
    EXPECT_EQ(older[2], "o=" + head(4, 12, "Tor"));

    const std::vector<std::string> current = readBack("2024");
    EXPECT_EQ(splitCommaText(current[1]),
              (std::vector<std::string>{"a=Ren", "d=" + kNow, "o=c=5;i=30;n=" + deleted, "utc=" + utcNow()}));
    EXPECT_NE(current[2].find(scrambled("Eva Berg")), std::string::npos) << "another person stays";

    const std::string before = testsupport::readFileBytes(yearFile(2024));
    ASSERT_TRUE(AnonymizeInHistory(30));
    EXPECT_EQ(testsupport::readFileBytes(yearFile(2024)), before) << "nothing left to replace, nothing rewritten";
}

TEST_F(HistoryAnonymize, UnreadableYearAnswersFalseButTheOthersAreDone)
{
    writePersonLines();
    fs::create_directories(yearFile(2023));
    if (::geteuid() != 0) {
        testsupport::writeFileBytes(yearFile(2021), "\x01\r\n");
        fs::permissions(yearFile(2021), fs::perms::none);
    }
    EXPECT_FALSE(AnonymizeInHistory(30));
    EXPECT_NE(readBack("2022")[1].find(deleted), std::string::npos);
    EXPECT_NE(readBack("2024")[1].find(deleted), std::string::npos);
}

TEST_F(HistoryAnonymize, StopsWhenTheApplicationIsEnding)
{
    writePersonLines();
    setHistoryPump([] { return false; });
    EXPECT_FALSE(AnonymizeInHistory(30));
    EXPECT_EQ(readBack("2022")[1].find(deleted), std::string::npos);
}

// Year logs of the earlier program (UTF-16): one still in that form, which the anonymising rewrites and so keeps as
// its ".bak", and one an earlier append converted, its ".bak" beside it. Afterwards no file names the person, and each
// copy keeps the other lines, in the earlier form.
TEST_F(HistoryAnonymize, NoCopyOfAYearLogInTheEarlierFormNamesThePerson)
{
    const auto line = [this](const std::string& day, std::int64_t id, const std::string& name) {
        std::string text = "a=Ren";
        AppendHistoryItem(text, "d", day);
        AppendHistoryItem(text, "o", head(5, id, name));
        AppendHistoryItem(text, "oldName", name + " alt");
        return text;
    };
    const auto earlierForm = [](const std::vector<std::string>& lines) {
        std::string bytes = "\xFF\xFE";
        for (const std::string& text : lines)
            bytes += unitsToUtf16LEBytes(utf8ToUtf16(text + "\r\n"));
        return bytes;
    };
    for (const int year : {2022, 2023})
        testsupport::writeFileBytes(yearFile(year),
                                    earlierForm({line(std::to_string(year) + "-01-02", 30, "Jörg Müller"),
                                                 line(std::to_string(year) + "-01-03", 31, "Eva Berg")}));
    {
        const TLogWriteAccess access;
        ASSERT_TRUE(convertUtf16LogFile(access, yearFile(2022)));
    }
    ASSERT_TRUE(fs::exists(yearFile(2022) + ".bak"));
    ASSERT_TRUE(AnonymizeInHistory(30));

    for (const std::string& file : {yearFile(2022), yearFile(2022) + ".bak", yearFile(2023), yearFile(2023) + ".bak"}) {
        SCOPED_TRACE(file);
        std::string bytes;
        ASSERT_EQ(readLogFile(file, bytes), TLogRead::Read); // as a reader takes it: one in UTF-16 converted
        std::string text;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = std::min(bytes.find("\r\n", at), bytes.size());
            std::string decoded = bytes.substr(at, end - at);
            decodeLogLine(decoded);
            text += decoded + "\n";
            at = end + 2;
        }
        EXPECT_EQ(text.find(scrambled("Jörg Müller")), std::string::npos);
        EXPECT_EQ(text.find("Jörg Müller alt"), std::string::npos);
        EXPECT_NE(text.find("o=c=5;i=30;n=" + deleted), std::string::npos);
        EXPECT_NE(text.find(scrambled("Eva Berg")), std::string::npos) << "another person stays";
        if (file.ends_with(".bak")) {
            EXPECT_TRUE(testsupport::readFileBytes(file).starts_with("\xFF\xFE")) << "in the earlier form";
        }
    }
}

// A second workstation holding the write access of a client database, driven line by line.
class DbClient : public testsupport::LineChild
{
public:
    explicit DbClient(const std::string& dataFile)
        : LineChild(std::string(TEST_PROGS_DIR) + "/store_dbclient", {dataFile, "bert", "pc2"}, "quit")
    {
    }
};

TEST_F(HistoryTest, LogFilesTakeTheLockOfTheClientDatabaseOpenNow)
{
    // The fixture's database was the first opened in the run; the user then switches to another client.
    testsupport::TempDir second;
    TMiniDB client;
    ASSERT_TRUE(client.openDB(second.path().string(), "Data-Sued", "Clavora"));
    MainDB = &client;
    OpenHistoryLog(second.path().string() + "/");
    ASSERT_NE(GlobalAccessProtection, client.writeAccess());
    EXPECT_EQ(CurrentDataAccessLock(), client.writeAccess());

    HistoryLogNew(fixtureLines(), 4, 12, "A", "");
    DbClient other(client.fileName());
    ASSERT_TRUE(other.ready());
    ASSERT_EQ(other.send("open"), "open 1");
    ASSERT_EQ(other.send("begin"), "begin 1");

    EXPECT_FALSE(AddHistoryLineOfNoChange("2024", "a=Login,while=held", true))
        << "the other client's lock holder blocks";
    EXPECT_EQ(gHistoryLog->findOrAdd("2024", false)->bufferedBytes() > 0, true) << "the line waits";
    EXPECT_EQ(DeleteHistoryLines("2024", {HistoryReference(2024, 1)}), 0);
    EXPECT_FALSE(BackupHistory(folder() + "backup"));
    EXPECT_FALSE(AnonymizeInHistory(30));

    EXPECT_TRUE(HistoryLinesBuffered());
    ASSERT_EQ(other.send("end"), "end");
    FlushHistoryLogs();
    EXPECT_FALSE(HistoryLinesBuffered());
    EXPECT_EQ(fileLines(second.path().string() + "/Log2024.cvl").size(), 3u);
    MainDB = &db;
    client.closeDB();
    EXPECT_EQ(CurrentDataAccessLock(), GlobalAccessProtection);
}

// The logs' own lock: a data file opened through a link to its folder writes the same logs as the file opened by its
// own name, and takes the same lock, named after the logs' resolved place; another station that holds it keeps
// every log access out. A log access of a past state takes none of it.
TEST_F(HistoryTest, TheLogLockBelongsToTheLogsPlace)
{
    testsupport::TempDir second;
    const std::filesystem::path real = second.path() / "real";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, second.path() / "link");
    const std::string lockFile = (std::filesystem::canonical(real) / "Log.wpl").string();
    for (const std::string& folder : {(second.path() / "link").string(), real.string()}) {
        SCOPED_TRACE(folder);
        TMiniDB client;
        ASSERT_TRUE(client.openDB(folder, "Data", "Clavora"));
        MainDB = &client;
        OpenHistoryLog(folder + "/");
        TAccessProtection station(lockFile); // another workstation
        std::int32_t ticket = 0;
        {
            TLogFilesLock access;
            ASSERT_TRUE(access.held());
            EXPECT_FALSE(station.TryOnce(ticket)) << "the log access holds the logs' lock";
        }
        ASSERT_TRUE(station.TryOnce(ticket)) << "and gives it back";
        station.Finish(ticket);
        MainDB = &db;
        client.closeDB();
    }
    OpenHistoryLog(folder());
}

// A site that opened a client up for its users set the rights of its files by hand; each user's umask still keeps
// what the user makes to itself. A lock file made new by the first station that needs it - the write lock, the
// record locks, the logs' lock - is as open as the files it stands beside: the write lock as the data file, the others
// as the write lock. Before, each was 0644, which refused every other user's history lines or saves.
TEST_F(HistoryTest, LockFilesMadeNewAreAsOpenAsTheFilesTheSiteOpenedUp)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        fs::perms data;
        bool lockFilesOpenedUp; // the write and record locks there already, set to 0666 by hand
    };
    const mode_t umaskBefore = ::umask(022);
    for (const Case& c : {Case{"the data file opened up", fs::perms(0666), false},
                          Case{"the lock files opened up", fs::perms(0644), true}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir site;
        const std::string data = site.file("Data.cvd");
        testsupport::writeFileBytes(data, "LastID=0\r\nFileTitle=Site\r\nAppName=Clavora\r\nAppOptions=\r\n");
        fs::permissions(data, c.data);
        if (c.lockFilesOpenedUp) {
            for (const char* extension : {".wpf", ".wpi"}) {
                testsupport::writeFileBytes(data + extension, "");
                fs::permissions(data + extension, fs::perms(0666));
            }
        }
        {
            TMiniDB client;
            ASSERT_TRUE(client.openDB(site.path().string(), "Data", "Clavora"));
            MainDB = &client;
            OpenHistoryLog(site.path().string() + "/");
            {
                TLogFilesLock access;
                ASSERT_TRUE(access.held());
            }
            for (const std::string& lock : {data + ".wpf", data + ".wpi", site.file("Log.wpl")})
                EXPECT_EQ(fs::status(lock).permissions(), fs::perms(0666)) << lock;
            MainDB = &db;
        }
    }
    ::umask(umaskBefore);
    OpenHistoryLog(folder());
}

// A history line given up at the log lock (another station holds it) wrote nothing: the group kept for it beside the
// data file is written at the next settle, not searched for, also where that station appended an equal line since.
TEST_F(HistoryTest, ALineGivenUpAtTheLogLockIsWrittenBesideAnEqualLineOfAnotherStation)
{
    const std::string text = "a=Login,u=A";
    ASSERT_TRUE(AddHistoryLineOfNoChange("2024", text, true));
    {
        TAccessProtection station((std::filesystem::canonical(dir.path()) / "Log.wpl").string());
        std::int32_t ticket = 0;
        ASSERT_TRUE(station.TryOnce(ticket));
        EXPECT_FALSE(AddHistoryLineOfNoChange("2024", text, true));
        std::string line;
        encodeLogLine(line, text, true);
        station.Finish(ticket);
        ASSERT_TRUE(appendToLogFile(yearFile(2024), line + "\r\n")); // that station's own line, the same text
    }
    ASSERT_TRUE(std::filesystem::exists(db.fileName() + ".wph")) << "kept beside the data file";
    EXPECT_TRUE(completeHistoryJournal(db));
    EXPECT_FALSE(std::filesystem::exists(db.fileName() + ".wph"));
    const std::vector<std::string> lines = readBack("2024");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), text), 3);
}

} // namespace

namespace
{

// An update bracket given up: the data file, the history and change logs stay as they were, memory holds the file
// again, and the write access and record locks go back as on any end.
class DroppedChangeTest : public HistoryTest
{
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        // With a change log every save carries its lines through the journal beside the data file.
        ASSERT_NE(startTimeback(db, folder() + "TimeTravel/"), nullptr);
        LoadKeySystemNames();
        db.flushCacheAndSaveDB();
    }

    // A change saved while another station holds the logs' lock (keptBefore: from before the change, a line of no
    // change given up first), that station then appending lines equal to those kept: each stands twice after the
    // settle.
    void expectLinesGivenUpWrittenBesideEqualOnes(bool keptBefore, const std::string& name);

    // Every file of the client's folder with its bytes, the lock files left out.
    std::map<std::string, std::string> files() const { return testsupport::folderFileBytes(dir.path()); }
    // The lines memory holds, as a save would write them.
    std::vector<std::string> memoryLines() const
    {
        std::vector<std::string> lines;
        const TQStringList* list = db.recordList();
        for (int i = 0; list && i < list->count(); ++i)
            lines.push_back((*list)[i]);
        return lines;
    }
    std::vector<std::string> systemNames() const
    {
        TStringList list;
        AddNamedKeySystems(list, false);
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list[i]);
        return out;
    }
};

TEST_F(DroppedChangeTest, AnAbandonedBracketLeavesTheFileAndLogsAsTheyWereAndMemoryAsTheFile)
{
    const std::int32_t house = named(2, "Haus");
    const std::int32_t person = named(5, "Berg");
    db.link(person, house, 5, 2);
    {
        TUpdateBracket made(db);
        ASSERT_TRUE(HistoryLogNew(made, 5, person, "Berg", ""));
    }
    ASSERT_FALSE(db.isModified());
    const std::map<std::string, std::string> before = files();
    ASSERT_EQ(memoryLines(), fileLines(db.fileName()));
    const std::vector<std::string> names = systemNames();
    const std::int32_t lastId = db.lastId();

    for (const bool inner : {false, true}) {
        SCOPED_TRACE(inner ? "an inner bracket abandoned" : "the outermost bracket abandoned");
        {
            TWriteAccess access(db);
            ASSERT_TRUE(access.held());
            TRecordLockSet locks(db);
            ASSERT_EQ(locks.lockAll(), "");
            TUpdateBracket outer(db);
            std::optional<TUpdateBracket> nested;
            if (inner)
                nested.emplace(db);
            TUpdateBracket& change = inner ? *nested : outer;
            const std::int32_t door = named(4, "Tor");
            db.link(door, house, 4, 2);
            db.setField(person, "Abt", "Einkauf");
            ASSERT_TRUE(db.deleteRecord(house));
            ASSERT_GT(KeySystemRecordByName("Anlage Nord"), 0); // a header value and a record
            EXPECT_TRUE(HistoryLogNew(change, 4, door, "Tor", ""));
            db.flushCache();

            change.abandon();
            EXPECT_TRUE(change.abandoned());
            EXPECT_FALSE(change.open());
            EXPECT_FALSE(HistoryLogNew(change, 4, door, "Tor", "")) << "a line after the end is refused";
        }
        EXPECT_EQ(files(), before) << "no data file, journal, history or change-log line written";
        EXPECT_EQ(memoryLines(), fileLines(db.fileName()));
        EXPECT_FALSE(db.isModified());
        EXPECT_FALSE(db.currentChanged());
        EXPECT_EQ(db.updateNesting(), 0);
        EXPECT_EQ(db.lastId(), lastId);
        EXPECT_EQ(db.getField(person, "Abt"), "");
        EXPECT_TRUE(db.isActive(house));
        EXPECT_EQ(systemNames(), names) << "the locking systems' names follow the file";
        EXPECT_FALSE(db.hasWriteAccess());
        EXPECT_EQ(db.itemsLock()->readOwnEntry(), "");
    }

    // The next change saves itself alone: nothing of the dropped one comes back with it.
    {
        TUpdateBracket next(db);
        db.setField(person, "Abt", "Verkauf");
    }
    EXPECT_EQ(memoryLines(), fileLines(db.fileName()));
    EXPECT_EQ(db.getField(person, "Abt"), "Verkauf");
    EXPECT_TRUE(db.isActive(house));
    EXPECT_EQ(db.lastId(), lastId);
    EXPECT_EQ(systemNames(), names);
}

// A change's lines given up at the log lock once its data file is saved (another station holds the lock) wrote
// nothing: the next settle writes its history line and its change-log line whole, not searched for, also where that
// station appended equal ones since. So too where a line of no change kept before stops the change's own lines
// before their append is tried.
TEST_F(DroppedChangeTest, AChangesLinesGivenUpAtTheLogLockAreWrittenBesideEqualLinesOfAnotherStation)
{
    for (const bool keptBefore : {false, true}) {
        SCOPED_TRACE(keptBefore ? "a line of no change kept before" : "the lock taken once the data file is saved");
        expectLinesGivenUpWrittenBesideEqualOnes(keptBefore, keptBefore ? "Tal" : "Berg");
    }
}

void DroppedChangeTest::expectLinesGivenUpWrittenBesideEqualOnes(bool keptBefore, const std::string& name)
{
    TAccessProtection station((std::filesystem::canonical(dir.path()) / "Log.wpl").string());
    std::int32_t ticket = 0;
    bool held = keptBefore && station.TryOnce(ticket);
    if (keptBefore) {
        ASSERT_TRUE(held);
        EXPECT_FALSE(AddHistoryLineOfNoChange(std::to_string(HistoryCurrentYear()), "a=Login,u=" + name, true));
    }
    setSaveStepHook([&](TSaveStep step) {
        if (step == TSaveStep::DataFileWritten && !held)
            held = station.TryOnce(ticket);
    });
    {
        TUpdateBracket made(db);
        const std::int32_t person = named(5, name);
        EXPECT_TRUE(HistoryLogNew(made, 5, person, name, ""));
    }
    setSaveStepHook(nullptr);
    ASSERT_TRUE(held);
    station.Finish(ticket);
    const std::string journal = db.fileName() + ".wph";
    ASSERT_TRUE(std::filesystem::exists(journal)) << "the lines kept beside the data file";
    // That station appends a line equal to each kept one.
    std::map<std::string, std::vector<std::string>> kept; // per log, the texts
    std::ifstream in(journal, std::ios::binary);
    for (std::string row; std::getline(in, row);) {
        const std::size_t tab = row.find('\t');
        if (tab == std::string::npos || row.front() == '@')
            continue;
        std::string text;
        for (std::size_t i = tab + 1; i + 1 < row.size(); i += 2)
            text += static_cast<char>(std::stoi(row.substr(i, 2), nullptr, 16));
        const bool change = row.front() == '=';
        const std::string key = row.substr(change ? 1 : 0, tab - (change ? 1 : 0));
        const std::string log = change ? db.changeLog()->fileNameOf(key) : HistoryFileName(key);
        std::string line;
        encodeLogLine(line, text, !change);
        ASSERT_TRUE(appendToLogFile(log, line + "\r\n"));
        kept[log].push_back(text);
    }
    ASSERT_EQ(kept.size(), 2u) << "a history log and a change log";
    ASSERT_EQ(kept[HistoryFileName(std::to_string(HistoryCurrentYear()))].size(), keptBefore ? 2u : 1u);
    EXPECT_TRUE(completeHistoryJournal(db));
    EXPECT_FALSE(std::filesystem::exists(journal));
    for (const auto& [log, texts] : kept) {
        SCOPED_TRACE(log);
        TLogFile file(nullptr, log, "k", false);
        const std::vector<std::string> lines = listed(file.getLines());
        for (const std::string& text : texts)
            EXPECT_EQ(std::count(lines.begin(), lines.end(), text), 2) << text;
    }
}

} // namespace
