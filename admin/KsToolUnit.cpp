#include "admin/KsToolUnit.h"

#include "admin/BulkChange.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/UserAuthUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <cstddef>
#include <vector>

namespace
{

TLngUnitTexts& ksTexts()
{
    static TLngUnitTexts table("KsToolFormUnit",
                               {{1, "%1 Datensätze wurden geändert."},
                                {2, "Bitte führen Sie ggf. die Änderung an den Gebäuden von Hand durch!"},
                                {3, "Es wurde kein Datensatz mit der alten Anlage gefunden."},
                                {4, "Alle Datensätze jetzt unwiderruflich ändern?"},
                                {5, "1 Datensatz wurde geändert."}});
    return table;
}

TLngUnitTexts& cabinetTexts()
{
    static TLngUnitTexts table("CabinetTool", {{1, "Alle Datensätze jetzt unwiderruflich ändern?"},
                                               {2, "%1 Datensätze wurden geändert."},
                                               {3, "Es wurde kein Datensatz mit dieser Schließanlage gefunden."},
                                               {4, "Bitte wählen Sie einen Schlüsselschrank."},
                                               {5, "1 Datensatz wurde geändert."}});
    return table;
}

// Doors and keys have rights of their own (a cabinet-bound right covers only the records in the user's cabinets);
// buildings, cylinders and key groups are the locking systems' right, which opened the tool.
TUserAuthIndex ownRightOf(std::uint8_t kind)
{
    return kind == kKindDoor ? UserCanEditDoors : kind == kKindKey ? UserCanEditKeys : UserCan_Last_AllesVerboten;
}

bool movable(TMiniDB& db, std::int32_t id, std::int32_t oldNumber, std::uint8_t& kind)
{
    kind = db.kindOfId(id);
    if (kind != kKindBuilding && kind != kKindDoor && kind != kKindKey && kind != kKindCylinder && kind != kKindGroup)
        return false;
    return db.getKeySystem(id) == oldNumber;
}

// Asks the right of every door and key the move would change, with the refusal shown; true when one is refused.
bool moveRightsDenied(std::int32_t oldNumber)
{
    TMiniDB* db = BulkDatabase();
    if (!db)
        return false;
    if (!gUserAuth)
        return true;
    TItemList doors;
    TItemList keys;
    TItemList all;
    db->listAllIds(all, true);
    for (const std::int32_t id : idsOf(all)) {
        std::uint8_t kind = 0;
        if (movable(*db, id, oldNumber, kind) && (kind == kKindDoor || kind == kKindKey))
            (void)(kind == kKindDoor ? doors : keys).add(id);
    }
    return (doors.count() > 0 && gUserAuth->RightDeniedForAny(UserCanEditDoors, &doors)) ||
           (keys.count() > 0 && gUserAuth->RightDeniedForAny(UserCanEditKeys, &keys));
}

// The count message; one record has a message of its own.
std::string withCount(std::string text, std::string one, int count)
{
    if (count == 1)
        return one;
    (void)lngReplacePlaceholder(text, "%1", std::to_string(count));
    return text;
}

} // namespace

std::string KsToolText(int n)
{
    return ksTexts().text(n);
}

std::string CabinetToolText(int n)
{
    return cabinetTexts().text(n);
}

int ChangeKeySystemOfRecords(std::int32_t oldNumber, std::int32_t newNumber, QWidget* owner)
{
    int count = 0;
    TBulkChange how;
    how.waitOwner = owner;
    how.activeInputTest = false;
    how.refreshViews = false;
    // Every record of a large client takes seconds: the bar moves through them.
    how.waitPanel = true;
    // Unlike a plain reassignment, a record being edited elsewhere would get its old "ks" back with that
    // workstation's next save: the record-lock check of the other tools applies here too.
    const bool ran = RunBulkChange(how, [&](TMiniDB& db, IWaitPanel* panel) {
        const std::string value = newNumber == 0 ? std::string() : std::to_string(newNumber);
        TItemList all;
        db.listAllIds(all, true);
        const std::vector<std::int32_t> ids = idsOf(all);
        BulkProgressMax(panel, ids.size());
        for (std::size_t i = 0; i < ids.size() && !runningLoopStopped(); ++i) {
            BulkProgressAt(panel, i, 8);
            const std::int32_t id = ids[i];
            std::uint8_t kind = 0;
            if (!movable(db, id, oldNumber, kind))
                continue;
            // A door or key that came with the reload and lies outside the user's right stays where it is.
            const TUserAuthIndex own = ownRightOf(kind);
            if (own != UserCan_Last_AllesVerboten && (!gUserAuth || gUserAuth->RightDeniedFor(own, id, true)))
                continue;
            if (value.empty())
                db.deleteField(id, "ks");
            else
                db.setField(id, "ks", value);
            db.updateListText(id);
            ++count;
        }
    });
    return ran ? count : -1;
}

bool ChangeKeySystemCommand(std::int32_t oldNumber, std::int32_t newNumber, QWidget* owner)
{
    if (oldNumber == newNumber || moveRightsDenied(oldNumber))
        return false;
    if (askYesCancel(KsToolText(4)) != mrYes)
        return false;
    const int count = ChangeKeySystemOfRecords(oldNumber, newNumber, owner);
    if (count < 0)
        return false;
    if (count == 0) {
        ShowToolResult(KsToolText(3));
        return false;
    }
    ShowToolResult(withCount(KsToolText(1), KsToolText(5), count) + "\r" + KsToolText(2));
    return true;
}

int AssignKeysToCabinet(std::int32_t keySystem, std::int32_t cabinet, bool onlyOrphans, QWidget* owner)
{
    int count = 0;
    TBulkChange how;
    how.waitOwner = owner;
    how.activeInputTest = false;
    how.refreshViews = false;
    how.waitPanel = true;
    const bool ran = RunBulkChange(how, [&](TMiniDB& db, IWaitPanel* panel) {
        const std::vector<std::int32_t> keys = allIdsOf(db, kKindKey);
        BulkProgressMax(panel, keys.size());
        for (std::size_t i = 0; i < keys.size() && !runningLoopStopped(); ++i) {
            BulkProgressAt(panel, i, 8);
            const std::int32_t key = keys[i];
            if (onlyOrphans && db.hasLinks(key, kKindCabinet))
                continue;
            if (db.getKeySystem(key) != keySystem)
                continue;
            if (db.setSingleLink(key, cabinet, kKindKey, kKindCabinet, 0))
                ++count;
        }
    });
    return ran ? count : -1;
}

bool AssignCabinetCommand(std::int32_t keySystem, std::int32_t cabinet, bool onlyOrphans, QWidget* owner)
{
    if (cabinet == 0) {
        (void)showInfo(CabinetToolText(4));
        return false;
    }
    if (askYesCancel(CabinetToolText(1)) != mrYes)
        return false;
    const int count = AssignKeysToCabinet(keySystem, cabinet, onlyOrphans, owner);
    if (count < 0)
        return false;
    if (count == 0) {
        ShowToolResult(CabinetToolText(3));
        return false;
    }
    ShowToolResult(withCount(CabinetToolText(2), CabinetToolText(5), count));
    return true;
}
