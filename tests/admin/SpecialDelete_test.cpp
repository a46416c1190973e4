// The bulk deletes of the special functions: which records each takes, what goes back first, what the count says
// and the choices that stop a tool silently.
#include "BulkToolFixture.h"

#include "admin/KsToolUnit.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/WaitPanelUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/SaveSteps.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace admintest
{
namespace
{

class SpecialDeleteTest : public BulkToolTest
{
protected:
    bool active(std::int32_t id) { return db.isActive(id); }
};

TEST_F(SpecialDeleteTest, PersonsWithoutKeysKeepThoseWithKeysOrKeyRings)
{
    const std::int32_t lonely = named(kKindPerson, "Ohne");
    const std::int32_t withRing = named(kKindPerson, "Ring");
    db.link(withRing, named(kKindKeyRing, "Bund"), kKindPerson, kKindKeyRing);
    const std::int32_t withKey = named(kKindPerson, "Schlüssel");
    db.link(withKey, named(kKindKey, "K1"), kKindPerson, kKindKey);
    db.flushCacheAndSaveDB();

    dialogs.answer(mrYes);
    EXPECT_EQ(DeletePersonsWithoutKeys(), 1);
    EXPECT_FALSE(active(lonely));
    EXPECT_TRUE(active(withRing));
    EXPECT_TRUE(active(withKey));
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurde 1 Person gelöscht."});
    EXPECT_EQ(shownPages, std::vector<int>{7});
    const std::vector<std::string> history = historyLines();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_NE(history.front().find("i=" + std::to_string(lonely) + ";"), std::string::npos) << history.front();
    EXPECT_FALSE(reopened()->isActive(lonely));
}

TEST_F(SpecialDeleteTest, AllKeysOfASystemGoBackWithTheRemarkBeforeTheyAreDeleted)
{
    std::vector<std::int32_t> keys;
    for (int i = 1; i <= 12; ++i)
        keys.push_back(keyIn("K" + std::to_string(i), 1));
    const std::int32_t other = keyIn("Fremd", 2);
    db.flushCacheAndSaveDB();
    TFixedChoices choices;
    choices.keySystem = 1;
    dialogs.answer(mrOk, "Umbau Nord"); // the remark
    dialogs.answer(mrYes);
    DeleteAllKeysCommand(choices, "alle Schlüssel löschen");

    EXPECT_EQ(choices.captions, std::vector<std::string>{"alle Schlüssel löschen"});
    EXPECT_EQ(dialogs.requests().front().editValue, "Schlüssel gelöscht (Anlage1)");
    ASSERT_EQ(bulk.returns.size(), 12u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(bulk.returns[i].item, keys[i]);
        EXPECT_EQ(bulk.returns[i].remark, "Umbau Nord");
        EXPECT_TRUE(bulk.returns[i].itemActive) << "returned before the delete";
        EXPECT_FALSE(active(keys[i]));
    }
    EXPECT_TRUE(active(other));
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurden 12 Schlüssel/Anlage1 gelöscht."});
}

TEST_F(SpecialDeleteTest, OnlyRecordsReallyDeletedAreCounted)
{
    const std::int32_t kept = keyIn("K1", 1);
    const std::int32_t gone = keyIn("K2", 1);
    db.flushCacheAndSaveDB();
    // The record was damaged meanwhile: its delete fails.
    bulk.onReturnOfKey = [this, kept](std::int32_t key) {
        if (key == kept)
            db.setField(key, "c", "300");
    };
    dialogs.answer(mrYes);
    EXPECT_EQ(DeleteAllOfKind("Schlüssel/Anlage1", kKindKey, 5, 1, "", "", 0), 1);
    EXPECT_FALSE(active(gone));
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurde 1 Schlüssel/Anlage1 gelöscht."});
    EXPECT_EQ(bulk.returns.front().remark, "Schlüssel gelöscht") << "the default remark for keys";
}

// The returns run inside the tool's write access: a return the handover engine refuses says so once the tool gave
// the access back, where the box held every other workstation out until it was answered.
TEST_F(SpecialDeleteTest, AReturnRefusedDuringTheDeleteIsToldWithTheAccessGivenBack)
{
    const std::int32_t key = keyIn("K1", 1);
    db.flushCacheAndSaveDB();
    bool heldMeanwhile = false;
    bulk.onReturnOfKey = [&](std::int32_t) {
        (void)showError("Die Übergabe wurde nicht ausgeführt.");
        heldMeanwhile = db.hasWriteAccess() && errors().empty();
    };
    dialogs.answer(mrYes);
    EXPECT_EQ(DeleteAllOfKind("Schlüssel/Anlage1", kKindKey, 5, 1, "", "", 0), 1);
    EXPECT_TRUE(heldMeanwhile);
    EXPECT_FALSE(active(key));
    EXPECT_EQ(errors(), std::vector<std::string>{"Die Übergabe wurde nicht ausgeführt."});
}

TEST_F(SpecialDeleteTest, TheDepartmentFilterMatchesAnyCaseAndKeepsPersonsWithoutDepartment)
{
    const std::int32_t north = named(kKindPerson, "Nord");
    db.setField(north, "Abt", "Verwaltung Nord");
    const std::int32_t tech = named(kKindPerson, "Technik");
    db.setField(tech, "Abt", "Technik");
    const std::int32_t none = named(kKindPerson, "Ohne");
    db.flushCacheAndSaveDB();
    dialogs.answer(mrOk, " verw ");
    dialogs.answer(mrOk); // the remark as proposed
    dialogs.answer(mrYes);
    DeleteAllPersonsCommand();
    EXPECT_FALSE(active(north));
    EXPECT_TRUE(active(tech));
    EXPECT_TRUE(active(none));
    ASSERT_EQ(bulk.returns.size(), 1u);
    EXPECT_EQ(bulk.returns.front().holder, north);
    EXPECT_EQ(bulk.returns.front().remark, "Person gelöscht");
    EXPECT_EQ(shownPages, std::vector<int>{7});
    // The question names the persons in the plural and the department; the result counts persons.
    const auto& asked = dialogs.requests();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& request) {
        return request.text == "Wollen Sie wirklich alle Personen (Abteilung \"verw\") unwiederbringlich löschen?";
    }));
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurde 1 Person gelöscht."});
}

TEST_F(SpecialDeleteTest, DoorsGoOnlyWhenTheChosenBuildingIsTheirFirst)
{
    const std::int32_t house = named(kKindBuilding, "Haus");
    const std::int32_t annex = named(kKindBuilding, "Anbau");
    const std::int32_t first = named(kKindDoor, "Tür 1");
    db.link(first, house, kKindDoor, kKindBuilding);
    const std::int32_t second = named(kKindDoor, "Tür 2");
    db.link(second, annex, kKindDoor, kKindBuilding);
    db.link(second, house, kKindDoor, kKindBuilding);
    db.flushCacheAndSaveDB();
    TFixedChoices choices;
    choices.building = house;
    dialogs.answer(mrYes);
    DeleteAllDoorsCommand(choices, "alle Türen löschen");
    EXPECT_FALSE(active(first));
    EXPECT_TRUE(active(second));
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurde 1 Tür gelöscht."});
}

TEST_F(SpecialDeleteTest, HandoversOfASystemWithoutIssuedKeysCountZero)
{
    keyIn("K1", 1);
    db.flushCacheAndSaveDB();
    TFixedChoices choices;
    dialogs.answer(mrYes);
    DeleteAllHandoversCommand(choices, "alle Schlüsselübergaben löschen");
    EXPECT_EQ(dialogs.requests().front().text,
              "Wollen Sie wirklich alle Schlüsselübergaben unwiederbringlich löschen?");
    EXPECT_EQ(infos(), std::vector<std::string>{"Es wurden 0 Schlüsselübergaben gelöscht."});
}

TEST_F(SpecialDeleteTest, CountMessagesNameOneRecordInTheSingularInBothLanguages)
{
    struct Case {
        TLngId language;
        int persons;
        const char* message;
    };
    const Case cases[] = {
        {lngGerman, 1, "Es wurde 1 Person gelöscht."},
        {lngGerman, 2, "Es wurden 2 Personen gelöscht."},
        {lngEnglish, 1, "1 person was deleted."},
        {lngEnglish, 2, "2 persons were deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const LanguageScope language(c.language, true);
        for (int i = 0; i < c.persons; ++i)
            (void)named(kKindPerson, "P" + std::to_string(i));
        db.flushCacheAndSaveDB();
        dialogs.answer(mrYes);
        EXPECT_EQ(DeletePersonsWithoutKeys(), c.persons);
        EXPECT_EQ(infos().back(), c.message);
    }
    // The other count messages of the window: one record in the singular, in English too.
    const LanguageScope english(lngEnglish, true);
    const std::pair<std::string, const char*> singular[] = {
        {SpecialDeleteCount(4, 1), "1 was deleted."},
        {SpecialDeleteCount(6, 1), "1 new cylinder was extracted."},
        {SpecialDeleteCount(8, 1), "The assignments of 1 key were updated."},
        {SpecialDeleteCount(13, 1), "1 redundant key:door locking was removed."},
        {SpecialDeleteCount(14, 1), "1 redundant master group:cylinder locking was removed."},
        {SpecialDeleteCount(15, 1), "1 previously undefined key now locks its cylinders of the same locking number."},
        {ToolCount(28, 1), "1 record was made."},
        {ToolCount(28, 3), "3 records were made."},
        {KsToolText(5), "1 record was changed."},
        {CabinetToolText(5), "1 record was changed."},
        {SpecialDeleteText(25), "Cancelled: the master group:cylinder lockings were left as they were."},
        {SavingText(), "Saving ..."},
    };
    for (const auto& [text, wanted] : singular)
        EXPECT_EQ(text, wanted);
}

// A bulk delete of locking system 1, and how far its panel's bar went.
struct TBarRun {
    int count = 0;
    int max = -1;
    std::vector<int> positions;
};

void watchTheBar(TBarRun& watched, const std::function<int()>& run)
{
    setWaitPanelFactory([&watched](const std::string&, const std::string&) {
        return std::make_unique<ProgressPanel>(watched.max, watched.positions);
    });
    watched.count = run();
    setWaitPanelFactory({});
}

TBarRun deleteAllHandoversWatchingTheBar()
{
    TBarRun watched;
    watchTheBar(watched, [] { return DeleteAllHandovers(1, {}); });
    return watched;
}

std::string holdingsOf(const std::vector<std::int32_t>& persons)
{
    std::string own;
    for (const std::int32_t person : persons)
        own += (own.empty() ? "" : ";") + ("E" + std::to_string(person) + "=1|2024-01-01");
    return own;
}

// Returning the holdings of thousands of keys takes seconds: the wait panel's bar moves through the keys, every 4th
// return, as the deletes move theirs.
TEST_F(SpecialDeleteTest, DeletingAllHandoversMovesTheWaitPanelsBarThroughTheKeys)
{
    const std::int32_t person = named(kKindPerson, "P");
    for (int i = 1; i <= 9; ++i)
        db.setField(keyIn("K" + std::to_string(i), 1), "own", holdingsOf({person}));
    db.flushCacheAndSaveDB();
    dialogs.answer(mrYes);
    const auto [count, max, positions] = deleteAllHandoversWatchingTheBar();
    EXPECT_EQ(count, 9);
    // Each key weighs two (itself and its holding) of the 18: the 4th and 8th returns end keys 4 and 8.
    EXPECT_EQ(positions, (std::vector<int>{4 * 2 * max / 18, 8 * 2 * max / 18}));
}

// A key held by everyone among keys held by nobody: its returns take nearly all the run's time, so they move the bar
// over a share as large as its holdings, not over the share of one key among many, which shows nothing. The key
// weighs 49 of the 80: its returns move the bar from near empty to past half.
class OneKeyHeldByManyTest : public SpecialDeleteTest
{
protected:
    void expectTheReturnsMoveTheBarOverTheirShare(const std::function<int()>& run)
    {
        const std::int32_t key = keyIn("Eingang", 1);
        std::vector<std::int32_t> persons;
        for (int i = 1; i <= 48; ++i)
            persons.push_back(named(kKindPerson, "P" + std::to_string(i)));
        db.setField(key, "own", holdingsOf(persons));
        for (int i = 1; i <= 31; ++i)
            (void)keyIn("K" + std::to_string(i), 1);
        db.flushCacheAndSaveDB();
        TBarRun watched;
        // The deletes go on through the other keys afterwards: the bar as the key's returns left it.
        std::optional<std::vector<int>> returned;
        bulk.onReturnOfKey = [&](std::int32_t of) {
            if (of == key)
                returned = watched.positions;
        };
        watchTheBar(watched, run);
        const std::vector<int> during = returned ? *returned : watched.positions;
        ASSERT_GE(during.size(), 3u);
        EXPECT_TRUE(std::is_sorted(during.begin(), during.end()));
        EXPECT_LE(during.front(), watched.max / 4);
        EXPECT_GE(during.back(), watched.max / 2) << "the key's returns moved the bar this far";
    }
};

TEST_F(OneKeyHeldByManyTest, DeletingAllHandovers)
{
    dialogs.answer(mrYes);
    expectTheReturnsMoveTheBarOverTheirShare([] { return DeleteAllHandovers(1, {}); });
}

TEST_F(OneKeyHeldByManyTest, DeletingAllKeys)
{
    dialogs.answer(mrOk, "Umbau"); // the remark
    dialogs.answer(mrYes);
    TFixedChoices choices;
    expectTheReturnsMoveTheBarOverTheirShare([&choices] {
        DeleteAllKeysCommand(choices, "alle Schlüssel löschen");
        return 0;
    });
}

TEST_F(SpecialDeleteTest, CancelledChoicesAndQuestionsStopSilently)
{
    const std::int32_t key = keyIn("K1", 1);
    db.flushCacheAndSaveDB();
    TFixedChoices cancelled;
    cancelled.keySystem = 0;
    DeleteAllKeysCommand(cancelled, "x");
    DeleteAllCylindersCommand(cancelled, "x");
    DeleteAllHandoversCommand(cancelled, "x");
    DeleteAllDoorsCommand(cancelled, "x");
    EXPECT_TRUE(dialogs.requests().empty());

    dialogs.answer(mrCancel); // the department prompt
    DeleteAllPersonsCommand();
    dialogs.answer(mrCancel);
    EXPECT_EQ(DeletePersonsWithoutKeys(), -1);
    EXPECT_TRUE(active(key));
    EXPECT_EQ(dialogs.requests().size(), 2u);
    EXPECT_TRUE(infos().empty());
}

TEST_F(SpecialDeleteTest, EachDeleteNeedsTheRightOfTheKindItChanges)
{
    const std::int32_t key = keyIn("K1", 1);
    db.flushCacheAndSaveDB();
    gUserAuth->Levels[UserCanEditKeys] = UaNo;
    TFixedChoices choices;
    DeleteAllKeysCommand(choices, "x");
    EXPECT_TRUE(choices.captions.empty());
    EXPECT_TRUE(active(key));
    EXPECT_EQ(errors().size(), 1u);
}

} // namespace
} // namespace admintest
