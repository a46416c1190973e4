// Two workstations may give the same code at the same moment: the save checks the code again after the reload,
// under the write access, so only the first of them stores it.
#include "handover/BarcodeUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/TextChars.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "handover/TransferTexts.h"

namespace
{

TLngUnitTexts& barcodeTexts()
{
    // Built at the first call rather than at program start, so the table does not depend on the
    // order in which statics of other files are constructed.
    static TLngUnitTexts table("BarcodeUnit", {
                                                  {1, "Geben Sie einen Barcode ein."},
                                                  {2, "Dieser Code ist noch nicht bekannt."},
                                                  {3, "Dieser Code wird bereits verwendet."},
                                              });
    return table;
}

// Only ASCII letters are folded: "ab12" equals "AB12", while other characters must match byte for
// byte.
bool sameCode(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

} // namespace

std::string BarcodeText(int n)
{
    return barcodeTexts().text(n);
}

std::int32_t RecordWithBarcode(std::string_view code, std::int32_t except)
{
    TMiniDB* db = transfer::openDatabase();
    // The blank test comes after trimming and is essential: an empty code would equal the "bc" of
    // a record that has none and report it as the carrier.
    code = trimBlanks(code);
    if (!db || code.empty())
        return 0;
    TItemList ids;
    db->listAllIds(ids, true);
    for (TItemValue v : ids) {
        const auto id = static_cast<std::int32_t>(v);
        if (id != except && sameCode(db->getField(id, "bc"), code))
            return id;
    }
    return 0;
}

TBarcodeLookup LookUpBarcode(std::string_view code, std::int32_t shownRecord, std::int32_t& found)
{
    found = 0;
    code = trimBlanks(code);
    // The length counts after trimming: six characters are still too short, seven are looked up.
    if (code.size() <= kBarcodeShortestUnlooked)
        return TBarcodeLookup::TooShort;
    // Other records are searched first, so when both another record and the shown one carry the
    // code, the conflict is what gets reported.
    found = RecordWithBarcode(code, shownRecord);
    if (found == 0) {
        TMiniDB* db = transfer::openDatabase();
        // The search above left out the shown record, so finding nothing means either that the
        // code is free or that this record already has it.
        if (shownRecord != 0 && db && sameCode(db->getField(shownRecord, "bc"), code)) {
            found = shownRecord;
            return TBarcodeLookup::ShownRecord;
        }
        return TBarcodeLookup::Unknown;
    }
    return shownRecord != 0 ? TBarcodeLookup::OtherRecord : TBarcodeLookup::Found;
}

TBarcodeSaveResult SaveBarcode(std::int32_t record, std::string_view code)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db || record == 0)
        return TBarcodeSaveResult::Refused;
    const std::string trimmed(trimBlanks(code));
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return TBarcodeSaveResult::Refused;
    }
    (void)db->reloadDB();
    // Another workstation may have deleted the record; only the reloaded data can tell.
    if (!db->isActive(record))
        return TBarcodeSaveResult::Refused;
    // An empty code skips the duplicate check, since any number of records may be without one. The
    // record itself is excepted, so saving its own code again is no conflict.
    if (!trimmed.empty() && RecordWithBarcode(trimmed, record) != 0)
        return TBarcodeSaveResult::InUse;
    TRecordLock lock(*db, record, true, access);
    if (!lock.locked())
        return TBarcodeSaveResult::Refused;
    db->setField(record, "bc", trimmed);
    // The unlock saves, so it must come while the write access is still held; ending the access
    // first would let another workstation in before this code is stored.
    lock.unlock();
    access.end();
    return TBarcodeSaveResult::Saved;
}

bool BarcodeEditKindAllowed(std::int32_t record)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db || record == 0)
        return false;
    const std::uint8_t kind = db->getClass(record);
    return kind == kKindKey || kind == kKindKeyRing || kind == kKindPerson;
}

bool BarcodeEditAllowed(std::int32_t record)
{
    if (!BarcodeEditKindAllowed(record) || !gUserAuth)
        return false;
    // After the kind check a record that is no person can only be a key or a key ring, and both
    // fall under the key right.
    const TUserAuthIndex area = MainDB->getClass(record) == kKindPerson ? UserCanEditPersons : UserCanEditKeys;
    return !gUserAuth->RightDeniedFor(area, record, false);
}
