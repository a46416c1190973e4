/*
 * Makes invented keys, persons, doors and cylinders in MainDB and hands some of the keys out. Each
 * record maker checks the name, opens an update bracket, creates the record, fills its fields,
 * refreshes its list text, logs it and only then adds links or hand-outs. The batch at the end
 * calls the makers in a fixed order, keys before holders and doors, because the later ones draw
 * from the records made earlier. All chance goes through one shared generator, so the order of
 * draws decides what a given seed produces.
 */
#include "handover/DemoData.h"

#include "foundation/CommaText.h"
#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/LogFilesUnit.h"
#include "handover/TransferExecution.h"
#include "store/TypesUnit.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "store/StoreSession.h"

#include <algorithm>
#include <optional>
#include <random>

namespace
{

constexpr int kDemoRemarkText = 99;
constexpr int kRoomText = 87;
constexpr int kDemoRecordCount = 15;
constexpr int kDemoDoorCount = 3;
// Counts per call, not per holder: in the demo batch a new holder passes through twice and can end
// with four keys.
constexpr int kMaxKeysPerPass = 2;

// Names are separated by ";" and cut apart by splitNames. Each list needs at least one name,
// because NewDemoPerson indexes the result without testing for an empty list.
constexpr std::string_view kSurnamesDe =
    "Müller;Schmidt;Schneider;Fischer;Meyer;Weber;Hofmann;Wagner;Becker;Schulz;Schäfer;Koch;Bauer;Richter;Klein;"
    "Schröder;Neumann;Schwarz;Schmitz;Krüger;Braun;Zimmermann;Lange;Hartmann;Krause;Schulze;Lehmann;Köhler;König;"
    "Mayer;Peters;Möller;Huber;Kaiser;Fuchs;Scholz;Weiss;Lang;Jung;Hahn;Keller;Vogel;Schubert;Berger;Roth;Beck;"
    "Winkler;Lorenz;Baumann;Franke;Böhm;Schuster;Schuhmacher;Kraus;Winter;Krämer;Stein;Vogt;Jäger;Groß;Sommer;"
    "Brandt;Haas;Seidel;Schreiber;Schulte;Graf;Ziegler;Engel;Kühn;Pohl;Horn;Busch;Wolff;Sauer;Bergmann;Pfeffer";
constexpr std::string_view kSurnamesEn =
    "Smith;Johnson;Williams;Brown;Jones;Miller;Davis;Garcia;Rodriguez;Wilson;Martinez;Anderson;Taylor;Thomas;"
    "Hernandez;Moore;Martin;Jackson;Thompson;White;Lopez;Lee;Gonzalez;Harris;Clark;Lewis;Robinson;Walker;Perez;"
    "Hall;Young;Allen;Sanchez;Wright;King;Scott;Green;Baker;Adams;Nelson;Hill;Ramirez;Campbell;Mitchell;Roberts;"
    "Carter;Phillips;Evans;Turner;Torres";
constexpr std::string_view kGivenNamesDe =
    "Julia;Sarah;Jennifer;Katharina;Lisa;Christina;Jessika;Anna;Laura;Melanie;Sabrina;Vanessa;Nadine;Janina;"
    "Sandra;Annika;Nina;Stefanie;Franziska;Jana;Katrin;Svenja;Kim;Carolin;Jasmin;Ann;Hannah;Isabell;Jacqueline;"
    "Janine;Nicole;Lena;Johanna;Alexandra;Lea;Jan;Tobias;Christian;Alexander;Daniel;Patrick;Dennis;Sebastian;"
    "Marcel;Philipp;Florian;Kevin;David;Fabian;Matthias;Felix;Benjamin;Sven;Jonas;Lukas;Tim;Timo;Julian;"
    "Maximilian;Simon;Christoph;Christopher;Marco;Martin;Michael;Stefan;Thomas;Mark;Markus;Nils";
constexpr std::string_view kGivenNamesEn =
    "Jessica;Ashley;Brittany;Amanda;Samantha;Sarah;Stephanie;Jennifer;Elizabeth;Lauren;Megan;Emily;Nicole;Kayla;"
    "Amber;Rachel;Courtney;Danielle;Heather;Melissa;Rebecca;Michelle;Tiffany;Chelsea;Christina;Katherine;Alyssa;"
    "Jasmine;Laura;Hannah;Michael;Christopher;Matthew;Joshua;Daniel;David;Andrew;James;Justin;Joseph;Ryan;John;"
    "Robert;Nicholas;Anthony;William;Jonathan;Kyle;Brandon;Jacob;Tyler;Zachary;Kevin;Eric;Steven;Thomas;Brian;"
    "Alexander;Jordan;Timothy";
constexpr std::string_view kDepartmentsDe[] = {"Verwaltung", "Orga/IT",           "Buchhaltung",  "Haustechnik",
                                               "Einkauf",    "Gebäudemanagement", "Finanzen",     "Instandhaltung",
                                               "Logistik",   "Marketing",         "Produktion I", "Produktion II"};
constexpr std::string_view kDepartmentsEn[] = {
    "Administration", "Accounting",  "Orga/IT",   "Building services", "Procurement",  "Facility Management",
    "Finance",        "Maintenance", "Logistics", "Marketing",         "Production I", "Production II"};
// Taken from the German list but used as the bound for both, so the two arrays must keep the same
// length. Their entries are not translations index by index: 1 is "Orga/IT" in one and
// "Accounting" in the other.
constexpr int kDepartmentCount = static_cast<int>(std::size(kDepartmentsDe));

// Stays empty until the first draw or an explicit seed, which is how DemoRandom knows whether it
// still has to seed itself.
std::optional<std::mt19937>& generator()
{
    static std::optional<std::mt19937> engine;
    return engine;
}

bool germanInterface()
{
    // Without a language environment the answer is German as well.
    const TLngId language = gLngEnv ? gLngEnv->currentLanguage() : lngGerman;
    // Without a chosen language the program shows its German source texts.
    return language == lngGerman || language == lngNone;
}

std::vector<std::string> splitNames(std::string_view list)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        // When no further ";" is found, the end is clamped to the list's length, so the last name
        // needs no separator. start then moves past the length and ends the loop. Empty pieces are
        // skipped: "A;;B" gives A and B.
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (end > start)
            names.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// A name list kept for the language it was made for; rebuilt when the interface changes between German and another
// language.
struct TNameList {
    std::string_view german;
    std::string_view other;
    std::vector<std::string> names;
    // Empty until the first build. An empty optional differs from both true and false, so the
    // first call to current() fills the list without a case of its own.
    std::optional<bool> madeForGerman;

    const std::vector<std::string>& current()
    {
        const bool german = germanInterface();
        if (madeForGerman != german) {
            // The vector is replaced in place, so references into it that were taken before a
            // language change must not be used afterwards.
            names = splitNames(german ? this->german : other);
            madeForGerman = german;
        }
        return names;
    }
};

TNameList& surnames()
{
    static TNameList list{kSurnamesDe, kSurnamesEn, {}, {}};
    return list;
}

TNameList& givenNames()
{
    static TNameList list{kGivenNamesDe, kGivenNamesEn, {}, {}};
    return list;
}

// Answers 0 for a missing or empty list, which the callers pass on or test as "no record".
std::int32_t randomOf(const TItemList* ids)
{
    if (!ids || ids->count() == 0)
        return 0;
    return static_cast<std::int32_t>(ids->get(DemoRandom(ids->count())));
}

std::string demoRemark()
{
    return lngNumberedTextRec(kDemoRemarkText).Text;
}

// Remarks are memos, kept as comma text; a demo remark is one line.
void setRemark(TMiniDB& db, std::int32_t id, std::string_view remark)
{
    // The quoting keeps a remark with blanks or commas together as one line of the comma text.
    db.setField(id, "r", commaTextQuote(remark));
}

// One key from stock to the holder, as an issue without deadline.
void handOutKey(std::int32_t holder, std::int32_t key)
{
    TMiniDB* db = MainDB;
    // Compared as text, which is enough to turn away an empty count, "0" and a negative number,
    // since all of them sort before "1".
    if (!db || db->getField(key, "cnt") < "1")
        return;
    // One piece goes from stock to the person, booked for today under the logged-in user. The
    // outcome is ignored: an order that is refused leaves the holder without this key and the
    // batch goes on.
    TTransferOrder order;
    order.Kind = tmIssue;
    order.Key = key;
    order.Source = {kEndpointStock, 0};
    order.Dest = {kEndpointPerson, holder};
    order.Clerk = storeSession().LoggedInUserId;
    order.Date = todayPacked();
    order.Quantity = 1;
    order.Sign = -1;
    (void)ExecuteTransferOrder(&order);
}

bool hasStock(TMiniDB& db, std::int32_t key)
{
    const std::string cnt = db.getField(key, "cnt");
    // Only digits get through, so std::stoll cannot throw for a malformed text, and the cut to 12
    // digits below keeps it from overflowing. A signed number counts as no stock.
    if (cnt.empty() || !std::all_of(cnt.begin(), cnt.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoll(cnt.substr(0, 12)) > 0;
}

// Each key with stock goes to the holder with a chance of 31 in 100, at most two keys a pass.
void handOutRandomKeys(std::int32_t holder, const TItemList& keys)
{
    // Used without a null test, so callers must have checked MainDB. The keys are tried in list
    // order and the loop stops after two, which makes keys near the front go out more often.
    TMiniDB* db = MainDB;
    int given = 0;
    for (TItemValue v : keys) {
        if (given >= kMaxKeysPerPass)
            break;
        const auto key = static_cast<std::int32_t>(v);
        // The stock is tested first, so a key without stock uses up no random number. Draws of 0
        // to 30 pass.
        if (!hasStock(*db, key) || DemoRandom(100) > 30)
            continue;
        handOutKey(holder, key);
        ++given;
    }
}

// Has to run before the first demo record is made, or that record could still reach the file or
// the logs. CreateDemoData does not switch any of this back when it is done.
void switchToDemoState(TMiniDB& db)
{
    if (gHistoryLog)
        gHistoryLog->setEnabled(false);
    db.setLoadState(kDemoDataLoadState);
    db.setSaveAtOnce(false);
    db.attachChangeLog(nullptr);
}

void makeDemoKeys(int count)
{
    TItemList cylinders;
    (void)MainDB->listActiveIdsOfClass(kKindCylinder, cylinders);
    const std::string remark = demoRemark();
    for (int i = 0; i < count; ++i) {
        // The first three are group keys "GS 1" to "GS 3" of type 2, the rest are single keys of
        // type 1 numbered from their index: i = 3 gives "203", i = 14 gives "214". All belong to
        // locking system 1. A name already taken there is passed over, so fewer than count keys
        // may appear.
        const bool groupKey = i < 3;
        const std::string name = groupKey ? "GS " + std::to_string(i + 1) : std::to_string(i + 200);
        (void)NewDemoKey(name, 1, groupKey ? 2 : 1, 0, remark, &cylinders);
    }
}

void makeDemoHolders(int count)
{
    // The lists are read once, after the keys were made, so the new keys can be handed out here. A
    // drawn name that exists already yields no person, which can leave the number below count.
    TItemList buildings;
    TItemList keys;
    (void)MainDB->listActiveIdsOfClass(kKindBuilding, buildings);
    (void)MainDB->listActiveIdsOfClass(kKindKey, keys);
    for (int i = 0; i < count; ++i)
        (void)NewDemoPerson({}, {}, true, randomOf(&buildings), &keys, true);
}

void makeDemoDoors()
{
    TMiniDB& db = *MainDB;
    // One active door is enough to skip this step, so existing doors are never mixed with demo
    // doors.
    if (db.firstActiveIdOfClass(kKindDoor) != 0)
        return;
    TItemList buildings;
    TItemList keys;
    (void)db.listActiveIdsOfClass(kKindBuilding, buildings);
    (void)db.listActiveIdsOfClass(kKindKey, keys);
    // One building is drawn for all three doors; 0 leaves them without one. The key is drawn anew
    // for each door, so the same key may open several of them.
    const std::int32_t building = randomOf(&buildings);
    const std::string remark = demoRemark();
    const std::string base = TranslateFromGerman("Verwaltung Büro").Text + " ";
    for (int i = 1; i <= kDemoDoorCount; ++i) {
        const std::int32_t door = NewDemoDoor(base + std::to_string(i), remark, building, 0, nullptr);
        const std::int32_t key = randomOf(&keys);
        if (door != 0 && key != 0)
            db.link(key, door, kKindKey, kKindDoor);
    }
}

} // namespace

void SeedDemoRandom(std::uint32_t seed)
{
    // Replaces a running generator too, so the sequence starts over from the seed.
    generator().emplace(seed);
}

int DemoRandom(int n)
{
    if (n < 1)
        return 0;
    if (!generator())
        generator().emplace(std::random_device{}());
    // Both bounds are inclusive, hence n - 1: DemoRandom(4) gives 0 to 3.
    return std::uniform_int_distribution<int>(0, n - 1)(*generator());
}

const std::vector<std::string>& DemoSurnames()
{
    return surnames().current();
}

const std::vector<std::string>& DemoGivenNames()
{
    return givenNames().current();
}

std::string DemoDepartment(int index)
{
    if (index < 0 || index >= kDepartmentCount)
        return {};
    return std::string(germanInterface() ? kDepartmentsDe[index] : kDepartmentsEn[index]);
}

std::int32_t NewDemoKey(std::string_view name, std::int32_t keySystem, std::int32_t keyType, std::int32_t k603,
                        std::string_view remark, const TItemList* cylinders, bool nameChecked)
{
    // The name has to be free only within its locking system; the same name in another system does
    // not stop the new key.
    TMiniDB* db = MainDB;
    if (!db || (!nameChecked && FindByNameInKeySystem(name, kKindKey, keySystem, 0) != 0))
        return 0;
    // The record and its line are one change (saved with a caller's bracket around it, else at this one's end).
    const TUpdateBracket change(*db);
    const std::int32_t id = db->newNamedRecord(kKindKey, name, {});
    if (id == 0)
        return 0;
    setRemark(*db, id, remark);
    db->setKeySystem(id, keySystem);
    db->setField(id, "kt", std::to_string(keyType));
    if (k603 > 0)
        db->setField(id, "k603", std::to_string(k603));
    // For types other than 5 this is 2 plus 0 to 3. Stock and total start equal because no piece
    // has been handed out yet.
    const int stock = keyType == 5 ? 1 : 2 + DemoRandom(4);
    db->setField(id, "cnt", std::to_string(stock));
    db->setField(id, "total", std::to_string(stock));
    // Called after the fields are set, so that the list text can take them in.
    db->updateListText(id);
    (void)HistoryLogNew(change, kKindKey, id, name, {});

    if (keyType == 5 || !cylinders || cylinders->count() == 0)
        return id;
    // Type 1 gets a single cylinder, other types up to five; type 5 has already left above.
    const int wanted = keyType == 1 ? 1 : 5;
    TItemList chosen;
    // The cap of 21 draws ends the loop when the system has too few cylinders. Draws that hit
    // another system or a cylinder already chosen count as well, so the key may get fewer than
    // wanted, or none.
    for (int draw = 0; draw < 21 && chosen.count() < wanted; ++draw) {
        const std::int32_t cylinder = randomOf(cylinders);
        if (db->getKeySystemInt(cylinder) == keySystem && chosen.indexOf(cylinder) < 0)
            (void)chosen.add(cylinder);
    }
    if (chosen.count() > 0) {
        std::string conflict;
        db->setLinks(conflict, id, kKindKey, kKindCylinder, &chosen, false);
    }
    return id;
}

std::int32_t NewDemoPerson(std::string_view name, std::string_view remark, bool withDepartment, std::int32_t building,
                           const TItemList* keys, bool randomKeys, bool nameChecked)
{
    TMiniDB* db = MainDB;
    if (!db)
        return 0;
    std::string fullName(name);
    // -1 means not drawn yet. A person with an invented name gets the department together with the
    // name, one with a given name only further down and only if a department is asked for.
    int department = -1;
    if (fullName.empty()) {
        const auto& given = DemoGivenNames();
        const std::string givenName = given[static_cast<std::size_t>(DemoRandom(static_cast<int>(given.size())))];
        const auto& family = DemoSurnames();
        const std::string surname = family[static_cast<std::size_t>(DemoRandom(static_cast<int>(family.size())))];
        department = DemoRandom(kDepartmentCount);
        // Surname first, as in "Müller, Julia"; the search for an existing person uses this full
        // form.
        fullName = surname + ", " + givenName;
    }
    if (!nameChecked && db->findByName(fullName, kKindPerson, 0) != 0)
        return 0;
    const TUpdateBracket change(*db);
    const std::int32_t id = db->newNamedRecord(kKindPerson, fullName, {});
    if (id == 0)
        return 0;
    if (building != 0)
        db->link(id, building, kKindPerson, kKindBuilding);
    if (withDepartment) {
        if (department < 0)
            department = DemoRandom(kDepartmentCount);
        db->setField(id, "Abt", DemoDepartment(department));
        // Always four digits: 1000 plus 0 to 8999 gives 1000 to 9999. The number is not checked
        // for duplicates.
        db->setField(id, "Nr", std::to_string(1000 + DemoRandom(9000)));
    }
    setRemark(*db, id, remark.empty() ? demoRemark() : std::string(remark));
    db->updateListText(id);
    (void)HistoryLogNew(change, kKindPerson, id, fullName, {});

    // The hand-outs come last because a transfer order needs the holder's id. Without randomKeys
    // each key with stock in the list gives one piece.
    if (keys) {
        if (randomKeys)
            handOutRandomKeys(id, *keys);
        else
            for (TItemValue key : *keys)
                handOutKey(id, static_cast<std::int32_t>(key));
    }
    return id;
}

std::int32_t NewDemoDoor(std::string_view name, std::string_view remark, std::int32_t building, std::int32_t room,
                         const TItemList* cylinders, bool nameChecked)
{
    TMiniDB* db = MainDB;
    // Door names are compared within the building, so two buildings can each have a door of the
    // same name.
    if (!db || (!nameChecked && FindDoorByName(name, building, 0) != 0))
        return 0;
    const TUpdateBracket change(*db);
    const std::int32_t id = db->newNamedRecord(kKindDoor, name, {});
    if (id == 0)
        return 0;
    setRemark(*db, id, remark);
    if (building != 0)
        db->link(id, building, kKindDoor, kKindBuilding);
    // The room is stored twice, as the bare number and as display text with the translated word in
    // front. 0 or less writes neither.
    if (room > 0) {
        db->setField(id, "romn", std::to_string(room));
        db->setField(id, "rom", CoreText(kRoomText) + " " + std::to_string(room));
    }
    db->updateListText(id);
    (void)HistoryLogNew(change, kKindDoor, id, name, {});
    if (cylinders && cylinders->count() > 0) {
        // The single link is set under the ticket of this write access. If setSingleLink answers
        // false, the guard is told that the access has been returned. Without access, or when the
        // link fails, the door stays without a cylinder and its id is still answered.
        TWriteAccess access(*db);
        if (access.held() && !db->setSingleLink(id, randomOf(cylinders), kKindDoor, kKindCylinder, access.ticket()))
            access.markReturned();
    }
    return id;
}

std::int32_t NewDemoCylinder(std::string_view name, std::int32_t keySystem, std::int32_t k603, std::string_view remark,
                             const TItemList* keys, const TItemList* doors, bool nameChecked)
{
    TMiniDB* db = MainDB;
    if (!db || (!nameChecked && FindByNameInKeySystem(name, kKindCylinder, keySystem, 0) != 0))
        return 0;
    const TUpdateBracket change(*db);
    const std::int32_t id = db->newNamedRecord(kKindCylinder, name, {});
    if (id == 0)
        return 0;
    setRemark(*db, id, remark);
    db->setKeySystem(id, keySystem);
    if (k603 > 0) {
        db->setField(id, "k603", std::to_string(k603));
        // The position takes the same number as "k603".
        db->setField(id, "pos", std::to_string(k603));
    }
    db->updateListText(id);
    (void)HistoryLogNew(change, kKindCylinder, id, name, {});

    std::string conflict;
    if (keys && keys->count() > 0) {
        TItemList chosen;
        // Up to five different keys of the cylinder's own locking system, with the same limit of
        // 21 draws as in NewDemoKey.
        for (int draw = 0; draw < 21 && chosen.count() <= 4; ++draw) {
            const std::int32_t key = randomOf(keys);
            if (db->getKeySystemInt(key) == keySystem && chosen.indexOf(key) < 0)
                (void)chosen.add(key);
        }
        if (chosen.count() > 0)
            db->setLinks(conflict, id, kKindCylinder, kKindKey, &chosen, false);
    }
    if (doors && doors->count() > 0) {
        TItemList chosen;
        // Doors that already have a cylinder are left out, so their link is not disturbed. Each of
        // the others is taken with a chance of 30 in 100 (draws 0 to 29), without an upper limit,
        // so the result may be none or all of them.
        for (TItemValue door : *doors)
            if (!db->hasLinks(static_cast<std::int32_t>(door), kKindCylinder) && DemoRandom(100) < 30)
                (void)chosen.add(door);
        if (chosen.count() > 0)
            db->setLinks(conflict, id, kKindCylinder, kKindDoor, &chosen, false);
    }
    return id;
}

void CreateDemoData()
{
    TMiniDB* db = MainDB;
    if (!db || !OpenDataFile())
        return;
    // The counts below are taken from the freshly loaded records.
    ReloadDatabase();
    const int keys = db->countActive(kKindKey);
    const int holders = db->countActive(kKindPerson);
    // Both kinds must be present to stop here; a database with keys but no holders is still
    // filled.
    if (keys > 0 && holders > 0)
        return;

    switchToDemoState(*db);
    {
        // One write access for the whole batch: the record makers' links and the hand-outs nest inside it.
        TWriteAccess access(*db);
        // Declared after the access, so it is closed first, while the write access is still held.
        TUpdateBracket update(*db);
        // Comes first because holders and doors draw their building from the active ones.
        EnsureMainBuildingAndCabinet(false);
        // Existing records count towards the 15: 4 keys lead to 11 new ones, and 20 keys to none,
        // because the negative difference is raised to 0.
        makeDemoKeys(std::max(0, kDemoRecordCount - keys));
        makeDemoHolders(std::max(0, kDemoRecordCount - holders));
        makeDemoDoors();
        // Read again so that old and new records both take part: holders who were there before the
        // batch get their chance of demo keys here too.
        TItemList allHolders;
        TItemList allKeys;
        (void)db->listActiveIdsOfClass(kKindPerson, allHolders);
        (void)db->listActiveIdsOfClass(kKindKey, allKeys);
        for (TItemValue holder : allHolders)
            handOutRandomKeys(static_cast<std::int32_t>(holder), allKeys);
    }
    // Runs after the block has closed the update and given back the write access, so the views
    // show the finished batch.
    RefreshAllViews(false);
}
