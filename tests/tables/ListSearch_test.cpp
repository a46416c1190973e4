// The search behind record lists: the search with its mother/daughter grouping, user restrictions and cancelling,
// quick-filter words and check lists.
#include "tables/ListSearch.h"

#include "store/CoreModelTestSupport.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LocaleCollator.h"
#include "foundation/MessagePump.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/KeySystems.h"
#include "store/ListSorting.h"
#include "store/MiniDBGuards.h"
#include "tests/support/CountedHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace
{

using Lines = std::vector<std::pair<std::string, std::intptr_t>>;
constexpr std::int32_t kAll = 2147483647;

Lines searchLines(const TStringList* list)
{
    Lines out;
    if (list)
        for (const TStringList::Item& item : list->items())
            out.emplace_back(item.text, reinterpret_cast<std::intptr_t>(item.object));
    return out;
}

std::vector<std::string> textsOf(const TStringList* list)
{
    std::vector<std::string> out;
    if (list)
        for (const TStringList::Item& item : list->items())
            out.push_back(item.text);
    return out;
}

class RecordListsTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        resetStoreSession();
    }
    void TearDown() override
    {
        resetStoreSession();
        setMessagePump(nullptr);
        CoreModelTest::TearDown();
    }
    // "Fach 119" down to "Fach 0", made in that order and added to the list.
    std::vector<std::int32_t> compartments(TItemList& all)
    {
        std::vector<std::int32_t> made;
        for (int i = 0; i < 120; ++i) {
            made.push_back(named(8, "Fach " + std::to_string(119 - i)));
            (void)all.add(made.back());
        }
        return made;
    }
    TItemList& list(std::initializer_list<std::int32_t> values)
    {
        fill(m_ids, values);
        return m_ids;
    }
    std::unique_ptr<TStringList> search(std::initializer_list<std::int32_t> values, std::string_view phrase,
                                        TStringList* words = nullptr, std::int32_t keySystem = kAll)
    {
        return FilterItemsBySearch(8, &list(values), phrase, false, false, true, keySystem, nullptr, words);
    }

    TItemList m_ids;
};

TEST(QuickFilterWords, WordBeforeTheLastBlankAheadOfTheLastTab)
{
    struct Case {
        std::string text;
        std::string word; // empty: nothing counted
    };
    const Case cases[] = {
        {"Schrank Nord", "Schrank"}, {"M\xC3\xBCller Hans\tEinkauf 3", "M\xC3\xBCller"},
        {"A B C\tx y", "A B"},       {"Lager", ""},
        {"Lager\tHaus A", ""},       {"  Tresor  1", "Tresor"},
    };
    for (const Case& c : cases) {
        TStringList words;
        words.setSorted(true);
        CountFirstWord(c.text, words);
        EXPECT_EQ(textsOf(&words), c.word.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.word})
            << c.text;
    }

    TStringList words;
    words.setSorted(true);
    for (const char* text : {"Tresor 1", "Schrank Nord", "tresor 2", "Tresor 3", "Fach 1"})
        CountFirstWord(text, words);
    EXPECT_EQ(searchLines(&words), (Lines{{"Fach", 0}, {"Schrank", 0}, {"Tresor", 2}}));
    DropSingleWords(words);
    EXPECT_EQ(searchLines(&words), (Lines{{"Tresor", 2}}));
}

TEST_F(RecordListsTest, SearchListsInSortOrderWithDaughtersBelowTheirMothers)
{
    const std::int32_t south = named(8, "Schrank S\xC3\xBC"
                                        "d");
    const std::int32_t daughter = named(8, "Fach 3");
    const std::int32_t north = named(8, "Schrank Nord");
    const std::int32_t store = named(8, "Lager");
    const std::int32_t safe = named(8, "Tresor 1");
    db.addDaughter(store, daughter);
    const std::string below = "\xC2\xBB Fach 3";

    TStringList words;
    const auto everything = search({south, daughter, north, store, safe}, "", &words);
    EXPECT_EQ(searchLines(everything.get()), (Lines{{"Lager", store},
                                                    {" " + below, daughter},
                                                    {"Schrank Nord", north},
                                                    {"Schrank S\xC3\xBC"
                                                     "d",
                                                     south},
                                                    {"Tresor 1", safe}}));
    // "Schrank" twice makes a quick-filter word; "Fach" and "Tresor" once do not.
    EXPECT_EQ(textsOf(&words), (std::vector<std::string>{ShowAllWord, "Schrank"}));

    // The daughter brings its mother along although the mother does not match.
    EXPECT_EQ(textsOf(search({north, daughter, store}, "fach").get()),
              (std::vector<std::string>{"Lager", " " + below}));
    for (const std::string& phrase :
         std::vector<std::string>{ShowAllWord, upperCaseQuick(ShowAllWord), "  " + ShowAllWord + " "})
        EXPECT_EQ(search({south, north, safe}, phrase)->count(), 3) << phrase;
    EXPECT_EQ(search({south, north}, "nord")->count(), 1);
    EXPECT_EQ(FilterItemsBySearch(8, nullptr, "", false, false, true, kAll, nullptr, nullptr), nullptr);
}

// Names sort as the locale compares them, ignoring case ("Öztürk" among the O's, "Schäfer" before "Schröder"); a
// name comes before the longer names it begins, whatever its id; keys without a type still come last.
TEST_F(RecordListsTest, NamesSortByTheLocalesComparisonIgnoringCase)
{
    std::vector<std::int32_t> ids;
    for (const char* name : {"Wei\xC3\x9F", "\xC3\x96zt\xC3\xBCrk",
                             "Schr\xC3\xB6"
                             "der",
                             "Sch\xC3\xA4"
                             "fer",
                             "otto", "Olaf", "anna", "Anna-Lena", "Anna"})
        ids.push_back(named(8, name));
    TItemList all;
    for (const std::int32_t id : ids)
        (void)all.add(id);
    EXPECT_EQ(textsOf(FilterItemsBySearch(8, &all, "", false, false, true, kAll, nullptr, nullptr).get()),
              (std::vector<std::string>{"anna", "Anna", "Anna-Lena", "Olaf", "otto", "\xC3\x96zt\xC3\xBCrk",
                                        "Sch\xC3\xA4"
                                        "fer",
                                        "Schr\xC3\xB6"
                                        "der",
                                        "Wei\xC3\x9F"}));

    const std::int32_t untyped = named(4, "Alpha");
    const std::int32_t typed = named(4, "Zeta");
    db.setField(typed, "kt", "2");
    db.rebuildListTexts();
    EXPECT_EQ(
        textsOf(FilterItemsBySearch(4, &list({untyped, typed}), "", false, false, false, kAll, nullptr, nullptr).get()),
        (std::vector<std::string>{"Zeta", "Alpha"}));
}

// The order of a list as its sort keys give it, whatever order the ids come in: equal names by record id, letter
// case and umlauts as the locale compares, daughters right below their mothers (a mother once, before its first
// daughter, even when it comes later itself or does not match), natural numbers, the locking number first in sort
// mode 2 and keys without a type last. The quick-filter words merge spellings that differ in ASCII case only.
TEST_F(RecordListsTest, ListOrderFollowsTheSortKeysWhateverOrderTheIdsComeIn)
{
    std::vector<std::int32_t> made;
    auto make = [&](std::uint8_t kind, const std::string& name) {
        made.push_back(named(kind, name));
        return made.back();
    };
    const std::int32_t fach1 = make(8, "Fach");
    const std::int32_t upper = make(8, "FACH");
    const std::int32_t fach2 = make(8, "fach");
    const std::int32_t mother = make(8, "Regal Nord");
    const std::int32_t third = make(8, "Boden 3");
    const std::int32_t first = make(8, "Boden 1");
    const std::int32_t other = make(8, "Regal S\xC3\xBC"
                                       "d");
    const std::int32_t umlaut = make(8, "\xC3\x84rger");
    const std::int32_t plain = make(8, "arg");
    const std::int32_t sharp = make(8, "M\xC3\xBC"
                                       "ller 1");
    const std::int32_t sharpUpper = make(8, "M\xC3\x9C"
                                            "LLER 2");
    const std::int32_t tresor = make(8, "tresor 1");
    const std::int32_t tresorUpper = make(8, "TRESOR 2");
    const std::int32_t lone = make(8, "Z Ablage");
    const std::int32_t loneDaughter = make(8, "Boden 2");
    db.addDaughter(mother, third);
    db.addDaughter(mother, first);
    db.addDaughter(lone, loneDaughter);
    const std::string below = " \xC2\xBB ";

    TItemList forward;
    TItemList reversed;
    for (std::int32_t id : made)
        (void)forward.add(id);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        (void)reversed.add(*it);
    const Lines expected{{"arg", plain},
                         {"\xC3\x84rger", umlaut},
                         {"Fach", fach1},
                         {"FACH", upper},
                         {"fach", fach2},
                         {"M\xC3\xBC"
                          "ller 1",
                          sharp},
                         {"M\xC3\x9C"
                          "LLER 2",
                          sharpUpper},
                         {"Regal Nord", mother},
                         {below + "Boden 1", first},
                         {below + "Boden 3", third},
                         {"Regal S\xC3\xBC"
                          "d",
                          other},
                         {"tresor 1", tresor},
                         {"TRESOR 2", tresorUpper},
                         {"Z Ablage", lone},
                         {below + "Boden 2", loneDaughter}};
    for (const TItemList* ids : {&forward, &reversed}) {
        TStringList words;
        EXPECT_EQ(searchLines(FilterItemsBySearch(8, ids, "", false, false, true, kAll, nullptr, &words).get()),
                  expected);
        // The spelling seen first stands for the word; "Müller" and "MÜLLER" differ beyond ASCII and stay single.
        EXPECT_EQ(searchLines(&words),
                  (Lines{{ShowAllWord, 0}, {"Boden", 2}, {"Regal", 1}, {ids == &forward ? "tresor" : "TRESOR", 1}}));
    }
    // A daughter alone brings its mother along once, above it, however many of its sisters match.
    EXPECT_EQ(searchLines(search({third, mother, first, other}, "boden").get()),
              (Lines{{"Regal Nord", mother}, {below + "Boden 1", first}, {below + "Boden 3", third}}));

    // Natural numbers, then the locking number first and keys without a type last.
    NaturalSortKinds[4] = true;
    const std::int32_t room10 = named(4, "Raum 10");
    const std::int32_t room9 = named(4, "Raum 9");
    const std::int32_t untyped = named(4, "Raum 1");
    const std::int32_t byNumber = named(4, "Zimmer");
    for (std::int32_t key : {room10, room9, byNumber})
        db.setField(key, "kt", "2");
    db.setField(room10, "k603", "B");
    db.setField(room9, "k603", "C");
    db.setField(byNumber, "k603", "A");
    db.rebuildListTexts();
    auto keys = [&] {
        return textsOf(FilterItemsBySearch(4, &list({untyped, room10, byNumber, room9}), "", false, false, false, kAll,
                                           nullptr, nullptr)
                           .get());
    };
    EXPECT_EQ(keys(), (std::vector<std::string>{"Raum 9", "Raum 10", "Zimmer", "Raum 1"}));
    KindSortMode[4] = 2; // a key without a locking number comes first then
    EXPECT_EQ(keys(), (std::vector<std::string>{"Raum 1", "Zimmer", "Raum 10", "Raum 9"}));
    ResetViewSort();
}

TEST_F(RecordListsTest, UnnamedRecordsAndTheTextAfterTheTab)
{
    const std::int32_t house = named(2, "Haus A");
    const std::int32_t door = named(3, "T\xC3\xBCr 1");
    db.link(door, house, 3, 2);
    const std::int32_t unnamed = db.newRecord(3);
    db.flushCache();
    db.rebuildListTexts();
    ASSERT_EQ(db.getListText(door, false), "T\xC3\xBCr 1\tHaus A");

    const std::unique_ptr<TStringList> listed =
        FilterItemsBySearch(3, &list({door, unnamed}), "", false, false, false, kAll, nullptr, nullptr);
    EXPECT_EQ(textsOf(listed.get()), (std::vector<std::string>{"T\xC3\xBCr 1\tHaus A", "unknown"}));
    EXPECT_EQ(FilterItemsBySearch(3, &m_ids, "", true, false, false, kAll, nullptr, nullptr)->count(), 1);
    // Only the whole-text search looks behind the tab.
    EXPECT_EQ(FilterItemsBySearch(3, &m_ids, "Haus", false, false, false, kAll, nullptr, nullptr)->count(), 0);
    EXPECT_EQ(FilterItemsBySearch(3, &m_ids, "Haus", false, true, false, kAll, nullptr, nullptr)->count(), 1);
}

TEST_F(RecordListsTest, LockingSystemFilterAndUserRestrictions)
{
    const std::int32_t hiddenHouse = named(2, "Labor");
    const std::int32_t cylinder = inSystem(6, "Z 1", 2);
    const std::int32_t viaCylinder = named(3, "T\xC3\xBCr 1");
    const std::int32_t own = inSystem(3, "T\xC3\xBCr 2", 3);
    const std::int32_t inLab = named(3, "T\xC3\xBCr 3");
    db.link(viaCylinder, cylinder, 3, 6);
    db.link(inLab, hiddenHouse, 3, 2);
    auto idsOf = [](const std::unique_ptr<TStringList>& l) {
        std::vector<std::int32_t> out;
        for (const TStringList::Item& item : l->items())
            out.push_back(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(item.object)));
        return out;
    };
    auto run = [&](std::int32_t keySystem) {
        return idsOf(FilterItemsBySearch(3, &list({cylinder, viaCylinder, own, inLab}), "", false, false, false,
                                         keySystem, nullptr, nullptr));
    };
    // A door uses a locking system through its cylinders; other records by their own number.
    EXPECT_EQ(run(2), (std::vector<std::int32_t>{viaCylinder, cylinder}));
    EXPECT_EQ(run(3), (std::vector<std::int32_t>{own}));

    TItemList hiddenSystems;
    (void)hiddenSystems.add(2);
    storeSession().HiddenKeySystemsOfUser = &hiddenSystems;
    EXPECT_EQ(run(kAll), (std::vector<std::int32_t>{own, inLab}));
    EXPECT_EQ(run(2), (std::vector<std::int32_t>{viaCylinder, cylinder})); // the system was chosen explicitly

    storeSession().HiddenKeySystemsOfUser = nullptr;
    TItemList hiddenBuildings;
    (void)hiddenBuildings.add(hiddenHouse);
    storeSession().HiddenBuildingsOfUser = &hiddenBuildings;
    EXPECT_EQ(run(kAll), (std::vector<std::int32_t>{viaCylinder, own, cylinder}));
    (void)storeSession().RecentlySavedIds->add(inLab); // saved by the user since the login: stays visible
    EXPECT_EQ(run(kAll), (std::vector<std::int32_t>{viaCylinder, own, inLab, cylinder}));
}

std::int32_t gSearchCounter = 0;
int gPumps = 0;
int gBumpAtPump = 0;

void countingPump()
{
    if (++gPumps == gBumpAtPump)
        ++gSearchCounter; // the user typed: a newer search starts
}

TEST_F(RecordListsTest, SearchPumpsEvery64IdsAndGivesUpForANewerOne)
{
    std::vector<std::int32_t> made;
    for (int i = 0; i < 130; ++i)
        made.push_back(named(8, "Fach " + std::to_string(i)));
    TItemList all;
    for (std::int32_t id : made)
        (void)all.add(id);
    setMessagePump(&countingPump);
    struct Case {
        int bumpAt;
        int pumps;
        bool cancelled;
    };
    const Case cases[] = {{0, 3, false}, {2, 2, true}, {1, 1, true}};
    for (const Case& c : cases) {
        gPumps = 0;
        gBumpAtPump = c.bumpAt;
        TStringList words;
        words.addObjectInt("vorher", 0);
        const std::unique_ptr<TStringList> result =
            FilterItemsBySearch(8, &all, "", false, false, true, kAll, &gSearchCounter, &words);
        EXPECT_EQ(gPumps, c.pumps) << c.bumpAt;
        EXPECT_EQ(result == nullptr, c.cancelled) << c.bumpAt;
        if (result) {
            EXPECT_EQ(result->count(), 130);
        }
    }
    gPumps = 0;
    (void)FilterItemsBySearch(8, &all, "", false, false, true, kAll, nullptr, nullptr);
    EXPECT_EQ(gPumps, 0); // without a counter nothing can replace the search
}

// A refill (F5, the page shown again) lists mostly the lines it listed before: only a changed line costs a new
// collation key, and the order is the one a fresh fill gives.
TEST_F(RecordListsTest, ARefillMakesCollationKeysOnlyForChangedLines)
{
    TItemList all;
    std::vector<std::int32_t> made;
    for (int i = 0; i < 120; ++i) {
        made.push_back(named(8, "Fach " + std::to_string(119 - i)));
        (void)all.add(made.back());
    }
    auto fill = [&] {
        const std::int64_t before = CollationKeysMade();
        const std::unique_ptr<TStringList> result =
            FilterItemsBySearch(8, &all, "", false, false, true, kAll, nullptr, nullptr);
        return std::make_pair(searchLines(result.get()), CollationKeysMade() - before);
    };
    const auto [first, firstKeys] = fill();
    ASSERT_EQ(first.size(), 120U);
    EXPECT_LE(firstKeys, 120);
    EXPECT_EQ(first.front().second, made.back()); // "Fach 0"

    const auto [again, againKeys] = fill();
    EXPECT_EQ(againKeys, 0);
    EXPECT_EQ(again, first);

    // A name no fill of this run has listed (the keys made so far only grow).
    const std::string renamedTo = "Ablage " + std::to_string(CollationKeysMade());
    db.setField(made.front(), "n", renamedTo);
    const auto [renamed, renamedKeys] = fill();
    EXPECT_EQ(renamedKeys, 1);
    ASSERT_EQ(renamed.size(), 120U);
    EXPECT_EQ(renamed.front(), (std::pair<std::string, std::intptr_t>{renamedTo, made.front()}));
    EXPECT_EQ(renamed[1], first.front());
}

// A refill, a narrower search and a list of the same records orders its lines by the places the last sort gave
// their keys, without comparing keys again; a changed line makes the next fill sort anew.
TEST_F(RecordListsTest, ARefillOrdersItsLinesWithoutComparingKeysAgain)
{
    TItemList all;
    const std::vector<std::int32_t> made = compartments(all);
    auto fill = [&](const std::string& phrase) {
        const std::int64_t before = CollationKeysCompared();
        const std::unique_ptr<TStringList> result =
            FilterItemsBySearch(8, &all, phrase, false, false, true, kAll, nullptr, nullptr);
        return std::make_pair(searchLines(result.get()), CollationKeysCompared() - before);
    };
    const auto first = fill("").first;
    ASSERT_EQ(first.size(), 120U);

    const auto [again, againCompares] = fill("");
    EXPECT_EQ(againCompares, 0);
    EXPECT_EQ(again, first);

    const auto [narrower, narrowerCompares] = fill("Fach 1");
    EXPECT_EQ(narrowerCompares, 0);
    std::vector<std::pair<std::string, std::intptr_t>> expected;
    const std::unique_ptr<ISearchPhrase> phrase = newSearchPhrase("Fach 1");
    std::copy_if(first.begin(), first.end(), std::back_inserter(expected),
                 [&phrase](const auto& line) { return phrase->matches(line.first); });
    EXPECT_EQ(narrower, expected);

    const std::int64_t before = CollationKeysCompared();
    const TCheckListContent checkList = ComposeCheckList(8, nullptr, "", true, false, 0, 0, 0);
    EXPECT_EQ(CollationKeysCompared(), before);
    ASSERT_EQ(checkList.lines.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(checkList.lines[i].id, first[i].second) << i;

    // A name no fill of this run has listed goes to its place; the next refill compares nothing again.
    const std::string renamedTo = "Ablage " + std::to_string(CollationKeysMade());
    db.setField(made[60], "n", renamedTo);
    const auto [renamed, renamedCompares] = fill("");
    EXPECT_GT(renamedCompares, 0);
    expected = first;
    std::erase_if(expected, [&](const auto& line) { return line.second == made[60]; });
    expected.insert(expected.begin(), {renamedTo, made[60]});
    EXPECT_EQ(renamed, expected);
    const auto [refilled, refilledCompares] = fill("");
    EXPECT_EQ(refilledCompares, 0);
    EXPECT_EQ(refilled, expected);
}

// The order a list shows is the collator's order of its lines' sort keys, as when every key was a collation key:
// names in either case, with umlauts, sharp s, accents given apart, numbers plain and padded, tabs, names that
// begin others, names alike in all but case or accent, a key sorted last, and characters beyond Latin-1.
TEST_F(RecordListsTest, LinesComeInTheCollatorsOrderOfTheirSortKeys)
{
    const std::vector<std::string> stems = {"M\xC3\xBCller",
                                            "Muller",
                                            "MULLER",
                                            "m\xC3\xBCller",
                                            "Mu\xCC\x88ller",
                                            "Stra\xC3\x9F"
                                            "e",
                                            "Strasse",
                                            "\xC3\x96ztu\xCC\x88rk",
                                            "Ozturk",
                                            "T\xC3\xBCr",
                                            "Tur",
                                            "Raum",
                                            "raum",
                                            "Raum\t2. OG",
                                            "\xE2\x82\xAC-Fach",
                                            "Zylinder",
                                            "\xC3\x84rztezimmer",
                                            "Arztezimmer",
                                            "",
                                            "\xC3\xA9tage"};
    const std::vector<std::string> tails = {"", " 1", " 2", " 10", " 9a", " 100", "-B", " \xC3\xA4", " A"};
    TItemList all;
    std::vector<std::int32_t> ids;
    for (const std::string& stem : stems)
        for (const std::string& tail : tails)
            if (!(stem + tail).empty()) {
                ids.push_back(named(8, stem + tail));
                (void)all.add(ids.back());
            }
    // A key that sorts last, as the list keys of keys without a type do.
    ids.push_back(named(8, "\xC3\xBF"
                           "Ende"));
    (void)all.add(ids.back());
    db.rebuildListTexts();
    for (bool natural : {false, true}) {
        NaturalSortKinds[8] = natural;
        SelectSortCompare(8);
        std::vector<std::pair<QString, std::int32_t>> keyed;
        for (std::int32_t id : ids) {
            std::string key;
            std::uint8_t kind = 8;
            std::string text = db.getListText(id, false);
            std::int32_t mother = 0;
            std::string motherText;
            std::string motherKey;
            ListSortKeyBuilder(key, id, kind, text, false, mother, motherText, motherKey);
            QString collated = QString::fromUtf8(key);
            collated.replace(QChar(0x00FF), QChar(0xFFFF));
            collated.replace(QChar(0x0001), QChar(0xFFFE));
            keyed.emplace_back(collated, id);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return localeCollator(false).compare(a.first, b.first) < 0;
        });
        Lines expected;
        for (const auto& [key, id] : keyed)
            expected.emplace_back(db.getListText(id, false), id);

        // The first fill and a refill, which orders by the places the first one gave.
        for (int fill = 0; fill < 2; ++fill)
            EXPECT_EQ(searchLines(FilterItemsBySearch(8, &all, "", false, false, false, kAll, nullptr, nullptr).get()),
                      expected)
                << "natural " << natural << ", fill " << fill;
    }
    ResetViewSort();
}

// A fill makes about one heap block per line, for the line's own text: the sort keys, the cached entries and texts
// of new keys, the quick-filter words' hash and the working lists take none per line. On a large client a block per
// line for each of them was most of a page's first visit. The list's first fill and its refill alike, with names
// that do not fit into a string without a block of their own.
TEST_F(RecordListsTest, AFillMakesAboutOneHeapBlockPerLine)
{
    constexpr int kLines = 1000;
    static int runs = 0; // keys no fill of this process has made, the second time in one process too
    ++runs;
    TItemList all;
    {
        TUpdateBracket made(db); // saved once, not for every record
        for (int i = 0; i < kLines; ++i)
            (void)all.add(named(8, "Fach im Nordfl\xC3\xBCgel " + std::to_string(i % 20) + " " + std::to_string(i) +
                                       "/" + std::to_string(runs)));
    }
    for (TItemValue id : all)
        (void)db.getListText(static_cast<std::int32_t>(id), false);
    const auto blocksOf = [](const auto& fill) {
        const std::int64_t before = countedheap::allocations;
        fill();
        return countedheap::allocations - before;
    };
    for (int round = 0; round < 2; ++round) {
        TStringList words;
        std::unique_ptr<TStringList> result;
        const std::int64_t searched =
            blocksOf([&] { result = FilterItemsBySearch(8, &all, "", false, false, false, kAll, nullptr, &words); });
        ASSERT_EQ(result->count(), kLines);
        EXPECT_EQ(words.count(), 21); // the show-all entry and "Fach im Nordflügel 0" to "... 19"
        EXPECT_LE(searched, kLines + kLines / 4) << "round " << round;

        TCheckListContent content;
        const std::int64_t checked = blocksOf([&] { content = ComposeCheckList(8, &all, "", false, false, 0, 0, 0); });
        ASSERT_EQ(content.lines.size(), static_cast<std::size_t>(kLines));
        EXPECT_LE(checked, kLines + kLines / 4) << "round " << round;
    }
}

// Sorts of names make one collation key per name, not two per comparison, in the order CompareNames gives.
TEST(NameSorts, OneKeyPerNameInTheComparisonsOrder)
{
    std::vector<std::pair<std::string, int>> names;
    const char* texts[] = {"Zylinder 2", "\xC3\x96ltank", "zylinder 10", "Abstellraum",
                           "Zylinder 2", "Oben",          "abstellraum"};
    for (int i = 0; i < 7; ++i)
        names.emplace_back(texts[i], i);
    std::vector<std::pair<std::string, int>> expected = names;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return CompareNames(a.first, b.first) < 0; });
    const std::int64_t before = CollationKeysMade();
    SortByNames(names, [](const auto& entry) { return std::string_view(entry.first); });
    EXPECT_EQ(CollationKeysMade() - before, 7);
    EXPECT_EQ(names, expected);
}

TEST_F(RecordListsTest, CheckListHoldsLinkedAndOtherRecordsInOneOrder)
{
    const std::int32_t house = named(2, "Haus A");
    const std::int32_t c = inSystem(6, "Zylinder C", 2);
    const std::int32_t a = inSystem(6, "Zylinder A", 2);
    const std::int32_t other = inSystem(6, "Zylinder X", 3);
    const std::int32_t b = inSystem(6, "Zylinder B", 2);
    const std::int32_t self = inSystem(6, "Zylinder 0", 2);
    const std::int32_t gone = inSystem(6, "Zylinder D", 2);
    ASSERT_TRUE(db.deleteRecord(gone));
    TItemList linked;
    (void)linked.add(c);
    (void)linked.add(other);
    auto shown = [](const TCheckListContent& content) {
        std::vector<std::pair<std::int32_t, bool>> out;
        for (const TCheckLine& line : content.lines)
            out.emplace_back(line.id, line.checked);
        return out;
    };
    using Shown = std::vector<std::pair<std::int32_t, bool>>;
    // Linked ones whatever their system; the others of system 2 except the record itself, deleted ones left out.
    const TCheckListContent full = ComposeCheckList(6, &linked, "", true, false, self, 2, 0);
    EXPECT_EQ(shown(full), (Shown{{a, false}, {b, false}, {c, true}, {other, true}}));
    EXPECT_EQ(textsOf(full.words.get()), (std::vector<std::string>{ShowAllWord, "Zylinder"}));

    EXPECT_EQ(shown(ComposeCheckList(6, &linked, "", false, false, self, 2, 0)), (Shown{{c, true}, {other, true}}));
    EXPECT_EQ(shown(ComposeCheckList(6, &linked, "zylinder b", true, false, self, 2, 0)), (Shown{{b, false}}));
    EXPECT_EQ(shown(ComposeCheckList(6, &linked, ShowAllWord, true, false, self, 2, 0)).size(), 4u);
    EXPECT_TRUE(ComposeCheckList(6, &linked, "", true, false, self, 2, house).lines.empty()); // none in the house
}

} // namespace
