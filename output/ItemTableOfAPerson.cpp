/*
 * Builds the table of keys and key rings behind a handover protocol, either from a holder's
 * current holdings or from a list of carried-out handovers. ProtocolTableOfOrder checks the order,
 * asks ProtocolListsHoldings for the source and calls FillFromPerson or FillFromDoneTransfers.
 * Both first settle a list of field numbers, which then drives the heading and each row through
 * AddHeadingRow and AddHoldingRow, so headings and cells follow one order. Names, links and
 * further fields are read from the global MainDB; without it no data rows are made.
 */
#include "output/ItemTableOfAPerson.h"

#include "foundation/Base32.h"
#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/TextChars.h"
#include "shell/DoneTransfers.h"
#include "output/PrintSettingsUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/DoubleLocks.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "store/StockUnit.h"
#include "store/StoreSession.h"
#include "store/UserVisibility.h"

#include <string>

namespace
{

// An entry that leaves the key with its holder: its deadline still stands.
bool keptWithHolder(const TDoneTransfer& done)
{
    return done.ReturnDate == 0;
}

// The columns of an overview made of handovers or holdings; the deadline only where one of them has one.
std::vector<std::int32_t> doneTransferColumns(const TDoneTransfersList& list)
{
    // The same test decides in FillFromDoneTransfers whether a row gets a deadline, so the column
    // appears only if some row can fill it. An entry with a deadline that was already returned
    // does not count. The result is 1, 2, 3, 4, 5, 18, or 1, 2, 3, 4, 5, 6, 18.
    std::vector<std::int32_t> columns{pfKey, pfMarking, pfKeySystem, pfQuantity, pfIssuedOn};
    for (int i = 0; i < list.count(); ++i)
        if (const TDoneTransfer* done = list.entry(i);
            done && done->Key != 0 && keptWithHolder(*done) && done->Deadline > 0) {
            columns.push_back(pfDeadline);
            break;
        }
    columns.push_back(pfReturnedOn);
    return columns;
}

// The tables carry 64-bit ids, the database calls take 32 bits. An id outside the 32-bit range
// would come out as a different number.
std::int32_t id32(std::int64_t id)
{
    return static_cast<std::int32_t>(id);
}

// The item itself, and for a key ring with expansion the keys on the ring.
std::vector<std::int64_t> rowKeysOf(TMiniDB& db, std::int64_t item, bool expandRings)
{
    // The item is always at index 0, and callers treat every higher index as a ring key. Ring 50
    // with keys 7 and 9 gives 50, 7, 9; a plain key gives just itself.
    std::vector<std::int64_t> keys{item};
    if (expandRings && db.kindOfId(id32(item)) == kKindKeyRing) {
        const auto ringKeys = getLinkedKeys(db, id32(item));
        for (TItemValue key : *ringKeys)
            keys.push_back(key);
    }
    return keys;
}

// A date of 0 means none and gives an empty cell.
std::string packedDisplay(TPackedDate date)
{
    return date > 0 ? isoDateToDisplayText(packedDateToIsoText(date)) : std::string();
}

// Appends the row's cell for one field; the key's cell of a ring-key row is preceded by the mark.
void addFieldCell(TTableRow& row, std::int32_t field, std::int64_t holder, std::int64_t key, const TOwnerInfo& holding,
                  bool ringKey, TPackedDate returnDate)
{
    // MainDB is not checked here; AddHoldingRow does so before the first cell.
    TMiniDB& db = *MainDB;
    const std::int32_t k = id32(key);
    std::string text;
    switch (field) {
    case pfKey:
        // The mark is a cell of its own, so a ring-key row has one cell more than its heading, and
        // the cells after the key sit one place further right: six columns give seven cells.
        if (ringKey)
            row.AddCell()->Text = std::string(kRingKeyMark);
        text = db.getDisplayName(k);
        break;
    case pfMarking:
        text = holding.copyId;
        break;
    case pfKeySystem:
        text = KeySystemNameOfItem(k);
        break;
    case pfQuantity:
        text = holding.quantity;
        break;
    case pfIssuedOn:
        text = isoDateToDisplayText(holding.date);
        break;
    case pfDeadline:
        text = isoDateToDisplayText(holding.deadline);
        break;
    case pfCabinet:
        // The cabinet comes from the holding, not from the key, so ring keys show the cabinet of
        // their ring's holding.
        text = holding.cabinetId != 0 ? db.getDisplayName(id32(holding.cabinetId)) : std::string();
        break;
    case pfHook:
        text = holding.cabinetId != 0 ? CabinetPosition(k, id32(holding.cabinetId)) : std::string();
        break;
    case pfLocking:
        text = db.getField(k, "k603");
        break;
    case pfDocument:
        text = holding.documentNumber;
        break;
    case pfRemark:
        text = holding.remark;
        break;
    case pfDoor:
        text = KeyDoorName(k, BuildingOfItem(id32(holder)));
        break;
    case pfArea:
        text = db.getField(k, "area");
        break;
    case pfBuilding:
        text = KeyDoorBuildingName(k, BuildingOfItem(id32(holder)));
        break;
    case pfRoomNumber:
    case pfRoom: {
        // One lookup serves both fields. The texts start empty, so the cell stays empty if the
        // lookup writes nothing.
        std::string roomNumber, room;
        (void)KeyDoorRoom(k, BuildingOfItem(id32(holder)), roomNumber, room);
        text = field == pfRoomNumber ? roomNumber : room;
        break;
    }
    case pfReturnedOn:
        text = packedDisplay(returnDate);
        break;
    default: // pfConfirmed: room for a mark made by hand
        break;
    }
    // Added even for an empty text, because a left-out cell would move all later fields into the
    // wrong column.
    row.AddCell()->Text = text;
}

// False without a cabinet or a logged-in user, so under the filter a holding with no known cabinet
// is dropped.
bool cabinetOfUser(TMiniDB& db, std::int64_t cabinet)
{
    const std::int32_t user = storeSession().LoggedInUserId;
    return cabinet != 0 && user != 0 && db.isLinked(user, kKindCabinet, id32(cabinet));
}

// Only whether "saco" is filled matters here, not its content; the permitted cabinets come from
// the user's links in cabinetOfUser.
bool cabinetFilterApplies(TMiniDB& db)
{
    const std::int32_t user = storeSession().LoggedInUserId;
    return user != 0 && db.kindOfId(user) == kKindUser && !db.getField(user, "saco").empty();
}

} // namespace

// Defined here because the header only declares TOwnerInfo, and deleting the owned holding needs
// the complete type.
THeldItemData::~THeldItemData() = default;

std::vector<std::int32_t> ProtocolFieldList()
{
    std::vector<std::int32_t> fields;
    FillProtocolFieldList(fields);
    return fields;
}

void FillProtocolFieldList(std::vector<std::int32_t>& fields)
{
    fields = {pfKey,  pfLocking,  pfMarking,    pfArea, pfKeySystem, pfQuantity, pfIssuedOn, pfDeadline, pfCabinet,
              pfHook, pfBuilding, pfRoomNumber, pfRoom, pfDoor,      pfDocument, pfRemark,   pfConfirmed};
    // The number decides, not the position: pfLocking (9) is second in the list yet stays
    // unmarked, while pfDeadline (6) is marked. pfReturnedOn is not offered, as only the return
    // overview adds it.
    for (std::int32_t& field : fields)
        if (field <= pfDeadline)
            field |= kProtocolFieldShown;
}

// Expects the bare field number; one that still carries kProtocolFieldShown matches no case and
// gives an empty heading.
std::string ProtocolFieldHeading(std::int32_t field)
{
    switch (field) {
    case pfKey:
        return TextKey().Text;
    case pfMarking:
        return CoreText(94);
    case pfKeySystem:
        return CoreText(1);
    case pfQuantity:
        return CoreText(6);
    case pfIssuedOn:
        return TextIssuedOn().Text;
    case pfDeadline:
        return CoreText(109);
    case pfCabinet:
        return TextCabinet().Text;
    case pfHook:
        return CoreText(99);
    case pfLocking:
        return CoreText(120);
    case pfDocument:
        return TranslateFromGerman("Beleg").Text;
    case pfRemark:
        return CoreText(10);
    case pfDoor:
        return TextDoor().Text;
    case pfArea:
        return TranslateFromGerman("Bereich").Text;
    case pfBuilding:
        return TextBuilding().Text;
    case pfRoomNumber:
        return TranslateFromGerman("Raum-Nr.").Text;
    case pfRoom:
        return TranslateFromGerman("Raum").Text;
    case pfConfirmed:
        return TranslateFromGerman("bestätigt").Text;
    case pfReturnedOn:
        return TranslateFromGerman("Rückgabe").Text;
    default:
        return {};
    }
}

std::vector<std::int32_t> ProtocolColumnsOfText(std::string_view text, bool shownOnly)
{
    std::vector<std::int32_t> columns;
    std::size_t start = 0;
    // The comparison includes the end of the text, so a last piece without ";" is read too; start
    // then moves past the end and stops the loop. Empty pieces, as after a trailing ";", are
    // skipped.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view item = trimBlanks(text.substr(start, end - start));
        start = end + 1;
        if (item.empty())
            continue;
        const std::int32_t value = base32ToInt(item);
        // The range check needs the number without the bit. A value of 1073741825 is field 1 with
        // the bit: shownOnly yields 1, otherwise the full value is kept. A plain 5 is dropped by
        // shownOnly, and 19 is dropped either way. Repeated fields stay repeated.
        const std::int32_t field = value & ~kProtocolFieldShown;
        if (field < 1 || field > kProtocolFieldCount)
            continue;
        if (shownOnly) {
            if ((value & kProtocolFieldShown) != 0)
                columns.push_back(field);
        } else {
            columns.push_back(value);
        }
    }
    return columns;
}

// The row keeps ownership, so the pointer must not be used after the row or its data is gone. An
// index without a row gives null as well.
const TOwnerInfo* TItemTableOfAPerson::HoldingOfRow(int index) const
{
    const TTableRow* r = row(index);
    const auto* data = r ? dynamic_cast<const THeldItemData*>(r->Data) : nullptr;
    return data ? data->Holding.get() : nullptr;
}

void AddHeadingRow(TItemTableOfAPerson& table, const std::vector<std::int32_t>& columns)
{
    // Asking for the row at count() appends one. Since the heading count grows with each call,
    // both fill functions set it to 0 after clearing.
    TTableRow* heading = table.GetRow(table.count());
    heading->Kind = kRowHeading;
    for (std::int32_t field : columns)
        heading->AddCell()->Text = ProtocolFieldHeading(field);
    ++table.HeadingRows;
    table.FixedRows = table.HeadingRows;
}

void AddHoldingRow(const std::vector<std::int32_t>& columns, TTableRow& row, std::int64_t holder, std::int64_t key,
                   const TOwnerInfo& holding, bool ringKey, TPackedDate returnDate)
{
    if (!MainDB)
        return;
    // Tag1 is the key shown in this row, Tag2 the item actually held: key 7 on a handed-over ring
    // 50 gives 7 and 50, for a plain key both are equal.
    row.Tag1 = key;
    row.Tag2 = holding.item;
    for (std::int32_t field : columns)
        addFieldCell(row, field, holder, key, holding, ringKey, returnDate);
}

void FillFromPerson(TItemTableOfAPerson& table, std::int64_t holder, std::string_view columnText, bool withHeading,
                    bool expandRings, bool includeLost, bool noCabinetFilter)
{
    table.Clear(false);
    table.HeadingRows = 0;
    table.FixedRows = 0;
    table.Person = holder;
    // Without database or holder the table stays entirely empty, even if a heading was asked for.
    if (!MainDB || holder == 0)
        return;
    TMiniDB& db = *MainDB;
    const auto items = KeysAndKeyRings(id32(holder));
    const bool cabinetFilter = !noCabinetFilter && cabinetFilterApplies(db);
    const std::vector<std::int32_t> columns =
        ProtocolColumnsOfText(trimBlanks(columnText).empty() ? kDefaultPrtFieldsLendCtrl : columnText, true);
    if (withHeading)
        AddHeadingRow(table, columns);

    for (TItemValue item : *items) {
        if (KeySystemHiddenForUser(db.getKeySystem(item)))
            continue;
        // Bad entries are reported by the holder list itself.
        auto holdings = LoadHoldersOf(item, holder, includeLost);
        const std::vector<std::int64_t> rowKeys = rowKeysOf(db, item, expandRings);
        while (!holdings->empty()) {
            // Taken out of the list before any check, so every "continue" below still brings the
            // loop closer to its end, and a skipped holding is freed at once.
            std::unique_ptr<TOwnerInfo> holding = holdings->extract(holdings->at(0));
            if (holding->holderType == kHolderLost && !includeLost)
                continue;
            // Has to come before the filter and the rows, since both the filter and the cabinet
            // and hook cells use this id.
            if (holding->cabinetId == 0)
                holding->cabinetId = db.onlyLink(item, kKindCabinet);
            if (cabinetFilter && !cabinetOfUser(db, holding->cabinetId))
                continue;
            // Kept while further rows are appended, so the table must not move existing rows in
            // memory. It is never null after the loop, because rowKeys holds at least the item.
            TTableRow* first = nullptr;
            for (std::size_t i = 0; i < rowKeys.size(); ++i) {
                TTableRow* r = table.GetRow(table.count());
                AddHoldingRow(columns, *r, holder, rowKeys[i], *holding, i > 0, 0);
                if (i == 0)
                    first = r;
            }
            // The holding is handed over only now, since all rows above read from it. The first
            // row alone owns it, which is why HoldingOfRow gives null for ring keys.
            auto data = std::make_unique<THeldItemData>();
            data->Holding = std::move(holding);
            first->SetData(data.release());
        }
    }
}

void FillFromDoneTransfers(TItemTableOfAPerson& table, const TDoneTransfersList& list, bool withHeading,
                           bool expandRings)
{
    table.Clear(false);
    table.HeadingRows = 0;
    table.FixedRows = 0;
    table.Person = list.Holder;
    // Unlike in FillFromPerson, a heading is still made without a holder or a database; entries
    // are then listed if the database is there.
    if (list.Holder == 0 && !withHeading)
        return;
    const std::vector<std::int32_t> columns = doneTransferColumns(list);
    if (withHeading)
        AddHeadingRow(table, columns);
    if (!MainDB)
        return;
    for (int i = 0; i < list.count(); ++i) {
        const TDoneTransfer* done = list.entry(i);
        if (!done || done->Key == 0)
            continue;
        TOwnerInfo holding;
        holding.item = done->Key;
        holding.copyId = done->Marking;
        holding.quantity = std::to_string(done->Quantity);
        holding.date = done->Date > 0 ? packedDateToIsoText(done->Date) : std::string();
        if (keptWithHolder(*done) && done->Deadline > 0)
            holding.deadline = packedDateToIsoText(done->Deadline);
        // Copied after the dates are set: ring keys repeat issue date and deadline, but marking
        // and quantity belong to the ring and are cleared.
        TOwnerInfo ringKeyHolding = holding;
        ringKeyHolding.copyId.clear();
        ringKeyHolding.quantity.clear();
        const std::vector<std::int64_t> rowKeys = rowKeysOf(*MainDB, done->Key, expandRings);
        for (std::size_t k = 0; k < rowKeys.size(); ++k) {
            TTableRow* r = table.GetRow(table.count());
            AddHoldingRow(columns, *r, list.Holder, rowKeys[k], k == 0 ? holding : ringKeyHolding, k > 0,
                          done->ReturnDate);
        }
    }
}

bool ProtocolListsHoldings(std::int64_t holder, const TPrintOrder& order)
{
    const auto* done = dynamic_cast<const TDoneTransfersList*>(order.DoneTransfers);
    // The holder's own holdings: asked for, or no handovers at hand (preview), or handovers of another holder
    // (they must never appear under this holder's name).
    if (!order.DoneTransfers)
        return true;
    // A list with holder 0 counts as belonging to this holder. For holder 5, a list of holder 7
    // leads to the holdings of 5, unless a return overview is asked for.
    const bool otherHolder = done && done->Holder != 0 && done->Holder != holder;
    return done && order.TransferMode != tmReturnOverview && (order.AllHeldItems || otherHolder);
}

std::unique_ptr<TItemTableOfAPerson> ProtocolTableOfOrder(std::int64_t holder, const TPrintOrder& order,
                                                          bool ringContents)
{
    const bool fromDone = order.TransferMode == tmReturnOverview;
    const auto* done = dynamic_cast<const TDoneTransfersList*>(order.DoneTransfers);
    const bool preview = order.RunMode == kRunEditorPreview;
    // Tested first, so a list of another type gives "Err #45b" in a return overview too.
    if (order.DoneTransfers && !done) {
        DebugShowMessage("Err #45b");
        return nullptr;
    }
    if (fromDone && !done && !preview) {
        DebugShowMessage("Err #45a");
        return nullptr;
    }
    auto table = std::make_unique<TItemTableOfAPerson>();
    // The list can be dereferenced in the other branch: without handovers ProtocolListsHoldings
    // returns true, and another type has already ended the function. The holdings come without
    // lost items and without the cabinet filter, so a user with "saco" also gets the holder's
    // items from other cabinets.
    if (ProtocolListsHoldings(holder, order))
        FillFromPerson(*table, holder, PrtFieldsLendCtrl(), true, ringContents, false, true);
    else
        FillFromDoneTransfers(*table, *done, true, ringContents);
    return table;
}
