/*
 * Turns a row of the import table into handover orders: issue, return, loss or defect. The check
 * and the step registered at the end both run ImportHandoverRow, which lets PlanHandoverRow work
 * out the orders from the row's values and parties. The check ends with the plan; the step tests
 * the rights for the whole row and then gives the orders one by one to the transfer service.
 * Orders that meet an open stock question, and later rows on the same key, are put off and booked
 * after the pass. The pass context carries the put-off keys and the counters from row to row.
 */
#include "import/ImportHandoverRows.h"

#include "foundation/HeldLocks.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngFile.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "import/ImportPass.h"
#include "import/ImportTexts.h"
#include "tables/FieldCatalogue.h"
#include "shell/Services.h"
#include "store/TypesUnit.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace
{

// "Fehler in Zeile %1".
constexpr int kTextErrorInRow = 22;
// Core text: the quantity is below 1.
constexpr int kTextQuantityBelowOne = 138;
// Texts of the row's own table.
constexpr int kTextNoDate = 10;
constexpr int kTextKeyNotFound = 16;
constexpr int kTextPersonNotFound = 17;
constexpr int kTextTooManyDetails = 31;
constexpr int kTextNotCarriedOut = 101;
constexpr int kTextKeyMadeNew = 102;
constexpr int kTextKeyMadeNewBeside = 103;
constexpr int kTextCheckFailedAtRow = 104;
// The refusal of the handover rights (shell/UserAuthUnit.h).
constexpr int kTextTransferRefused = 65;

constexpr const char* kUnknownTransferType = "unknown Transfer Type";
// The issue date the fictitious-date option puts in.
constexpr TPackedDate kFictitiousIssueDate = packDate(2020, 1, 1);

// The handover rows' own text beside those of the table import.
TLngUnitTexts& handoverRowsTexts()
{
    static TLngUnitTexts table(
        "ImportHandoverRows",
        {{kTextNotCarriedOut, "Die Übergabe konnte nicht ausgeführt werden."},
         {kTextKeyMadeNew, "Der Schlüssel \"%1\" ist nicht gespeichert und wird beim Import neu angelegt."},
         {kTextKeyMadeNewBeside, "Der Schlüssel \"%1\" ist nicht gespeichert und wird beim Import neu angelegt. "
                                 "Gespeichert ist der Schlüssel \"%2\"."},
         {kTextCheckFailedAtRow,
          "Die Prüfung ist in Zeile %1 nicht bestanden; der Import kann nicht gestartet werden."}});
    return table;
}

// "Kein oder fehlerhaftes Datum. (text)".
std::string noDateError(std::string_view text)
{
    return HandoverRowText(kTextNoDate) + " (" + std::string(text) + ")";
}

// The quantity of the row: empty means 1; 0 when it is no number of 1 or more.
int quantityOf(std::string_view text)
{
    text = trimBlanks(text);
    if (text.empty())
        return 1;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "3" gives 3, while "3 pcs", "2.5", "0" and a number too
    // large for int give 0, which the caller reports as a quantity error.
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        return 0;
    return value;
}

// A date field of the row: 0 for an empty text; false when a non-empty text gives no date.
bool readDate(std::string_view text, TPackedDate& date)
{
    // An empty field and an unreadable one both leave 0 in date; only the return value tells them
    // apart, so callers must test it before they use the date.
    date = 0;
    if (trimBlanks(text).empty())
        return true;
    date = ParseImportDate(text);
    return date != 0;
}

// Fills the fields the orders of a row have in common. Deadline, PrevDateText, Cabinet and
// Unattended are left to PlanHandoverRow, and the stock side may still be changed to a cabinet by
// SetOrderCabinet.
TImportTransfer order(std::int32_t kind, std::int32_t item, std::pair<std::int32_t, std::int32_t> from,
                      std::pair<std::int32_t, std::int32_t> to, TPackedDate date, int quantity, std::int32_t sign,
                      const std::string& remark, const THandoverValues& values)
{
    TImportTransfer o;
    o.Kind = kind;
    o.Key = item;
    o.SourceStatus = from.first;
    o.SourceId = from.second;
    o.DestStatus = to.first;
    o.DestId = to.second;
    o.Date = date;
    o.DateText = packedDateToIsoText(date);
    o.Quantity = quantity;
    o.Sign = sign;
    o.Remark = remark;
    o.Marking = values.keyemboss;
    return o;
}

} // namespace

std::string HandoverRowText(int n)
{
    // Only this number comes from the table above; the others are texts of the table import. The
    // remaining texts of the own table have placeholders and go through the two functions below.
    return n == kTextNotCarriedOut ? handoverRowsTexts().text(n) : importText(n);
}

std::string KeyMadeNewText(std::string_view keyName, std::string_view storedKey)
{
    if (storedKey.empty())
        return handoverRowsTexts().text1(kTextKeyMadeNew, keyName);
    std::string text = handoverRowsTexts().text(kTextKeyMadeNewBeside);
    (void)lngReplacePlaceholder(text, "%1", keyName);
    (void)lngReplacePlaceholder(text, "%2", storedKey);
    return text;
}

std::string CheckFailedAtRowText(int row)
{
    return handoverRowsTexts().text1(kTextCheckFailedAtRow, std::to_string(row));
}

// Stores a value under its field code. Codes are compared exactly, including case ("BigKeyFlag");
// a repeated code overwrites the earlier value, and an unknown one changes nothing and gives
// false.
bool THandoverValues::set(std::string_view code, std::string_view value)
{
    const std::array<std::pair<std::string_view, std::string*>, 9> fields{{{"transdate", &transdate},
                                                                           {"backdate", &backdate},
                                                                           {"deadline", &deadline},
                                                                           {"transcnt", &transcnt},
                                                                           {"transtype", &transtype},
                                                                           {"BigKeyFlag", &bigKeyFlag},
                                                                           {"rem", &rem},
                                                                           {"rem2", &rem2},
                                                                           {"keyemboss", &keyemboss}}};
    for (const auto& [name, field] : fields)
        if (name == code) {
            *field = std::string(value);
            return true;
        }
    return false;
}

// Tests the raw texts: a field holding only blanks counts as given, so such a row is still planned
// and can fail.
bool THandoverValues::empty() const
{
    return transdate.empty() && backdate.empty() && deadline.empty() && transcnt.empty() && transtype.empty() &&
           bigKeyFlag.empty() && rem.empty() && rem2.empty() && keyemboss.empty();
}

THandoverConstellation HandoverConstellation(const THandoverParties& parties)
{
    // A party counts when its record was found or when the pass may still make it from the name.
    // The check can therefore judge a row before its records exist.
    const bool key = parties.key != 0 || parties.keyNamed, person = parties.person != 0 || parties.personNamed,
               ring = parties.keyRing != 0 || parties.keyRingNamed;
    if (key && person && ring)
        return THandoverConstellation::TooManyDetails;
    if (key && person)
        return THandoverConstellation::KeyToPerson;
    if (key && ring)
        return THandoverConstellation::KeyOntoKeyRing;
    if (!key && person && ring)
        return THandoverConstellation::KeyRingToPerson;
    // What is left over lands here too: a person alone, a key ring alone or no party at all, not
    // just a key without a receiver. PlanHandoverRow picks the fitting error.
    return THandoverConstellation::KeyAlone;
}

THandoverWordKind HandoverKindOfText(std::string_view text)
{
    if (trimBlanks(text).empty())
        return HandoverWordOpen;
    const QString upper = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper();
    struct TGroup {
        std::initializer_list<const char*> words;
        THandoverWordKind kind;
    };
    static const TGroup groups[] = {{{"AUSG", "ISSU", "DISTRIB"}, HandoverWordIssue},
                                    {{"RÜCK", "RETURN", "RESTITU", "RETO"}, HandoverWordReturn},
                                    {{"DEFE", "BROKE"}, HandoverWordDefect},
                                    {{"VERL", "LOST"}, HandoverWordLost}};
    THandoverWordKind kind = HandoverWordUnknown;
    // The loops do not stop at the first hit, so the last matching group wins and the order of the
    // groups is a ranking. "Rückgabe defekt" matches return and then defect, and gives defect; a
    // loss word beats the others.
    for (const TGroup& group : groups)
        for (const char* word : group.words)
            if (upper.contains(QString::fromUtf8(word)))
                kind = group.kind;
    return kind;
}

TPackedDate ParseImportDate(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] < '0' || text[start] > '9'))
        ++start;
    std::size_t end = start;
    // The range from '-' to '9' takes in the digits and the separators '-', '.' and '/'. From "am
    // 31.12.2020 10:30" the part "31.12.2020" is cut out, because the blank ends it.
    while (end < text.size() && text[end] >= '-' && text[end] <= '9')
        ++end;
    if (start == end)
        return 0;
    const TPackedDate date = textToPackedDate(text.substr(start, end - start), true);
    // A day beyond the end of its month, such as 31 April, counts as no date.
    return date != 0 && packedDay(date) <= daysInMonthOfPacked(date) ? date : 0;
}

// Works out what a row books without booking it; the database is read only to find the cabinet. An
// empty error does not mean there is something to book: rows without handover values or without a
// date, and rows that pass the check, come back with neither error nor orders. The tests run from
// quantity over parties and dates to the kind of handover, and the first one that fails gives the
// row's error.
THandoverRowPlan PlanHandoverRow(const THandoverValues& values, const THandoverParties& parties,
                                 THandoverRowContext& context)
{
    THandoverRowPlan plan;
    if (values.empty())
        return plan;
    const int quantity = quantityOf(values.transcnt);
    if (quantity < 1) {
        plan.error = CoreText(kTextQuantityBelowOne);
        return plan;
    }

    const THandoverConstellation constellation = HandoverConstellation(parties);
    if (constellation == THandoverConstellation::KeyAlone || constellation == THandoverConstellation::TooManyDetails) {
        // Both passes refuse such a row alike: the check pass must not pass what the import pass would skip or
        // carry out without a receiver.
        const bool person = parties.person != 0 || parties.personNamed;
        const bool ring = parties.keyRing != 0 || parties.keyRingNamed;
        // Counted in the check pass only, and in addition to the error set below.
        if (!person && !ring && context.checkOnly)
            ++context.rowsWithoutPerson;
        // The missing key is reported first, unless a key ring is named. A person alone gives "key
        // not found"; a key alone or a key ring alone gives "person not found"; key, person and
        // key ring together give "too many details".
        if (parties.key == 0 && !parties.keyNamed && !ring)
            plan.error = HandoverRowText(kTextKeyNotFound);
        else if (constellation == THandoverConstellation::TooManyDetails)
            plan.error = HandoverRowText(kTextTooManyDetails);
        else
            plan.error = HandoverRowText(kTextPersonNotFound);
        return plan;
    }

    // The return date is read before the issue date because the fictitious-date option below
    // depends on it.
    TPackedDate returnDate = 0, deadline = 0, issueDate = 0;
    if (!readDate(values.backdate, returnDate)) {
        plan.error = noDateError(values.backdate);
        return plan;
    }
    if (!readDate(values.deadline, deadline)) {
        plan.error = noDateError(values.deadline);
        return plan;
    }
    if (trimBlanks(values.transdate).empty() && context.fictitiousDate) {
        // Kept as the table import always did: a row with only a return date fails under this option.
        if (returnDate != 0) {
            plan.error = noDateError("");
            return plan;
        }
        // Used only when the issue field is blank and no return date is given; a date in the row
        // is kept.
        issueDate = kFictitiousIssueDate;
    } else if (!readDate(values.transdate, issueDate)) {
        plan.error = noDateError(values.transdate);
        return plan;
    }
    // A row without either date is no error: it books nothing, and the check pass counts it.
    if (issueDate == 0 && returnDate == 0) {
        if (context.checkOnly)
            ++context.rowsWithoutDate;
        return plan;
    }
    // The century has to be settled before the two dates are compared and perhaps swapped further
    // down.
    fixCenturyOfPackedDate(issueDate);
    fixCenturyOfPackedDate(returnDate);

    THandoverWordKind kind = HandoverKindOfText(values.transtype);
    if (kind == HandoverWordUnknown) {
        plan.error = kUnknownTransferType;
        return plan;
    }
    // These kinds need a return date. If the file has a return column, its empty cell is an error.
    // If it has none, the single date is taken as the return date: "Rückgabe" with 5 March as
    // issue date gives a return on 5 March and no issue.
    if ((kind == HandoverWordReturn || kind == HandoverWordDefect || kind == HandoverWordLost) && returnDate == 0) {
        if (context.returnDateMapped) {
            plan.error = HandoverRowText(kTextNoDate);
            return plan;
        }
        returnDate = issueDate;
        issueDate = 0;
    }
    // Dates given the wrong way round are exchanged: issue 10 May with return 3 May becomes issue
    // 3 May, return 10 May. If they are equal they stay.
    if (issueDate != 0 && returnDate != 0 && returnDate < issueDate)
        std::swap(issueDate, returnDate);
    // The flag overrides the word of the row. It is read after the dates are settled, so it does
    // not turn an issue date into a return date, and without a return date the kind has no effect
    // on the orders.
    const std::string_view flag = trimBlanks(values.bigKeyFlag);
    if (flag == "4")
        kind = HandoverWordDefect;
    else if (flag == "8")
        kind = HandoverWordLost;
    // The check pass needs only the error and the counters, and its parties may be mere names
    // without an id to put into an order.
    if (context.checkOnly)
        return plan;

    // The import pass: who gives and who takes.
    const bool ringToPerson = constellation == THandoverConstellation::KeyRingToPerson;
    const bool ontoRing = constellation == THandoverConstellation::KeyOntoKeyRing;
    // A key ring given to a person moves as one item; otherwise the key moves, and the key ring
    // can be its holder.
    const std::int32_t item = ringToPerson ? parties.keyRing : parties.key;
    const std::pair<std::int32_t, std::int32_t> holder =
        ontoRing ? std::pair{kHolderKeyRing, parties.keyRing} : std::pair{kHolderPerson, parties.person};
    const std::pair<std::int32_t, std::int32_t> stock{kHolderStock, 0};

    // The orders must stand in the sequence they are booked in: issue, return or loss, defect. A
    // row with both dates, quantity 2 and a defect word gives three: 2 from stock to the holder, 2
    // back to stock, and 2 from stock to the retired ones.
    if (issueDate != 0) {
        TImportTransfer issue = order(tmIssue, item, stock, holder, issueDate, quantity, -1, values.rem, values);
        issue.Deadline = deadline;
        plan.orders.push_back(std::move(issue));
    }
    if (returnDate != 0) {
        const bool lost = kind == HandoverWordLost;
        // A lost piece does not pass through stock: it goes from the holder straight to the lost
        // ones, and the holder's id is kept as the destination id. Loss and return both take the
        // second remark.
        TImportTransfer back = lost
                                   ? order(tmLost, item, holder, {kHolderLost, holder.second}, returnDate, quantity, -1,
                                           values.rem2, values)
                                   : order(tmReturn, item, holder, stock, returnDate, quantity, 1, values.rem2, values);
        // Ties the return to the issue of the same row by its date; empty when the row has no
        // issue.
        back.PrevDateText = issueDate != 0 ? packedDateToIsoText(issueDate) : std::string();
        plan.orders.push_back(std::move(back));
        if (kind == HandoverWordDefect) {
            // The defect piece is the key; a key ring handed as a whole stands for its key.
            const std::int32_t defective = parties.key != 0 ? parties.key : item;
            plan.orders.push_back(
                order(tmDamaged, defective, stock, {kHolderRetired, 0}, returnDate, quantity, -1, values.rem, values));
        }
    }
    for (TImportTransfer& o : plan.orders) {
        SetOrderCabinet(o, parties.cabinet);
        o.Unattended = context.quiet;
    }
    return plan;
}

// Replaces the general stock in an order by a cabinet. A cabinet named in the row counts only if
// it is linked to the item; if none is named, a single linked cabinet is taken. With no link, with
// several links and none named, or with an unlinked cabinet named, the order stays on stock.
void SetOrderCabinet(TImportTransfer& order, std::int32_t cabinet)
{
    TMiniDB* db = MainDB;
    if (!db || order.Key == 0)
        return;
    TItemList cabinets;
    db->getLinks(order.Key, kKindCabinet, cabinets);
    if (cabinet != 0) {
        if (cabinets.indexOf(cabinet) < 0)
            return;
    } else if (cabinets.count() == 1) {
        cabinet = static_cast<std::int32_t>(cabinets.get(0));
    } else {
        return;
    }
    if (order.SourceStatus == kHolderStock) {
        order.SourceStatus = kHolderCabinet;
        order.SourceId = cabinet;
    }
    if (order.DestStatus == kHolderStock) {
        order.DestStatus = kHolderCabinet;
        order.DestId = cabinet;
    }
    // Noted even if neither side was stock, as with a loss.
    order.Cabinet = cabinet;
}

// Raises the count of a key that the pass itself made without one, so that an order taking from
// stock finds enough pieces. It must be built before the order is executed. For an order of 3 with
// a count of 1, 2 are lacking: the count becomes 3 and the total grows by 2.
TPiecesOfMadeKey::TPiecesOfMadeKey(const TImportTransfer& order, const THandoverRowContext& context)
{
    TMiniDB* db = MainDB;
    const bool takesFromStock = (order.Kind == tmIssue || order.Kind == tmDamaged) && order.Sign < 0;
    if (!db || !takesFromStock || !context.madeWithoutCount || !context.madeWithoutCount->count(order.Key))
        return;
    const std::int64_t cnt = db->getIntField(order.Key, "cnt");
    const std::int64_t lacking = std::int64_t{order.Quantity} - cnt;
    if (lacking <= 0)
        return;
    // Set only when the fields are really changed, so undo() does nothing for other orders. The
    // old values are kept as text, since an empty field must be told from "0".
    m_key = order.Key;
    m_cnt = db->getField(m_key, "cnt");
    m_total = db->getField(m_key, "total");
    db->setIntField(m_key, "cnt", cnt + lacking);
    db->setIntField(m_key, "total", db->getIntField(m_key, "total") + lacking);
}

// Puts both fields back after an order that was not done; a field that was empty before is deleted
// again and not set to a number.
void TPiecesOfMadeKey::undo() const
{
    TMiniDB* db = MainDB;
    if (!db || m_key == 0)
        return;
    for (const auto& [code, value] : {std::pair{"cnt", &m_cnt}, std::pair{"total", &m_total}})
        if (value->empty())
            db->deleteField(m_key, code);
        else
            db->setField(m_key, code, *value);
}

std::string ImportTransferRefusal(const TImportTransfer& order)
{
    // The right depends on the kind of transfer and is asked for the key of the order. Without a
    // rights object the order is refused.
    const TUserAuthIndex right = TUserAuth::RightForTransferKind(order.Kind);
    if (gUserAuth && !gUserAuth->RightDeniedFor(right, order.Key, true))
        return {};
    return UserAuthText(kTextTransferRefused);
}

// Plans the row and, outside the check, books it. The result comes back in two ways: error holds
// why the row failed, and context.putOff holds the orders that still have to wait. Both empty
// means the row is done or had nothing to book.
void ImportHandoverRow(std::string& error, const THandoverValues& values, const THandoverParties& parties,
                       THandoverRowContext& context)
{
    THandoverRowPlan plan = PlanHandoverRow(values, parties, context);
    error = std::move(plan.error);
    if (!error.empty() || context.checkOnly || plan.orders.empty())
        return;
    IImportTransfers* transfers = service<IImportTransfers>();
    if (!transfers) {
        error = notAvailableText();
        return;
    }
    // A row runs whole or not at all as far as rights go.
    for (const TImportTransfer& o : plan.orders) {
        error = ImportTransferRefusal(o);
        if (!error.empty())
            return;
    }
    const auto waits = [&](const TImportTransfer& o) { return context.keysPutOff && context.keysPutOff->count(o.Key); };
    // If one key of the row already waits for an earlier row, the whole row waits too. Otherwise a
    // return could be booked before the issue it belongs to.
    if (std::any_of(plan.orders.begin(), plan.orders.end(), waits)) {
        context.putOff = std::move(plan.orders);
        return;
    }
    for (auto o = plan.orders.begin(); o != plan.orders.end(); ++o) {
        const TPiecesOfMadeKey pieces(*o, context);
        const TImportTransferResult result = transfers->ExecuteImportTransfer(*o, error);
        if (result == TImportTransferResult::Done)
            continue;
        // Takes back only the pieces added for this order; orders of the row that were done before
        // it stay booked.
        pieces.undo();
        // Puts off this order and those after it. The ones already done are left out, so they are
        // not booked twice.
        if (result == TImportTransferResult::StockQuestionOpen)
            context.putOff.assign(o, plan.orders.end());
        else if (error.empty())
            error = HandoverRowText(kTextNotCarriedOut);
        return;
    }
}

// Books the waiting orders in their sequence and stops at the first that is not done. There is no
// second delay: a stock question still open here counts as a failure.
void CarryOutPutOffOrders(std::string& error, const std::vector<TImportTransfer>& orders)
{
    error.clear();
    IImportTransfers* transfers = service<IImportTransfers>();
    if (!transfers) {
        error = notAvailableText();
        return;
    }
    // A key the pass made without a count never reaches a stock question, so none of these needs its pieces.
    for (const TImportTransfer& o : orders)
        if (transfers->ExecuteImportTransfer(o, error) != TImportTransferResult::Done) {
            // The service's own reason is kept; the general text only fills in when it gave none.
            if (error.empty())
                error = HandoverRowText(kTextNotCarriedOut);
            return;
        }
}

bool IsFieldMapped(const TImportModel& model, int fieldId)
{
    for (const TImportMapEntry& entry : model.mapping())
        if (entry.type == TImportMapEntry::Type::Field && entry.field && entry.field->ID == fieldId)
            return true;
    return false;
}

namespace
{

THandoverValues handoverValuesOf(const TImportPassContext& context)
{
    THandoverValues values;
    // Codes that THandoverValues does not know are skipped on purpose.
    for (const auto& [code, value] : context.values[kKindHandover])
        (void)values.set(code, value);
    return values;
}

THandoverRowContext handoverRowContext(const TImportPassContext& context, bool checkOnly)
{
    THandoverRowContext row;
    row.checkOnly = checkOnly;
    row.quiet = context.quiet;
    row.fictitiousDate = context.fictitiousDate;
    row.returnDateMapped = IsFieldMapped(context.model, kReturnDateFieldId);
    // The row context points to the key sets of the pass and does not copy them, so it sees what
    // earlier rows added and must not outlive the pass context.
    row.madeWithoutCount = &context.madeWithoutCount;
    row.keysPutOff = &context.handoverKeysPutOff;
    return row;
}

// Shows the row's error with OK and Cancel; answers whether the pass goes on with the row.
bool handoverRowFailed(TImportPassContext& context, const std::string& error)
{
    // Selects the failing row in the grid before a box can open, so the user sees the row it
    // speaks of.
    context.model.grid().setRow(context.row);
    const std::string text = importText1(kTextErrorInRow, std::to_string(context.row)) + "\r" + error;
    if (context.quiet) {
        ImportRowFailed(context, text);
        return false;
    }
    // The check pass may go on past the row; the import pass never carries a failing row out, and as it holds the
    // write access and the whole database, its box waits until they are given back.
    if (context.checkOnly && askOkCancel(text) == mrOk)
        return true;
    if (!context.checkOnly)
        showWhenLocksFree([text] {
            // Shown once the row is done with: its answer ends at most the pass's boxes, not the rows still to book.
            // Stopped by the user meanwhile, the pass's own account tells of the row.
            if (runningLoopStopped())
                return;
            const TNoticeOnly notice;
            (void)askOkCancel(text);
        });
    ImportRowFailed(context, text);
    return false;
}

// A stored key of the row's key name and locking system under another second name, as "name [second name]": the
// row most likely means it. Empty when there is none.
std::string storedKeyOfOtherSecondName(const TSeekItem& item)
{
    TMiniDB* db = MainDB;
    if (!db || item.name.empty())
        return {};
    // Names are compared without regard to case. For a row "Main [B]", a stored "MAIN [A]" of the
    // same locking system is returned as "MAIN [A]", and one without a second name as "MAIN". The
    // first match ends the search.
    const std::string upper = lngUpperText(item.name), upper2 = lngUpperText(item.name2);
    TItemList keys;
    (void)db->listActiveIdsOfClass(kKindKey, keys);
    for (int i = 0; i < keys.count(); ++i) {
        const auto id = static_cast<std::int32_t>(keys.get(i));
        if (db->getKeySystem(id) != item.keySystem || lngUpperText(db->getField(id, "n")) != upper)
            continue;
        const std::string name2 = db->getField(id, "n2");
        if (lngUpperText(name2) != upper2)
            return db->getField(id, "n") + (name2.empty() ? "" : " [" + name2 + "]");
    }
    return {};
}

} // namespace

bool ImportHandoverCheck(TImportPassContext& context, TSeekItemsArray& items)
{
    // Nothing is made yet in either pass: what the row names is looked up, and a missing record the pass may make
    // takes part as named.
    const auto party = [&](std::uint8_t kind, std::int32_t& found, bool* named) {
        TSeekItem& item = items[kind];
        found = SeekItemHasData(item) ? FindSeekItem(context, item) : item.found;
        // A name stands in for a record only if none was found and the pass may make that kind.
        // The cabinet passes null here: it has to exist already, or it is left out.
        if (named)
            *named = found == 0 && !item.name.empty() && context.canCreate[kind];
    };
    THandoverParties parties;
    party(kKindKey, parties.key, &parties.keyNamed);
    party(kKindPerson, parties.person, &parties.personNamed);
    party(kKindKeyRing, parties.keyRing, &parties.keyRingNamed);
    party(kKindCabinet, parties.cabinet, nullptr);

    // Set to check-only whatever the pass is, so that this call plans and counts but books
    // nothing, even during the import.
    THandoverRowContext row = handoverRowContext(context, true);
    std::string error;
    ImportHandoverRow(error, handoverValuesOf(context), parties, row);
    // Added before the error is looked at, because a row without a person is counted and fails at
    // the same time.
    context.rowsWithoutPerson += row.rowsWithoutPerson;
    context.rowsWithoutDate += row.rowsWithoutDate;
    if (!error.empty())
        return handoverRowFailed(context, error);
    // The import pass makes a key the row names but no stored key matches (another second name, another locking
    // system): the check says so, as the row is what the import will do; Cancel fails the row.
    if (!parties.keyNamed || !context.checkOnly || context.quiet)
        return true;
    context.model.grid().setRow(context.row);
    const TSeekItem& key = items[kKindKey];
    const std::string text = importText1(kTextErrorInRow, std::to_string(context.row)) + "\r" +
                             KeyMadeNewText(key.name, storedKeyOfOtherSecondName(key));
    if (askOkCancel(text) == mrOk)
        return true;
    // Cancel stops the check at this row, which the pass then says once (CheckFailedAtRowText): the question alone
    // reads like a choice about this key.
    ImportRowFailed(context, text);
    return false;
}

bool ImportHandoverStep(TImportPassContext& context, TSeekItemsArray& items)
{
    // The check pass has nothing to do here; ImportHandoverCheck does its work.
    if (context.checkOnly)
        return true;
    THandoverParties parties;
    // Booking needs real ids, so only found records are passed on and no names.
    parties.key = items[kKindKey].found;
    parties.person = items[kKindPerson].found;
    parties.keyRing = items[kKindKeyRing].found;
    parties.cabinet = items[kKindCabinet].found;
    THandoverRowContext row = handoverRowContext(context, false);
    std::string error;
    ImportHandoverRow(error, handoverValuesOf(context), parties, row);
    if (!error.empty())
        return handoverRowFailed(context, error);
    if (row.putOff.empty())
        return true;
    // The stock question waits until the pass has saved and given the write access and the whole database back.
    for (const TImportTransfer& o : row.putOff)
        context.handoverKeysPutOff.insert(o.Key);
    // The function owns its orders because it runs after this row's context is gone; it reports a
    // failure through the context it is given then.
    PutOffRow(context, [orders = std::move(row.putOff)](TImportPassContext& later) {
        std::string failure;
        CarryOutPutOffOrders(failure, orders);
        return failure.empty() || handoverRowFailed(later, failure);
    });
    return true;
}

void InstallHandoverRows()
{
    // Must run before an import pass starts, or handover rows have neither step nor check.
    setImportRowKindStep(kKindHandover, ImportHandoverStep, ImportHandoverCheck);
}
