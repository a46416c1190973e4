#pragma once
// Handover rows of the table import: a row names a key (or key ring), a person (or key ring), dates, a quantity and
// a kind of handover as free text. The check pass validates the row; the import pass turns it into up to three
// transfer orders (issue, return or loss, defect) and has each carried out by the handover engine
// (IImportTransfers, shell/ImportTransfers.h), which is the only place where a handover changes data.
#include "foundation/DateUnit.h"
#include "import/ImportPass.h"
#include "shell/ImportTransfers.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Catalogue id of the return-date column ("backdate"): when the mapping has it, a return needs its date.
constexpr int kReturnDateFieldId = 182;

// The handover values of a row (virtual fields of kind 15, by their field codes).
struct THandoverValues {
    std::string transdate;  // issue date
    std::string backdate;   // return date
    std::string deadline;   // return deadline
    std::string transcnt;   // quantity; empty means 1
    std::string transtype;  // kind of handover as free text
    std::string bigKeyFlag; // "BigKeyFlag": 4 defect, 8 lost
    std::string rem;        // remark of the issue and of a defect
    std::string rem2;       // remark of the return
    std::string keyemboss;  // marking of the key piece

    // Sets the value of a field code; false for a code that is no handover value.
    bool set(std::string_view code, std::string_view value);
    bool empty() const;
};

// The records the row's seek items found (0: none), and which of the missing ones the row names for the import pass
// to make: before anything is made, such a party takes part as if found, so that the check pass and the import pass
// judge a row alike.
struct THandoverParties {
    std::int32_t key = 0;
    std::int32_t person = 0;
    std::int32_t keyRing = 0;
    std::int32_t cabinet = 0;
    bool personNamed = false;
    bool keyRingNamed = false;
    bool keyNamed = false;
};

// Who takes part in the handover (found or named).
enum class THandoverConstellation {
    KeyAlone = 0,
    TooManyDetails = 1,
    KeyToPerson = 2,
    KeyRingToPerson = 3,
    KeyOntoKeyRing = 4,
};
THandoverConstellation HandoverConstellation(const THandoverParties& parties);

// The handover kind the words of "transtype" name (upper-cased with Unicode rules; a later group wins): 0 for an
// empty text, 1 issue, 2 return, 3 defect, 4 lost, -1 for a text without a kind word.
enum THandoverWordKind : int {
    HandoverWordUnknown = -1,
    HandoverWordOpen = 0,
    HandoverWordIssue = 1,
    HandoverWordReturn = 2,
    HandoverWordDefect = 3,
    HandoverWordLost = 4,
};
THandoverWordKind HandoverKindOfText(std::string_view text);

// The date in a cell: from the first digit, the run of "-", ".", "/" and digits, read in the current date order with
// a required day; 0 when that is no date or names a day its month does not have (31.02.2021).
TPackedDate ParseImportDate(std::string_view text);

// What one row's pass needs beyond its values and parties; the counters belong to the pass.
struct THandoverRowContext {
    bool checkOnly = true;         // validate and count only; false builds the orders and counts nothing
    bool quiet = false;            // nobody to ask: a handover that would take a key's stock below zero is refused
    bool fictitiousDate = false;   // "bei Bedarf als Übergabe-Datum den 01.01.2020 nehmen"
    bool returnDateMapped = false; // IsFieldMapped(kReturnDateFieldId)
    int rowsWithoutPerson = 0;     // check pass: text 28
    int rowsWithoutDate = 0;       // check pass: text 29
    // The keys and key rings the pass made without a count (TImportPassContext::madeWithoutCount); none when null.
    const std::set<std::int32_t>* madeWithoutCount = nullptr;
    // The keys whose rows wait until the pass holds nothing (TImportPassContext::handoverKeysPutOff); a row of such a
    // key waits whole behind them. None when null.
    const std::set<std::int32_t>* keysPutOff = nullptr;
    // Out: the row's orders not carried out yet, for the pass to carry out once it holds nothing (first of them the
    // one whose stock question is open); empty when the row ran or failed.
    std::vector<TImportTransfer> putOff;
};

// The row's error text (empty when fine) and, in the import pass, the orders to carry out in this order.
struct THandoverRowPlan {
    std::string error;
    std::vector<TImportTransfer> orders;
};
// Validates the row and, unless checkOnly, builds its orders (each completed with SetOrderCabinet). A row without a
// receiver (no person, and no key ring for a key) is an error, "Person nicht gefunden."; with checkOnly rows without
// person or date are counted in the context.
THandoverRowPlan PlanHandoverRow(const THandoverValues& values, const THandoverParties& parties,
                                 THandoverRowContext& context);

// A cabinet counts only when the key is linked to it; without one the key's only cabinet is used. The order's stock
// endpoints become that cabinet, and the order records it.
void SetOrderCabinet(TImportTransfer& order, std::int32_t cabinet);

// A key (or key ring) the pass made has no count of its own: the pieces its rows hand out are all there are of it.
// Before an issue or defect of such a key, its "total" and "cnt" rise by what the stock lacks for the order, so that
// its stock never goes below zero and "cnt" stays "total" less what holders hold. undo() puts both fields back, for an
// order the engine refused.
class TPiecesOfMadeKey
{
public:
    TPiecesOfMadeKey(const TImportTransfer& order, const THandoverRowContext& context);
    void undo() const;

private:
    std::int32_t m_key = 0; // 0: nothing was raised
    std::string m_cnt, m_total;
};

// The rights area of a handover kind (issue 5, return 6, lost 7, defect 8): the text of a refusal, empty when the
// logged-in user may carry out the order (no box is shown).
std::string ImportTransferRefusal(const TImportTransfer& order);

// One row of a pass: PlanHandoverRow, then, in the import pass, each order after its rights test through the
// installed IImportTransfers; a refused right stops the row before its first order, a failed order stops it there.
// An issue or defect of a key the pass made without a count first gives the key the pieces it takes
// (TPiecesOfMadeKey). An order whose stock question is open, and every order of a row whose key waits, go to
// context.putOff. error receives the row's failure, empty when fine.
void ImportHandoverRow(std::string& error, const THandoverValues& values, const THandoverParties& parties,
                       THandoverRowContext& context);
// Carries out orders a row put off, with nothing held: a stock question is asked now. error as above.
void CarryOutPutOffOrders(std::string& error, const std::vector<TImportTransfer>& orders);

// The row's texts of the table import (translated).
std::string HandoverRowText(int n);
// The check pass's word on a row whose key the import pass makes; storedKey names a stored key the row likely means
// (another second name), empty for none.
std::string KeyMadeNewText(std::string_view keyName, std::string_view storedKey = {});
// Why the check pass fails after the user refused the key made at that row.
std::string CheckFailedAtRowText(int row);

// Whether a catalogue field is part of the column mapping.
bool IsFieldMapped(const TImportModel& model, int fieldId);
// The check of rows of kind 15 in both passes, before the pass makes any record: the row's key, person, key ring and
// cabinet as found or to be made, its handover values, then ImportHandoverRow validating only. A row it refuses
// makes no record.
bool ImportHandoverCheck(TImportPassContext& context, TSeekItemsArray& items);
// The import pass's step for rows of kind 15, once the records are found or made: ImportHandoverRow carrying out the
// orders. A row error of either is shown with OK and Cancel (Cancel fails the row; OK goes on in the check pass and
// fails the row in the import pass); a quiet pass logs it instead and fails the row. A row that would take a key's
// stock below zero, and the key's later rows, are put off until the pass holds nothing (PutOffRow): the question is
// asked then, and Yes books the row knowingly below zero.
bool ImportHandoverStep(TImportPassContext& context, TSeekItemsArray& items);
// Plugs the step into the table import's passes.
void InstallHandoverRows();
