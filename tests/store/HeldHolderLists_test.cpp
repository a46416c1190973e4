// Holder lists kept for one save: many handovers inside an update bracket read and write each list once, and leave
// the same lists, links and file as the same handovers saved one by one.
#include "CoreModelTestSupport.h"

#include "foundation/GuidText.h"
#include "store/AccessProtectUnit.h"
#include "store/HolderLists.h"
#include "store/MiniDBGuards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr TPackedDate kOnMarch1 = packDate(2024, 3, 1);
constexpr TPackedDate kOnJanuary15 = packDate(2024, 1, 15);
constexpr TPackedDate kOnFebruary2 = packDate(2024, 2, 2);

// Holdings of an older file: out of date order, two without GUID, one damaged entry.
std::string olderHolderList(std::int32_t a, std::int32_t b, std::int32_t c)
{
    const std::string e = "E";
    return e + std::to_string(a) + "=1|2024-02-10||alt||K-1||||{00000000-0000-0000-0000-00000000000A};" + e +
           std::to_string(b) + "=2|2024-01-20|2025-01-20|||||08:00:00||{00000000-0000-0000-0000-00000000000B};" + e +
           std::to_string(c) + "=1|2024-02-10;F" + std::to_string(a) + "=1|2023-12-01;" + e + std::to_string(b) +
           "=1|2024-02-10|||D-9";
}

// The GUIDs of a text numbered by their first appearance: two runs that made the same holdings read the same.
std::string withGuidsNumbered(const std::string& text)
{
    static const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
    std::map<std::string, int> numbers;
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), guid);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        out += text.substr(last, static_cast<std::size_t>(it->position()) - last);
        const auto [entry, added] = numbers.emplace(it->str(), static_cast<int>(numbers.size()) + 1);
        out += "G" + std::to_string(entry->second);
        last = static_cast<std::size_t>(it->position() + it->length());
    }
    return out + text.substr(last);
}

std::string bytesOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class HeldHolderListsTest : public CoreModelTest
{
public:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        for (const char* name : {"Meier", "Schulz", "Weber"})
            persons.push_back(named(5, name));
        ring = named(14, "Bund");
    }

    std::string dataFile() const { return (dir.path() / "Daten.cvd").string(); }
    std::int32_t keyWithOlderList(const std::string& name)
    {
        const std::int32_t key = named(4, name);
        db.setField(key, "own", olderHolderList(persons[0], persons[1], persons[2]));
        for (std::int32_t p : persons)
            db.link(key, p, 4, 5);
        db.flushCacheAndSaveDB();
        return key;
    }

    std::string issue(std::int32_t key, THolderRef to, TPackedDate date, std::string_view remark = {})
    {
        std::string guid;
        EXPECT_TRUE(ChangeHolding(guid, key, false, to, 1, date, 0, remark, "", "", "", "", 0, ""));
        return guid;
    }
    std::string change(std::int32_t key, THolderRef of, std::int64_t quantity, std::string_view guid,
                       TPackedDate date = 0, std::string_view documentNumber = {})
    {
        std::string out;
        EXPECT_TRUE(ChangeHolding(out, key, true, of, quantity, date, 0, "", documentNumber, "", "", "", 0, guid));
        return out;
    }
    // The record's list, the links of the key and of every holder, with the GUIDs numbered.
    std::string state(std::int32_t key)
    {
        std::string text =
            withGuidsNumbered(db.getField(key, "own")) + "\n" + db.getLinkText(key, 5) + "|" + db.getLinkText(key, 14);
        for (std::int32_t p : persons)
            text += "|" + std::to_string(db.isLinked(p, 4, key));
        return text + "|" + std::to_string(db.isLinked(ring, 4, key));
    }
    std::vector<std::int32_t> persons;
    std::int32_t ring = 0;
};

class HeldHolderListsScriptTest : public HeldHolderListsTest, public ::testing::WithParamInterface<int>
{
public:
    THolderRef p(int i) const { return {kHolderPerson, persons[static_cast<std::size_t>(i)]}; }
};

using S = HeldHolderListsScriptTest;

// Issues at earlier and later dates, returns by GUID and by holder and date, a loss, a date moved earlier, a key
// ring: each step reads the list the step before left.
std::vector<std::vector<std::function<std::string(S&, std::int32_t, std::vector<std::string>&)>>> scripts()
{
    using Fn = std::function<std::string(S&, std::int32_t, std::vector<std::string>&)>;
    const Fn issueLate = [](S& t, std::int32_t k, auto&) { return t.issue(k, t.p(0), kOnMarch1, "spät"); };
    const Fn issueEarly = [](S& t, std::int32_t k, auto&) { return t.issue(k, t.p(2), kOnJanuary15); };
    const Fn issueRing = [](S& t, std::int32_t k, auto&) { return t.issue(k, {kHolderKeyRing, t.ring}, kOnFebruary2); };
    const Fn returnA = [](S& t, std::int32_t k, auto&) {
        return t.change(k, t.p(0), -1, "{00000000-0000-0000-0000-00000000000A}");
    };
    const Fn moveBEarlier = [](S& t, std::int32_t k, auto&) {
        return t.change(k, t.p(1), 1, "{00000000-0000-0000-0000-00000000000B}", packDate(2023, 11, 30));
    };
    const Fn returnByDate = [](S& t, std::int32_t k, auto&) {
        return t.change(k, t.p(2), -1, "", packDate(2024, 2, 10));
    };
    const Fn returnByDocument = [](S& t, std::int32_t k, auto&) { return t.change(k, t.p(1), -1, "", 0, "D-9"); };
    const Fn loseFirst = [](S& t, std::int32_t k, std::vector<std::string>& g) {
        (void)t.change(k, t.p(0), -1, g.front());
        return t.issue(k, {kHolderLost, t.persons[0]}, 0);
    };
    const Fn returnLastIssued = [](S& t, std::int32_t k, std::vector<std::string>& g) {
        return t.change(k, t.p(2), -1, g.back());
    };
    return {
        {issueLate, issueEarly, returnA, moveBEarlier, issueRing, returnByDate, returnByDocument},
        {issueLate, loseFirst, issueEarly, returnLastIssued, moveBEarlier, moveBEarlier},
        {returnByDocument, returnByDate, returnA, issueRing, issueEarly, issueEarly, issueLate, moveBEarlier},
    };
}

TEST_P(HeldHolderListsScriptTest, OneSaveLeavesTheListsAndLinksThatASaveEachLeft)
{
    const std::int32_t alone = keyWithOlderList("Einzeln");
    const std::int32_t together = keyWithOlderList("Zusammen");
    const auto script = scripts()[static_cast<std::size_t>(GetParam())];
    std::vector<std::string> guids;
    for (const auto& step : script)
        guids.push_back(step(*this, alone, guids));
    const int savesBefore = db.changeCounter();
    {
        TUpdateBracket save(db);
        guids.clear();
        for (const auto& step : script)
            guids.push_back(step(*this, together, guids));
    }
    EXPECT_EQ(db.changeCounter(), savesBefore + 1) << "one save";
    const std::string expected = state(alone);
    EXPECT_EQ(state(together), expected);
    TMiniDB file;
    ASSERT_TRUE(file.openDB(dir.path().string(), "Daten", "Clavora"));
    EXPECT_EQ(withGuidsNumbered(file.getField(together, "own")), withGuidsNumbered(file.getField(alone, "own")));
}

INSTANTIATE_TEST_SUITE_P(Scripts, HeldHolderListsScriptTest, ::testing::Values(0, 1, 2));

// Without new holdings (and so without new GUIDs) the file is the same, byte for byte.
TEST_F(HeldHolderListsTest, OneSaveWritesTheFileThatASaveEachWrote)
{
    const std::int32_t key = named(4, "K");
    db.setField(key, "own",
                olderHolderList(persons[0], persons[1], persons[2]) + "|{00000000-0000-0000-0000-00000000000C}");
    for (std::int32_t p : persons)
        db.link(key, p, 4, 5);
    db.flushCacheAndSaveDB();
    std::string guid;
    ASSERT_TRUE(AssignHoldingGuid(key, "", guid)); // every holding has a GUID now
    const std::string before = bytesOfFile(dataFile());
    const auto steps = [&] {
        (void)change(key, {kHolderPerson, persons[1]}, 1, "{00000000-0000-0000-0000-00000000000B}",
                     packDate(2023, 1, 1));
        (void)change(key, {kHolderPerson, persons[0]}, -1, "{00000000-0000-0000-0000-00000000000A}");
        (void)change(key, {kHolderPerson, persons[2]}, 3, "", packDate(2024, 2, 10));
    };
    steps();
    const std::string eachSaved = bytesOfFile(dataFile());

    std::ofstream(dataFile(), std::ios::binary | std::ios::trunc) << before;
    ASSERT_EQ(db.rereadAfterFailedSave(), ReloadResult::Reloaded);
    {
        TUpdateBracket save(db);
        steps();
    }
    EXPECT_EQ(bytesOfFile(dataFile()), eachSaved);
}

// Inside the save a reader sees every change made so far; the file gets them when the outermost bracket ends.
TEST_F(HeldHolderListsTest, ReadersInsideTheSaveSeeItsChangesAndTheOutermostEndWritesThem)
{
    const std::int32_t key = named(4, "K");
    db.flushCacheAndSaveDB();
    const auto onDisk = [&] {
        TMiniDB file;
        EXPECT_TRUE(file.openDB(dir.path().string(), "Daten", "Clavora"));
        return file.getField(key, "own");
    };
    std::string first;
    {
        TUpdateBracket outer(db);
        {
            TUpdateBracket inner(db);
            first = issue(key, {kHolderPerson, persons[0]}, kOnMarch1);
            (void)issue(key, {kHolderPerson, persons[1]}, kOnMarch1);
        }
        EXPECT_EQ(LoadHoldersOf(key, 0, true)->count(), 2);
        EXPECT_EQ(LoadHoldersOf(key, persons[1], true)->count(), 1);
        EXPECT_EQ(CountIssuedQuantity(key), 2);
        EXPECT_EQ(onDisk(), "") << "an inner end saves nothing";
        (void)change(key, {kHolderPerson, persons[0]}, -1, first);
        // Read as a field or as the record's line, the list is written into the record first.
        EXPECT_EQ(db.getField(key, "own").find(first), std::string::npos);
        std::string line;
        ASSERT_TRUE(db.getRecordLine(key, line));
        EXPECT_NE(line.find("own="), std::string::npos);
        (void)issue(key, {kHolderPerson, persons[2]}, kOnMarch1);
        EXPECT_EQ(LoadHoldersOf(key, 0, true)->count(), 2);
    }
    const std::string saved = onDisk();
    EXPECT_EQ(saved, db.getField(key, "own"));
    EXPECT_EQ(std::count(saved.begin(), saved.end(), ';'), 1);
}

// The save is refused (another workstation holds the write access when the bracket ends): the lists were written
// into their records first, so memory holds the change as the refused save of each handover left it, and a read of
// the file as it is leaves nothing of the kept lists behind.
TEST_F(HeldHolderListsTest, ARefusedSaveKeepsNoListApartFromItsRecord)
{
    const std::int32_t key = keyWithOlderList("K");
    const std::string own = db.getField(key, "own");
    {
        TUpdateBracket save(db);
        (void)issue(key, {kHolderPerson, persons[0]}, kOnMarch1);
        (void)change(key, {kHolderPerson, persons[1]}, -2, "{00000000-0000-0000-0000-00000000000B}");
        EXPECT_EQ(LoadHoldersOf(key, 0, true)->count(), 5);
        TAccessProtection other(dataFile() + ".wpf");
        std::int32_t otherTicket = 0;
        ASSERT_TRUE(other.Start(nullptr, otherTicket));
        save.end();
        other.Finish(otherTicket);
    }
    EXPECT_GE(db.failedSaves(), 1);
    TOwnersInfoList inRecord;
    ASSERT_TRUE(inRecord.parse(db.getField(key, "own"), key, 0, true));
    EXPECT_EQ(inRecord.count(), 5);
    EXPECT_EQ(inRecord.findByGuid("{00000000-0000-0000-0000-00000000000B}"), nullptr);

    ASSERT_EQ(db.rereadAfterFailedSave(), ReloadResult::Reloaded);
    EXPECT_EQ(db.getField(key, "own"), own);
    TUpdateBracket next(db);
    auto read = LoadHoldersOf(key, 0, true);
    EXPECT_EQ(read->count(), 5);
    ASSERT_NE(read->findByGuid("{00000000-0000-0000-0000-00000000000B}"), nullptr);
    EXPECT_EQ(read->findByGuid("{00000000-0000-0000-0000-00000000000B}")->quantity, "2");
}

// Every holder of a key held by many returns it in one save (a "Delete all persons" of them): the key's line loses
// its links where it stands and is moved about once in all, so that the work grows with the holders, not with their
// square; the key ends with no holder, link or holding left.
TEST_F(HeldHolderListsTest, ReturnsOfAKeyHeldByManyMoveItsLineLinearly)
{
    const auto bytesMoved = [this](int holders) {
        const std::int32_t key = named(4, "Eingang " + std::to_string(holders));
        std::vector<std::int32_t> many;
        std::vector<std::string> guids;
        {
            TUpdateBracket made(db);
            std::string own;
            for (int i = 0; i < holders; ++i) {
                many.push_back(named(5, "P" + std::to_string(i)));
                db.link(key, many.back(), 4, 5);
                const std::string number = std::to_string(100000000000 + i);
                guids.push_back("{00000000-0000-0000-0000-" + number + "}");
                own += (i > 0 ? ";E" : "E") + std::to_string(many.back()) + "=1|2024-02-10||||||||" + guids.back();
            }
            db.setField(key, "own", own);
            db.setField(key, "cnt", "0");
        }
        const std::int64_t before = TStringList::bytesMovedInLines();
        {
            TUpdateBracket save(db);
            for (int i = 0; i < holders; ++i) {
                (void)change(key, {kHolderPerson, many[static_cast<std::size_t>(i)]}, -1,
                             guids[static_cast<std::size_t>(i)]);
                db.setField(key, "cnt", std::to_string(i + 1)); // as the handover sets the stock
            }
        }
        const std::int64_t moved = TStringList::bytesMovedInLines() - before;
        EXPECT_EQ(db.getLinkText(key, 5), "");
        EXPECT_EQ(db.getField(key, "own"), "");
        EXPECT_EQ(db.getField(key, "cnt"), std::to_string(holders));
        EXPECT_FALSE(db.isLinked(many.back(), 4, key));
        return moved;
    };
    const std::int64_t few = bytesMoved(250);
    EXPECT_LE(bytesMoved(1000), 5 * few) << few;
}

// A list read before the save changed it cannot be saved over the change; the loss's second step, when it fails,
// takes the first back.
TEST_F(HeldHolderListsTest, AStaleCopyIsRefusedAndTheLastChangeCanBeTakenBack)
{
    const std::int32_t key = keyWithOlderList("K");
    {
        TUpdateBracket save(db);
        auto copy = LoadHoldersOf(key, 0, true);
        (void)issue(key, {kHolderPerson, persons[0]}, kOnMarch1);
        copy->at(0)->remark = "stale";
        EXPECT_FALSE(copy->save());
        auto fresh = LoadHoldersOf(key, 0, true);
        fresh->at(0)->remark = "fresh";
        EXPECT_TRUE(fresh->save());
        EXPECT_EQ(LoadHoldersOf(key, 0, true)->at(0)->remark, "fresh");

        const std::string listed = withGuidsNumbered(LoadHoldersOf(key, 0, true)->toText());
        (void)change(key, {kHolderPerson, persons[1]}, -2, "{00000000-0000-0000-0000-00000000000B}");
        EXPECT_TRUE(UndoLastHoldingChange(key));
        EXPECT_EQ(withGuidsNumbered(LoadHoldersOf(key, 0, true)->toText()), listed);
        (void)change(key, {kHolderPerson, persons[1]}, 5, "{00000000-0000-0000-0000-00000000000B}");
        EXPECT_TRUE(UndoLastHoldingChange(key));
        EXPECT_EQ(withGuidsNumbered(LoadHoldersOf(key, 0, true)->toText()), listed);
        EXPECT_FALSE(UndoLastHoldingChange(key)) << "once";
    }
    EXPECT_FALSE(UndoLastHoldingChange(key)) << "nothing kept after the save";
}

// A long list finds holdings through its index also after GUIDs were given, holdings removed and sorted in.
TEST_F(HeldHolderListsTest, ALongListFindsWhatASearchFinds)
{
    TOwnersInfoList list;
    std::string text;
    for (int i = 0; i < 60; ++i) {
        if (!text.empty())
            text += ';';
        text += "E" + std::to_string(i % 7 + 1) + "=1|2024-01-" + std::to_string(10 + i % 9) + "||||||||" +
                (i % 3 == 0 ? std::string() : "{00000000-0000-0000-0000-0000000000" + std::to_string(10 + i) + "}");
    }
    ASSERT_TRUE(list.parse(text, 30, 0, true));
    ASSERT_NE(list.findByGuid("{00000000-0000-0000-0000-000000000011}"), nullptr);
    (void)list.toText(); // GUIDs for the rest
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.findByGuid(list.at(i)->guid), list.at(i));
    const std::vector<TOwnerInfo*> ofThree = list.holdingsOfHolder(3);
    std::vector<TOwnerInfo*> searched;
    for (const auto& holding : list)
        if (holding->holderId == 3)
            searched.push_back(holding.get());
    EXPECT_EQ(ofThree, searched);
    for (TOwnerInfo* holding : ofThree)
        list.remove(holding);
    EXPECT_FALSE(list.containsHolder("E3"));
    EXPECT_TRUE(list.containsHolder("E4"));

    // Sorting one holding in puts it where the whole sort puts it.
    TOwnersInfoList sorted;
    ASSERT_TRUE(sorted.parse(list.toText(), 30, 0, true));
    for (const char* date : {"2024-01-01", "2024-01-13", "2024-01-30"}) {
        sorted.at(20)->date = date;
        TOwnersInfoList whole;
        ASSERT_TRUE(whole.parse(sorted.toText(), 30, 0, true));
        sorted.settle(sorted.at(20));
        EXPECT_EQ(sorted.toText(), whole.toText()) << date;
    }
}

} // namespace
