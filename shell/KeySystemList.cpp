#include "shell/KeySystemList.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"
#include "store/UserVisibility.h"
#include "tables/ListSearch.h"

#include <QCollatorSortKey>

#include <vector>

std::unique_ptr<TStringList> KeySystemList;

namespace
{

constexpr std::intptr_t kOwn = kOwnKeySystemMark;

// Sorted by name. Every system is added once, so no entry is dropped as a duplicate: two systems whose names differ
// only in letter case (the sort's comparison ignores it) are both offered.
std::unique_ptr<TStringList> sortedByName()
{
    auto list = std::make_unique<TStringList>();
    list->setSorted(true);
    list->setDuplicates(TStringList::Duplicates::Accept);
    return list;
}

// Keeps the order the sort gave and allows inserting at a place of our choice.
void freeze(TStringList& list)
{
    list.setSorted(false);
}

// Names in the order the user reads them, as every record list sorts them ("Öztürk" among the O's, before "Weiß");
// the list's own sort compares code points. The order stays and entries may be inserted at a place of our choice.
// Each name's collation key is made once: a comparison of two names would convert and collate both, some twenty
// times a name in a list of all persons.
void sortAsNames(TStringList& list)
{
    freeze(list);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(list.count()));
    for (const TStringList::Item& item : list.items())
        keys.push_back(NameSortKey(item.text));
    list.customSort([&keys](const TStringList&, int a, int b) {
        return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]);
    });
}

std::unique_ptr<TStringList> copyOf(const TStringList& list)
{
    auto copy = std::make_unique<TStringList>();
    copy->addStrings(list);
    return copy;
}

// The client and the load of its locking-system names the list was built from: a list of another client, or of
// names loaded since, is built again before it is read (a client opened without a login, a test's client).
struct TListSource {
    const TMiniDB* db = nullptr;
    std::string file;
    std::uint64_t namesLoad = 0;
};
TListSource g_listSource;

TListSource currentSource()
{
    return {MainDB, MainDB ? MainDB->fileName() : std::string(), KeySystemNamesLoadCount()};
}

bool listIsStale()
{
    const TListSource now = currentSource();
    return !KeySystemList || KeySystemList->empty() || now.db != g_listSource.db || now.file != g_listSource.file ||
           now.namesLoad != g_listSource.namesLoad;
}

void ensureKeySystemList()
{
    if (listIsStale())
        (void)BuildKeySystemLists();
}

} // namespace

std::string ListText(int n)
{
    if (std::string text = lngNumberedText(n); !text.empty())
        return text;
    switch (n) {
    case 185:
        return "(keine Schlie\xC3\x9F"
               "anlage)";
    case 186:
        return "(alle Schlie\xC3\x9F"
               "anlagen)";
    case 267:
        return "(alle Firmen)";
    case 268:
        return "(beliebig)";
    case 269:
        return "ja";
    case 270:
        return "nein";
    default:
        return {};
    }
}

TKeySystemChoices BuildKeySystemLists()
{
    TKeySystemChoices out;
    g_listSource = currentSource();
    // The named systems the user may see, by name.
    auto named = sortedByName();
    AddNamedKeySystems(*named, true);
    freeze(*named);
    (void)named->insert(0, "-", nullptr);

    (void)named->insert(1, ShellText(2), reinterpret_cast<void*>(kOwn));
    out.buildingCombo = copyOf(*named);
    named->erase(1);

    (void)named->insert(1, ShellText(3), reinterpret_cast<void*>(kOwn));
    out.doorCombo = copyOf(*named);
    named->erase(1);
    named->erase(0);

    if (!KeySystemList)
        KeySystemList = std::make_unique<TStringList>();
    TStringList& all = *KeySystemList;
    all.clear();
    all.setSorted(true);
    all.setDuplicates(TStringList::Duplicates::Accept);
    AddBuildingKeySystems(all, true);
    for (const TStringList::Item& item : named->items())
        all.addObject(item.text, item.object);
    freeze(all);
    (void)all.insert(0, "-", nullptr);
    out.recordCombo = copyOf(all);

    out.filter = copyOf(all);
    out.filter->setString(0, ListText(185));
    (void)out.filter->insert(0, ListText(186), reinterpret_cast<void*>(kAllEntryObject));
    return out;
}

std::unique_ptr<TStringList> KeySystemChoiceList(bool withNone)
{
    ensureKeySystemList();
    auto copy = copyOf(*KeySystemList);
    if (!withNone && copy->count() > 1 && copy->objectInt(0) == 0)
        copy->erase(0);
    if (copy->empty())
        copy->addObjectInt("-", 0);
    return copy;
}

std::int32_t FindKeySystemByName(std::string_view name)
{
    ensureKeySystemList();
    const std::string wanted = upperCaseQuick(trimStr(std::string(name)));
    for (int i = 1; i < KeySystemList->count(); ++i)
        if (upperCaseQuick(KeySystemList->strings(i)) == wanted)
            return static_cast<std::int32_t>(KeySystemList->objectInt(i));
    return 0;
}

std::unique_ptr<TStringList> NewBuildingList(bool withAll, bool onlyAllowed)
{
    auto list = std::make_unique<TStringList>();
    if (MainDB) {
        TItemList ids;
        (void)MainDB->listActiveIdsOfClass(2, ids);
        for (TItemValue id : ids) {
            const auto building = static_cast<std::int32_t>(id);
            if (!onlyAllowed || !BuildingHiddenForUser(building))
                list->addObjectInt(MainDB->getDisplayName(building), building);
        }
    }
    list->sort();
    if (withAll)
        (void)list->insert(0, CoreText(71), nullptr);
    return list;
}

std::unique_ptr<TStringList> BuildingFilterWithoutBuilding()
{
    auto list = NewBuildingList(true, true);
    (void)list->insert(1, CoreText(72), reinterpret_cast<void*>(kAllEntryObject));
    return list;
}

std::unique_ptr<TStringList> RecordChoiceList(const TItemList* ids, bool withNone, std::int32_t currentId)
{
    auto list = sortedByName();
    list->setDuplicates(TStringList::Duplicates::Ignore);
    if (MainDB && ids)
        for (TItemValue value : *ids) {
            const auto id = static_cast<std::int32_t>(value);
            if (MainDB->isActive(id) || id == currentId)
                list->addObjectInt(MainDB->getDisplayName(id), id);
        }
    sortAsNames(*list);
    if (withNone)
        (void)list->insert(0, "-", nullptr);
    return list;
}

void BuildingsOfKeySystem(std::int32_t keySystem, TItemList& ids)
{
    ids.clear();
    if (!MainDB)
        return;
    TItemList all;
    (void)MainDB->listIdsOfClass(2, all);
    for (TItemValue value : all) {
        const auto building = static_cast<std::int32_t>(value);
        bool keep = keySystem == 0;
        if (!keep) {
            const std::int32_t ks = MainDB->getKeySystem(building);
            keep = ks == kOwnKeySystemMark ? keySystem == kOwnKeySystemMark || keySystem == building + kOwnKeySystemMark
                                           : ks == keySystem;
        }
        if (keep)
            (void)ids.add(building);
    }
}
