/*
 * Answers which type a key has, which keys open an item and which doors a key opens, and links
 * keys to cylinders by locking number. Apart from the parsing of type words, the work runs on the
 * global MainDB, and without it the public functions answer with an empty result, 0 or "-". The
 * search for opening keys goes from direct keys over cylinders and their groups to master keys,
 * and last to the rings of what was found. The linking by "k603" is the one place here that
 * changes the database.
 */
#include "store/KeyTypes.h"

#include "foundation/ItemListUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/GroupQueries.h"
#include "store/KeySystems.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"
#include "store/RecordFieldText.h"

#include <unordered_set>

namespace
{

// Reads MainDB without a null test, so the caller tests it first. A type 5 key without a locking
// system does not count; its doors are then found through its links.
bool isGeneralMasterKey(std::int32_t key)
{
    return MainDB->getField(key, "kt") == "5" && MainDB->getKeySystem(key) != 0;
}

} // namespace

std::string KeyTypeAbbrev(std::int32_t key)
{
    if (!MainDB)
        return {};
    const std::string kt = MainDB->getField(key, "kt");
    std::int32_t type = 0;
    // The range test guards the index below: a "kt" of 0 or 12 would pick a word that belongs to
    // something else.
    if (!recordtext::parseInt32(kt, type) || type < 1 || type > 9)
        return {};
    return CoreWords[static_cast<std::size_t>(kKeyTypeWordBase + type)];
}

int ParseKeyType(std::string_view text)
{
    // Trimming comes before the cut at the first blank, or a leading blank would leave an empty
    // word. " hs 12" ends up as "HS".
    std::string word = trimStr(std::string(text));
    const std::size_t blank = word.find(' ');
    if (blank != std::string::npos)
        word = trimStr(word.substr(0, blank));
    word = upperCaseQuick(word);
    // Length in characters: abbreviations are ASCII, full words are not.
    std::size_t chars = 0;
    // Counts the bytes that do not continue a UTF-8 character, so "Ü" with its two bytes counts
    // once.
    for (char c : word)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++chars;
    if (chars >= 2 && chars <= 5) {
        // When two types share an abbreviation in the UI language, the lower number wins.
        for (int type = 1; type <= 9; ++type) {
            const std::string& abbrev = CoreWords[static_cast<std::size_t>(kKeyTypeWordBase + type)];
            if (!abbrev.empty() && upperCaseQuick(abbrev) == word)
                return type;
        }
    }
    // Compared as whole words in capitals, so "GF-GRUPPENSCHLÜSSEL" is not taken for type 2. The
    // types missing here are recognised by their abbreviation only.
    static const struct {
        std::string_view word;
        int type;
    } fullWords[] = {{"EINZELSCHLÜSSEL", 1},
                     {"GRUPPENSCHLÜSSEL", 2},
                     {"GF-GRUPPENSCHLÜSSEL", 7},
                     {"HAUPTSCHLÜSSEL", 4},
                     {"GENERALHAUPTSCHLÜSSEL", 5}};
    for (const auto& entry : fullWords)
        if (word == entry.word)
            return entry.type;
    return 0;
}

std::int32_t GeneralMasterKeyOf(std::int32_t keySystem)
{
    // 0 means no locking system. Without this test a type 5 key that has no system would be
    // returned for every item without one.
    if (!MainDB || keySystem == 0)
        return 0;
    TItemList keys;
    (void)MainDB->listActiveIdsOfClass(4, keys);
    // Walks the active keys on each call and takes the first match in list order, which costs time
    // when called for many items.
    for (TItemValue key : keys) {
        const auto id = static_cast<std::int32_t>(key);
        if (MainDB->getField(id, "kt") == "5" && MainDB->getKeySystem(id) == keySystem)
            return id;
    }
    return 0;
}

std::unique_ptr<TItemList> KeysOpeningItem(std::int32_t item, bool withGeneralMasterKeys, bool withKeyRings)
{
    if (!MainDB)
        return std::make_unique<TItemList>();
    // These group links serve this one call; a caller with many items makes them once and uses the
    // other overload.
    TGroupLinks groupLinks(*MainDB);
    return KeysOpeningItem(item, withGeneralMasterKeys, withKeyRings, groupLinks);
}

std::unique_ptr<TItemList> KeysOpeningItem(std::int32_t item, bool withGeneralMasterKeys, bool withKeyRings,
                                           TGroupLinks& groupLinks)
{
    auto result = std::make_unique<TItemList>();
    if (!MainDB)
        return result;
    MainDB->getLinks(item, 4, *result);
    // Doors of large plans are opened by hundreds of keys: the membership test must not scan the list.
    std::unordered_set<TItemValue> seen(result->begin(), result->end());
    // Drops the 0 that GeneralMasterKeyOf gives for no key, and repeats: two cylinders of one
    // system yield the same master key, which is added once.
    auto keep = [&](TItemValue id) {
        if (id != 0 && seen.insert(id).second)
            (void)result->add(id);
    };
    TItemList cylinders;
    MainDB->getLinks(item, 6, cylinders);
    // The item's own locking system counts only when it has no cylinders; otherwise each cylinder
    // brings the master key of its system in the loop below.
    if (withGeneralMasterKeys && cylinders.count() == 0)
        keep(GeneralMasterKeyOf(MainDB->getKeySystem(item)));
    for (TItemValue cylinder : cylinders) {
        const auto id = static_cast<std::int32_t>(cylinder);
        std::unique_ptr<TItemList> keys = KeysOfItemWithGroups(id, groupLinks);
        for (TItemValue key : *keys)
            keep(key);
        if (withGeneralMasterKeys)
            keep(GeneralMasterKeyOf(MainDB->getKeySystem(id)));
    }
    if (withKeyRings) {
        // The count is fixed before rings are appended to the same list. With a live count the
        // loop would go on to treat the new rings as keys.
        const int keyCount = result->count();
        TItemList rings;
        for (int i = 0; i < keyCount; ++i) {
            MainDB->getLinks(static_cast<std::int32_t>(result->get(i)), 14, rings);
            for (TItemValue ring : rings)
                keep(ring);
        }
    }
    return result;
}

void AssignDoorsOfKeyText(std::int32_t key, TStringList& list)
{
    list.beginUpdate();
    list.clear();
    if (MainDB && isGeneralMasterKey(key)) {
        list.add(CoreText(19) + " " + KeySystemName(MainDB->getKeySystem(key)));
    } else if (MainDB) {
        // Sorting and dropping equal texts happen in a list of their own, so the caller's list
        // keeps its settings.
        TStringList lines;
        lines.setSorted(true);
        lines.setDuplicates(TStringList::Duplicates::Ignore);
        std::unique_ptr<TItemList> doors = getDoorsOfKey(*MainDB, key);
        if (doors)
            for (TItemValue door : *doors) {
                const std::string text = MainDB->formatItem(static_cast<std::int32_t>(door), true, '(');
                if (!text.empty())
                    lines.add(text);
            }
        list.addStrings(lines);
    }
    // Also reached without a database, so the caller gets at least one line.
    if (list.count() == 0)
        list.add("-");
    list.endUpdate();
}

std::unique_ptr<TStringList> DoorsOfKeyText(std::int32_t key)
{
    auto list = std::make_unique<TStringList>();
    AssignDoorsOfKeyText(key, *list);
    return list;
}

int LinkCylindersByK603(std::int32_t key, std::string_view lockingNumber)
{
    if (!MainDB)
        return 0;
    const std::int32_t keySystem = MainDB->getKeySystem(key);
    TItemList cylinders;
    (void)MainDB->listActiveIdsOfClass(6, cylinders);
    int made = 0;
    for (TItemValue cylinder : cylinders) {
        const auto id = static_cast<std::int32_t>(cylinder);
        if (MainDB->getKeySystem(id) != keySystem || MainDB->getField(id, "k603") != lockingNumber)
            continue;
        // Existing links are left alone and not counted, so a second call with the same arguments
        // answers 0.
        if (MainDB->isLinked(key, 6, id))
            continue;
        // The two kinds follow the order of the two records: 4 for the key, 6 for the cylinder.
        MainDB->link(key, id, 4, 6);
        ++made;
    }
    return made;
}
