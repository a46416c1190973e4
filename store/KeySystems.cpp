/*
 * Keeps the names of locking systems in numbered slots of the global word table and mirrors them
 * as comma text in one header value of the main database. A system number is either a slot number
 * or, above kOwnKeySystemMark, the id of a building record with that mark added; the lookups and
 * lists translate between number and name on this basis. Loading fills the slots from the header
 * and saving writes them back, so code that changes a slot must save it and undo the slot itself
 * when the save is refused. The remaining functions find which records use a number, pick a free
 * one, and find or create the record that stands for it.
 */
#include "store/KeySystems.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/UserVisibility.h"

#include <bitset>
#include <vector>

std::unique_ptr<TStringList> KeySystemFilterList;

namespace
{

// The value "-" stands for "no names stored"; loading writes it when the header is empty, and
// saving when no slot is filled.
constexpr std::string_view kHeaderName = "KeysystemNames";

// The data file whose names the slots hold; another file resets slots 1..3 before its load.
std::string& namesLoadedFrom()
{
    static std::string file;
    return file;
}

// The header value the slots were last filled from.
std::string& namesLoadedValue()
{
    // Holds "-" rather than an empty text for a header without names, so a comparison with the raw
    // header value has to map empty to "-" first.
    static std::string value;
    return value;
}

// Gives a reference into the shared table, so assigning to it renames the system for the whole
// process at once. Nothing checks n: callers keep it within 1 to kKeySystemSlots.
std::string& slot(std::int32_t n)
{
    return CoreWords[static_cast<std::size_t>(kKeySystemWordBase + n)];
}

bool keySystemsDbOpen()
{
    return MainDB && MainDB->isOpen();
}

// The UTF-8 text cut to at most max characters.
std::string cutChars(const std::string& text, std::size_t max)
{
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on the
    // first byte of a character and never splits one. With max 2, "Zür" (4 bytes) is cut at index
    // 3 and gives "Zü".
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == max)
                return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

// Memory went back to the data file: names a dropped change had added go with it.
void namesAfterDroppedChange(TMiniDB& db)
{
    // The slots describe only the main database's loaded file, so a change dropped in another
    // database leaves them alone.
    if (&db != MainDB || namesLoadedFrom() != db.fileName())
        return;
    const std::string value = db.getHeaderValue(kHeaderName);
    if ((value.empty() ? std::string("-") : value) == namesLoadedValue())
        return;
    // Loaded as for another file: the first slots start from their defaults, as the file's own names do.
    namesLoadedFrom().clear();
    LoadKeySystemNames();
}

std::vector<std::int32_t> activeIdsOf(std::uint8_t kind)
{
    std::vector<std::int32_t> out;
    TItemList ids;
    if (MainDB && MainDB->listActiveIdsOfClass(kind, ids))
        for (TItemValue id : ids)
            out.push_back(static_cast<std::int32_t>(id));
    return out;
}

std::vector<std::int32_t> ownSystemBuildings()
{
    std::vector<std::int32_t> out;
    for (std::int32_t b : activeIdsOf(2))
        if (MainDB->getField(b, "ks") == "1001")
            out.push_back(b);
    return out;
}

// Compares upper-cased names and answers 0 for no match. Slots are listed before buildings, so a
// slot wins over a building of the same name. The lists are built without the rights filter, so a
// name hidden from the user is still found and not added a second time.
std::int32_t findNumberOfName(std::string_view name)
{
    const std::string wanted = upperCaseQuick(std::string(name));
    TStringList known;
    AddNamedKeySystems(known, false);
    AddBuildingKeySystems(known, false);
    for (int i = 0; i < known.count(); ++i)
        if (upperCaseQuick(known[i]) == wanted)
            return static_cast<std::int32_t>(known.objectInt(i));
    return 0;
}

// Goes by the name alone; whether records use the number is not looked at, unlike in
// FreeKeySystemNumber.
std::int32_t firstEmptySlot()
{
    for (std::int32_t n = 1; n <= kKeySystemSlots; ++n)
        if (slot(n).empty())
            return n;
    return 0;
}

// The position in the text is the slot number, so empty slots before the last filled one are kept
// as empty items. With slots 1 "A" and 3 "C" filled, last is 3 and the items are "A", "" and "C";
// loading puts item index 2 back into slot 3.
std::string namesCommaText()
{
    std::int32_t last = 0;
    for (std::int32_t n = 1; n <= kKeySystemSlots; ++n)
        if (!slot(n).empty())
            last = n;
    TStringList items;
    for (std::int32_t n = 1; n <= last; ++n)
        items.add(slot(n));
    return items.commaText();
}

} // namespace

std::string DefaultKeySystemName(int slotNumber)
{
    return CoreText(56) + std::to_string(slotNumber);
}

// Slot numbers are answered from the shared table whatever db is; only building numbers are looked
// up in db, after the mark is taken off. Zero, negative numbers and those between the slots and
// the mark give an empty text.
std::string KeySystemNameIn(TMiniDB& db, std::int32_t number)
{
    if (number >= 1 && number <= kKeySystemSlots)
        return slot(number);
    if (number > kOwnKeySystemMark)
        return db.getDisplayName(number - kOwnKeySystemMark);
    return {};
}

std::string KeySystemName(std::int32_t number)
{
    if (number >= 1 && number <= kKeySystemSlots)
        return slot(number);
    return MainDB ? KeySystemNameIn(*MainDB, number) : std::string();
}

std::string KeySystemNameOfItem(std::int32_t id)
{
    return MainDB ? KeySystemName(MainDB->getKeySystem(id)) : std::string();
}

// Each entry carries its system number as its object. With rights set, systems hidden from the
// user are left out.
void AddNamedKeySystems(TStringList& list, bool rights)
{
    for (std::int32_t n = 1; n <= kKeySystemSlots; ++n)
        if (!slot(n).empty() && !(rights && KeySystemHiddenForUser(n)))
            list.addObjectInt(slot(n), n);
}

void AddBuildingKeySystems(TStringList& list, bool rights)
{
    if (!MainDB)
        return;
    for (std::int32_t b : ownSystemBuildings()) {
        const std::int32_t number = b + kOwnKeySystemMark;
        if (!(rights && KeySystemHiddenForUser(number)))
            list.addObjectInt(MainDB->getDisplayName(b), number);
    }
}

namespace
{
std::uint64_t g_namesLoads = 0;
} // namespace

std::uint64_t KeySystemNamesLoadCount()
{
    return g_namesLoads;
}

void LoadKeySystemNames()
{
    if (!MainDB)
        return;
    ++g_namesLoads;
    // Only a change of file puts the defaults back. A reload of the same file leaves slots 1 to 3
    // as they are unless the header value has items for them.
    if (namesLoadedFrom() != MainDB->fileName()) {
        for (int n = 1; n <= 3; ++n)
            slot(n) = DefaultKeySystemName(n);
        namesLoadedFrom() = MainDB->fileName();
    }
    std::string value = MainDB->getHeaderValue(kHeaderName);
    if (value.empty()) {
        MainDB->setHeaderValue(kHeaderName, "-");
        value = "-";
    }
    namesLoadedValue() = value;
    MainDB->setDroppedChangeHook(&namesAfterDroppedChange);
    // A shorter header value overwrites only as many slots as it has items, so the later ones are
    // emptied first or removed names would linger.
    for (std::int32_t n = 4; n <= kKeySystemSlots; ++n)
        slot(n).clear();
    if (value != "-") {
        TStringList items;
        items.setCommaText(value);
        for (int i = 0; i < items.count() && i < kKeySystemSlots; ++i)
            slot(i + 1) = items[i];
    }
    // The filter list takes its names from the slots, so it is refilled only after they are
    // complete.
    MainDB->rebuildListTexts();
    FillKeySystemFilterList();
}

// Writes the slots to the header and answers whether that held. Under a caller's bracket, true
// means only that the text stands in memory and waits for that bracket's end.
bool SaveKeySystemNames()
{
    if (!MainDB)
        return false;
    std::string text = namesCommaText();
    if (text.empty())
        text = "-";
    // Inside a caller's update bracket that bracket's end saves; otherwise this one's does, and tells the outcome (a
    // refused save has returned memory to the file).
    TUpdateBracket change(*MainDB);
    MainDB->setHeaderValue(kHeaderName, text);
    const bool saved = change.end().saved();
    // Read after this bracket has ended, so a nesting above 0 belongs to a caller.
    const bool deferred = MainDB->updateNesting() > 0 && MainDB->loadState() == TMiniDB::kLoadOk;
    // A refused save brings the old header value back, which the comparison with text detects.
    return MainDB->getHeaderValue(kHeaderName) == text && saved && (deferred || !MainDB->isModified());
}

// Answers the number of a name, adding the name to the first empty slot when it is unknown. The
// answer is 0 for an empty name, a closed database, refused write access, a full table or a
// refused save.
std::int32_t KeySystemNumberOfName(std::string_view name)
{
    if (name.empty())
        return 0;
    if (std::int32_t known = findNumberOfName(name))
        return known;
    if (!keySystemsDbOpen())
        return 0;
    // Held until the function returns, so no other workstation can fill the chosen slot between
    // the reload and the save.
    TWriteAccess access(*MainDB);
    if (!access.held())
        return 0;
    // Another workstation may have added names since our last load: take its table before picking a slot.
    (void)MainDB->reloadDB();
    LoadKeySystemNames();
    // Looked up again because the reload may have brought in this very name from another
    // workstation.
    std::int32_t number = findNumberOfName(name);
    if (number == 0) {
        number = firstEmptySlot();
        if (number != 0) {
            const std::string before = MainDB->getHeaderValue(kHeaderName);
            slot(number) = std::string(name);
            if (!SaveKeySystemNames()) {
                // Not saved: the name must not be taken for a number, in memory nor in the header held there.
                slot(number).clear();
                MainDB->setHeaderValue(kHeaderName, before);
                number = 0;
            }
            LoadKeySystemNames();
        }
    }
    return number;
}

void FillKeySystemFilterList()
{
    if (!KeySystemFilterList) {
        KeySystemFilterList = std::make_unique<TStringList>();
        KeySystemFilterList->setSorted(true);
    }
    // One entry a system: two systems whose names differ only in letter case are both listed.
    KeySystemFilterList->setDuplicates(TStringList::Duplicates::Accept);
    // Indexed directly by system number, hence 1001 entries for numbers up to 1000; each number is
    // listed once however many records use it.
    std::vector<bool> listed(1001, false);
    TStringList& list = *KeySystemFilterList;
    list.beginUpdate();
    list.clear();
    if (MainDB) {
        const std::string prefix = cutChars(CoreText(19) + " ", 31);
        for (std::int32_t b : ownSystemBuildings())
            list.addObjectInt(prefix + MainDB->getName(b), b + kOwnKeySystemMark);
        // Slot systems get in only through active records of these two classes, so a named slot
        // that none of them uses is not listed.
        for (std::uint8_t kind : {std::uint8_t{3}, std::uint8_t{4}}) {
            for (std::int32_t id : activeIdsOf(kind)) {
                const std::int32_t number = MainDB->getKeySystem(id);
                if (number >= 1 && number <= 1000 && !listed[static_cast<std::size_t>(number)]) {
                    const std::string name = KeySystemName(number);
                    if (!name.empty())
                        list.addObjectInt(prefix + name, number);
                    listed[static_cast<std::size_t>(number)] = true;
                }
            }
        }
    }
    list.endUpdate();
}

void FillKeySystemChoice(TStringList& items, bool extraEntries)
{
    TStringList systems;
    AddNamedKeySystems(systems, true);
    AddBuildingKeySystems(systems, true);
    // Sorted in a list of its own, so that the fixed entries added first to items stay ahead of
    // the systems.
    systems.sort();
    items.beginUpdate();
    items.clear();
    if (extraEntries) {
        std::string all = lngNumberedText(186);
        std::string none = lngNumberedText(185);
        items.addObjectInt(all.empty() ? ShowAllWord : all, kAllEntryObject);
        items.addObjectInt(none.empty() ? std::string("-") : none, 0);
    } else {
        items.addObjectInt("-", 0);
    }
    for (int i = 0; i < systems.count(); ++i)
        items.addObject(systems[i], systems.objects(i));
    items.endUpdate();
}

std::int32_t KeySystemOfRecord(TMiniDB& db, std::int32_t id)
{
    const std::int32_t own = db.getKeySystem(id);
    if (own != 0 || db.getClass(id) != kKindDoor)
        return own;
    // A door takes the locking system of what is in it: its cylinder, else a key that opens it.
    std::int32_t partner = db.firstLink(id, kKindCylinder);
    // A key is asked only when no cylinder is linked: a linked cylinder whose number is 0 makes
    // the answer 0.
    if (partner == 0)
        partner = db.firstLink(id, kKindKey);
    return partner == 0 ? 0 : db.getKeySystem(partner);
}

bool ItemUsesKeySystem(std::int32_t id, std::int32_t number)
{
    if (!MainDB)
        return false;
    TItemList related;
    MainDB->getLinks(id, 6, related);
    // The record's own number counts only when the first link query finds nothing; otherwise the
    // linked records alone decide.
    if (related.count() == 0) {
        if (MainDB->getKeySystem(id) == number)
            return true;
        MainDB->getLinks(id, 4, related);
    }
    for (TItemValue other : related)
        if (MainDB->getKeySystem(static_cast<std::int32_t>(other)) == number)
            return true;
    return false;
}

// A null ids searches the whole main database, whereas an empty list answers false.
bool KeySystemInUse(std::int32_t number, const TItemList* ids)
{
    if (!MainDB)
        return false;
    const std::string text = std::to_string(number);
    TItemList all;
    if (!ids) {
        MainDB->listAllIds(all, true);
        ids = &all;
    }
    for (TItemValue id : *ids)
        if (MainDB->getField(static_cast<std::int32_t>(id), "ks") == text)
            return true;
    return false;
}

// Answers the lowest slot number no record uses, or 0 when all are taken. With 1, 2 and 4 in use
// it gives 3, even if slot 3 already has a name.
std::int32_t FreeKeySystemNumber()
{
    if (!MainDB)
        return 0;
    std::bitset<kKeySystemSlots + 1> used;
    TItemList all;
    MainDB->listAllIds(all, true);
    for (TItemValue id : all) {
        const std::int32_t number = MainDB->getKeySystem(static_cast<std::int32_t>(id));
        if (number >= 1 && number <= kKeySystemSlots)
            used.set(static_cast<std::size_t>(number));
    }
    for (std::int32_t n = 1; n <= kKeySystemSlots; ++n)
        if (!used.test(static_cast<std::size_t>(n)))
            return n;
    return 0;
}

std::int32_t KeySystemRecordOfNumber(std::int32_t number)
{
    // Number 0 means no locking system, so it must not match a record that merely has none.
    if (!MainDB || number == 0)
        return 0;
    TItemList ids;
    (void)MainDB->listIdsOfClass(9, ids);
    for (TItemValue id : ids)
        if (MainDB->getKeySystem(static_cast<std::int32_t>(id)) == number)
            return static_cast<std::int32_t>(id);
    return 0;
}

// Finds the record of a number or creates it. An existing record is returned unchanged and name is
// then ignored; an empty name takes the one from the table.
std::int32_t KeySystemRecordForNumber(std::int32_t number, std::string_view name)
{
    if (std::int32_t existing = KeySystemRecordOfNumber(number))
        return existing;
    if (!keySystemsDbOpen() || number <= 0)
        return 0;
    const std::int32_t id = MainDB->newRecord(9);
    if (id <= 0)
        return 0;
    MainDB->setField(id, "n", name.empty() ? KeySystemName(number) : std::string(name));
    MainDB->setKeySystem(id, number);
    MainDB->flushCache();
    return id;
}

// Searches in three steps: the exact text in field "k103", then the slot names without regard to
// case, then a new slot with its record. A match on a building's system is passed over, since its
// number lies outside the slots.
std::int32_t KeySystemRecordByName(std::string_view name)
{
    if (!keySystemsDbOpen())
        return 0;
    TItemList ids;
    (void)MainDB->listIdsOfClass(9, ids);
    for (TItemValue id : ids)
        if (MainDB->getField(static_cast<std::int32_t>(id), "k103") == name)
            return static_cast<std::int32_t>(id);
    // A name differs from another only in letter case ("POR-Anlage" beside "por-Anlage") names the same locking
    // system, as everywhere names are looked up: a second slot under it would be one system the lists cannot tell
    // apart.
    if (const std::int32_t known = findNumberOfName(name); known >= 1 && known <= kKeySystemSlots)
        return KeySystemRecordForNumber(known);
    const std::int32_t number = FreeKeySystemNumber();
    if (number == 0)
        return 0;
    // The free number may already carry a name, which is kept to be put back if the save fails.
    const std::string previous = slot(number);
    const std::string before = MainDB->getHeaderValue(kHeaderName);
    slot(number) = std::string(name);
    if (!SaveKeySystemNames()) {
        // The dropped-change hook reloads nothing when the header is back at its loaded value, so
        // the slot has to be restored here.
        slot(number) = previous;
        MainDB->setHeaderValue(kHeaderName, before);
        return 0;
    }
    LoadKeySystemNames();
    const std::int32_t id = KeySystemRecordForNumber(number);
    if (id > 0) {
        // Lets the next call with the same spelling find the record in the first search, without
        // going through the slot names.
        MainDB->setField(id, "k103", name);
        MainDB->flushCache();
    }
    return id;
}
