/*
 * Keeps the remembered records and holdings as table rows and turns them into transfer orders. A
 * row is filled by AddRecord, directly or through AddHolding, which then attaches a clone of the
 * holding; whether RowHolding is set later decides if the row becomes a return or an issue.
 * Marking, quantity, deadline and remark are read back from the cell texts when orders are made,
 * so edits in the grid count, while record, kind and cabinet come from the row's fields. Names,
 * links and stock come from MainDB.
 */
#include "handover/BasketTableUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/IntegerListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/TextChars.h"
#include "handover/TransferOrders.h"
#include "store/CoreGlobals.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"

#include <QString>

#include <algorithm>
#include <cstdint>

namespace
{

constexpr int kEntryMaxChars = 40;

TLngUnitTexts& basketTableTexts()
{
    static TLngUnitTexts table("BasketTableUnit", {{1, "Typ"},
                                                   {2, "Eintrag"},
                                                   {3, "Kennung"},
                                                   {4, "Menge"},
                                                   {5, "ausgegeben"},
                                                   {6, "Frist"},
                                                   {7, "Schrank"},
                                                   {8, "Bemerkung"}});
    return table;
}

bool isKeyOrRing(std::uint8_t kind)
{
    return kind == kKindKey || kind == kKindKeyRing;
}

// A whole number, or fallback when the text is none.
std::int64_t wholeNumberOr(std::string_view text, std::int64_t fallback)
{
    bool ok = false;
    const qlonglong n = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

// Cuts in QString's UTF-16 units instead of bytes, so an umlaut's two UTF-8 bytes are not torn
// apart.
std::string firstChars(const std::string& text, int n)
{
    return QString::fromStdString(text).left(n).trimmed().toStdString();
}

TTableRow* makeBasketRow(TTable* table)
{
    return new TBasketRow(table);
}

// Owns the table; pointers handed out by BasketTableOf dangle after FreeBasketTable.
std::unique_ptr<TBasketTable> gBasketTable;

} // namespace

TBasketRow::TBasketRow(TTable* table) : TTableRow(table) {}

TBasketRow::~TBasketRow() = default;

// Field and cell must change together: orders use the field, the user sees the cell. Cabinet 0
// clears the text.
void TBasketRow::SetCabinet(std::int64_t cabinet)
{
    Cabinet = cabinet;
    SetCellText(bcCabinet,
                cabinet != 0 && MainDB ? MainDB->getDisplayName(static_cast<std::int32_t>(cabinet)) : std::string());
}

TBasketTable::TBasketTable() : TTable(&makeBasketRow)
{
    FixedRows = 1;
    MakeHeading();
    (void)GetRow(1);
}

TBasketRow* TBasketTable::basketRow(int index) const
{
    return index > 0 && index < count() ? dynamic_cast<TBasketRow*>(row(index)) : nullptr;
}

bool TBasketTable::MakeHeading()
{
    TTableRow* heading = GetRow(0);
    heading->Kind = kRowHeading;
    heading->SetCellText(bcKind, " " + basketTableTexts().text(1));
    for (int c = bcEntry; c < bcColumnCount; ++c)
        heading->SetCellText(c, basketTableTexts().text(c + 1));
    if (lngCurrentLanguage() != lngGerman) {
        heading->SetCellText(bcMarking, lngGermanOrEnglish("Kennung", "ID").Text);
        // The German headings keep their lower-case "ausgegeben"; an English heading starts with a capital.
        for (int c = bcEntry; c < bcColumnCount; ++c)
            if (std::string text = heading->GetCellText(c); !text.empty() && text[0] >= 'a' && text[0] <= 'z') {
                text[0] = static_cast<char>(text[0] - 'a' + 'A');
                heading->SetCellText(c, text);
            }
    }
    return true;
}

// A row with Record 0 makes the table empty only while it is the sole row below the heading.
bool TBasketTable::isEmpty() const
{
    if (count() <= 1)
        return true;
    const TBasketRow* first = basketRow(1);
    return count() == 2 && first && first->Record == 0;
}

TBasketRow* TBasketTable::AddRecord(std::int64_t record, const std::string& marking, std::int64_t cabinet,
                                    std::int32_t quantity)
{
    if (record == 0 || !MainDB)
        return nullptr;
    if (count() == 0 || row(0)->Kind != kRowHeading)
        MakeHeading();
    // isEmpty is also true when only the heading is left, for instance after rows were deleted.
    // The count of 2 makes sure the placeholder exists before it is reused; otherwise a row is
    // appended at index count().
    TBasketRow* r = isEmpty() && count() == 2 ? basketRow(1) : nullptr;
    if (!r)
        r = dynamic_cast<TBasketRow*>(GetRow(count()));
    if (!r)
        return nullptr;
    const auto id = static_cast<std::int32_t>(record);
    r->ItemKind = MainDB->kindOfId(id);
    r->Record = record;
    r->SetCellText(bcKind, " " + ItemKindWord(r->ItemKind, false).Text);
    r->SetCellText(bcEntry, firstChars(MainDB->getListText(id, false), kEntryMaxChars));
    r->SetCellText(bcMarking, marking);
    std::string quantityText;
    if (quantity >= 0)
        quantityText = std::to_string(quantity);
    else if (isKeyOrRing(r->ItemKind))
        quantityText = "1";
    r->SetCellText(bcQuantity, quantityText);
    r->SetCabinet(cabinet != 0 ? cabinet : MainDB->onlyLink(id, kKindCabinet));
    return r;
}

// The returned row may be an existing one, which is left as it is, including texts the user has
// edited. Holdings match on item and guid together, so two holdings of the same key get separate
// rows.
TBasketRow* TBasketTable::AddHolding(const TOwnerInfo& holding)
{
    if (holding.item == 0)
        return nullptr;
    for (int i = 1; i < count(); ++i) {
        TBasketRow* r = basketRow(i);
        if (r && r->Record == holding.item && r->RowHolding && r->RowHolding->guid == holding.guid)
            return r;
    }
    // A quantity text that is no whole number becomes -1 here, for which AddRecord writes "1" on
    // keys and key rings. The holding's own text then replaces that "1", so an unreadable quantity
    // is refused when the order is made instead of passing as one piece.
    const auto quantity = static_cast<std::int32_t>(wholeNumberOr(holding.quantity, -1));
    TBasketRow* r = AddRecord(holding.item, holding.copyId, 0, quantity);
    if (!r)
        return nullptr;
    if (quantity < 0)
        r->SetCellText(bcQuantity, holding.quantity);
    // AddRecord was given cabinet 0 and may have filled in the record's only linked cabinet; the
    // holding's cabinet overrides that, even when it is 0.
    r->SetCabinet(holding.cabinetId);
    r->RowHolding = holding.Clone();
    // Rows of several holders' holdings of one key would look alike without the holder.
    std::string issued = holding.date.empty() ? std::string() : isoDateToDisplayText(holding.date);
    if (const std::string holder = holding.holderId > 0 && MainDB
                                       ? MainDB->getDisplayName(static_cast<std::int32_t>(holding.holderId))
                                       : std::string();
        !holder.empty())
        issued += (issued.empty() ? "" : ", ") + holder;
    r->SetCellText(bcIssued, issued);
    return r;
}

void TBasketTable::MakeStatistics(const TIntegerList* marked, TBasketStatisticsRec& inMarked,
                                  TBasketStatisticsRec& others) const
{
    inMarked = {};
    others = {};
    if (isEmpty())
        return;
    for (int i = 1; i < count(); ++i) {
        const TBasketRow* r = basketRow(i);
        if (!r)
            continue;
        // Without a marked list, all rows count among the others.
        TBasketStatisticsRec& s = marked && marked->indexOf(i) >= 0 ? inMarked : others;
        ++s.RowCount;
        if (r->ItemKind == kKindKey)
            ++s.Keys;
        else if (r->ItemKind == kKindKeyRing)
            ++s.KeyRings;
        else
            ++s.Others;
        if (!isKeyOrRing(r->ItemKind))
            continue;
        if (r->RowHolding && r->RowHolding->holderType == kHolderPerson)
            ++s.PersonHoldings;
        else
            ++s.OtherRows;
        // A missing or non-numeric "cnt" reads as 0 and so counts as no stock, as does a missing
        // database.
        if (!MainDB || wholeNumberOr(MainDB->getField(static_cast<std::int32_t>(r->Record), "cnt"), 0) < 1)
            ++s.NoStock;
    }
}

TBasketRowTexts TBasketTable::GetRowTexts(int index) const
{
    TBasketRowTexts t;
    t.Row = basketRow(index);
    if (!t.Row)
        return t;
    t.Marking = std::string(trimBlanks(t.Row->GetCellText(bcMarking)));
    t.Quantity = std::string(trimBlanks(t.Row->GetCellText(bcQuantity)));
    t.Deadline = std::string(trimBlanks(t.Row->GetCellText(bcDeadline)));
    t.Remark = std::string(trimBlanks(t.Row->GetCellText(bcRemark)));
    return t;
}

// The order is cleared first and set only at the end, so it is null after each failure. Nothing is
// written to the database or the row; the texts are only checked and copied.
Status TBasketTable::MakeTransferOrder(int index, std::unique_ptr<TTransferOrder>& order) const
{
    order.reset();
    const TBasketRowTexts t = GetRowTexts(index);
    if (!t.Row)
        return Status::ParameterError;
    const std::int64_t q = wholeNumberOr(t.Quantity, -1);
    if (q <= 0)
        return Status::NumberZeroOrNegative;
    const TOwnerInfo* holding = t.Row->RowHolding.get();
    // A holding of 2 refuses a typed 3. A holding whose own quantity is no number counts as 0 and
    // refuses each quantity.
    if (holding && wholeNumberOr(holding->quantity, 0) < q)
        return Status::NumberTooBig;
    TPackedDate deadline = 0;
    if (!t.Deadline.empty()) {
        // Only the text up to the first blank is read as the date, so "31.12.2030 abends" is tried
        // as "31.12.2030". An empty deadline is allowed and stays 0.
        deadline = ExistingDateOfText(std::string_view(t.Deadline).substr(0, t.Deadline.find(' ')));
        if (deadline == 0)
            return Status::InvalidDate;
    }
    // Must come before the casts to 32 bits below: 3000000000 would otherwise turn into a negative
    // quantity.
    if (q > INT32_MAX)
        return Status::NumberTooBig;
    auto o = std::make_unique<TTransferOrder>();
    o->RowIndex = index;
    o->Key = t.Row->Record;
    o->Marking = t.Marking;
    o->Deadline = deadline;
    o->Remark = t.Remark;
    o->Cabinet = t.Row->Cabinet;
    o->Quantity = static_cast<std::int32_t>(q);
    o->MaxQuantity = static_cast<std::int32_t>(q);
    // A return goes from the holder back to stock, into the cabinet now set on the row, and
    // carries the old holding's date, document number and guid. An issue leaves stock with the
    // opposite sign, and its Dest keeps the default because a row knows no receiver.
    if (holding) {
        o->Source = {holding->holderType, holding->holderId};
        o->Dest = {kEndpointStock, t.Row->Cabinet};
        o->Sign = 1;
        o->PrevDateText = holding->date;
        o->PrevDocNo = holding->documentNumber;
        o->PrevHoldingGuid = holding->guid;
    } else {
        o->Source = {kEndpointStock, t.Row->Cabinet};
        o->Sign = -1;
    }
    order = std::move(o);
    return Status::Ok;
}

// Orders built before a failing row stay in the list: if row 3 fails, those of rows 1 and 2 are
// already in it, so a caller must not treat the list as complete unless the status is Ok.
// failedRow stays -1 when no row is to blame, as with a null list. An empty basket gives Ok
// without orders.
Status TBasketTable::MakeTransferOrders(TTransferOrderList* orders, const TIntegerList* marked, int& failedRow) const
{
    failedRow = -1;
    if (!orders)
        return Status::ParameterError;
    if (isEmpty())
        return Status::Ok;
    for (int i = 1; i < count(); ++i) {
        if (marked && marked->indexOf(i) < 0)
            continue;
        std::unique_ptr<TTransferOrder> order;
        const Status status = MakeTransferOrder(i, order);
        if (status != Status::Ok) {
            failedRow = i;
            return status;
        }
        (void)orders->addOrder(std::move(order));
    }
    return Status::Ok;
}

TBasketTable* BasketTableOf(bool create)
{
    if (!gBasketTable && create)
        gBasketTable = std::make_unique<TBasketTable>();
    return gBasketTable.get();
}

void FreeBasketTable()
{
    gBasketTable.reset();
}
