#pragma once
// The check pass and the import pass of the table import, row by row over the model's grid: each row finds or
// creates the records it names (record matching) and writes the mapped values into them. The check pass is the
// same code with writing off. Both run on MainDB under its write access, all record locks and one update bracket,
// so the file is saved once per pass.
#include "import/ImportUnit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TField;

// The longest names and external ids a cell may give: a longer one is refused with a row error, never cut.
inline constexpr std::size_t kMaxImportedNameChars = 200;
inline constexpr std::size_t kMaxImportedExtIdChars = 63;

// One record a row names, per record kind.
struct TSeekItem {
    std::uint8_t kind = 0;
    std::int32_t keySystem = 0;
    std::int32_t building = 0;
    std::string name;  // up to kMaxImportedNameChars characters
    std::string name2; // up to kMaxImportedNameChars characters
    std::int32_t dbId = 0;
    std::string extId; // up to kMaxImportedExtIdChars characters
    std::int32_t found = 0;
};
using TSeekItemsArray = std::array<TSeekItem, 256>;

bool SeekItemHasData(const TSeekItem& item);

struct TImportPassContext;

// A row kind's own steps (kind 15, handovers, plugs in here at the import's start-up: the handover rows build on the
// pass, so the pass takes their steps from this table rather than knowing them). The check runs in both passes after
// the records the row names are looked up and before any is created, so that a row it refuses leaves nothing behind;
// the step runs after the records are found or made. Each answers false when the row fails; it shows its own messages
// (none when quiet) and hands each failure to ImportRowFailed.
using TImportRowKindStep = std::function<bool(TImportPassContext& context, TSeekItemsArray& items)>;
// Installs (or with empty functions removes) the steps of a row kind.
void setImportRowKindStep(int kind, TImportRowKindStep step, TImportRowKindStep check = {});

// The kinds of table content that name no record kind of their own: renaming the records of a chosen kind, and the
// locking functions that link keys with cylinders.
constexpr int kImportRenaming = 65;
constexpr int kImportLockingFunctions = 68;

class TSeekLookups;
struct TRowItems;

struct TImportPassContext {
    explicit TImportPassContext(TImportModel& passModel);
    ~TImportPassContext();

    TImportModel& model;
    int row = 0;
    int kind = 0;
    int recordKind = 0;
    bool checkOnly = true;
    bool quiet = false;
    bool removeUnlistedPersons = false;
    bool fictitiousDate = false;
    bool overwriteDoors = false;
    std::int32_t keySystem = 0;
    std::int32_t building = 0;
    std::int32_t ticket = 0; // the write access's ticket
    // Values of virtual fields per record kind, under their field codes.
    std::array<std::map<std::string, std::string>, 256> values;
    // The columns of the current row or repeat group: the columns before the marker and the group's own.
    int repeatStart = -1;
    int groupFirst = -1;
    int groupLast = -1;
    std::array<bool, 256> canCreate{};
    int rowsWithoutPerson = 0;
    int rowsWithoutDate = 0;
    std::string globalMessage;
    // The row at which the user stopped the pass (Cancel on a row's question or on the wait panel, the window
    // closed): the pass ends there and fails; 0 while it runs on.
    int stoppedAtRow = 0;
    // The stop came at a row put off, or left rows put off unbooked: the rows before stoppedAtRow are not all
    // imported then, nor the rows after it all not.
    bool stopLeftRowsBehind = false;
    // The pass's save was refused: nothing of it is in the file.
    bool notSaved = false;
    // Stopped while rows were put off: the whole pass was dropped, nothing of it is in the file.
    bool dropped = false;
    // The rows' pass is over (saved, refused or dropped): what follows are its boxes and the rows put off.
    bool passEnded = false;
    // The table's rows the pass has imported so far (rows of blanks are none), the rows put off once carried out.
    int rowsImported = 0;
    // Those rows by number, and the rows that failed (at a step, or refused when carried out): what the account of a
    // stopped pass names as not imported.
    std::set<int> importedRows;
    std::set<int> failedRows;
    // The current row's error, set by a step; the row fails with it.
    std::string rowError;
    // Which row first named each record of the table's kind, to tell when a later row names the same one (and the
    // matching rules make the two rows one record): by the record found or made, and by the matching keys of items
    // no record was found for yet (the check pass makes none).
    std::map<std::int32_t, int> rowOfRecord;
    std::map<std::string, int> rowOfNameKey;
    // What the check pass tells about such rows.
    std::vector<std::string> rowsMadeOne;
    // Keys and key rings this pass made whose count no column gave: the pieces their handover rows give out are all
    // there are of them (see the handover rows).
    std::set<std::int32_t> madeWithoutCount;
    // A row a step put off until the pass has given the write access and the locks back, because it needs the
    // clerk's answer first, which must not keep the other workstations waiting. The pass runs carryOut then, in the
    // order put off and with the row's position restored; false fails the row.
    struct TPutOffRow {
        int row = 0;
        int repeatStart = -1;
        int groupFirst = -1;
        int groupLast = -1;
        std::size_t failuresBefore = 0; // where the row's failures go among the pass's, in the order of the rows
        std::function<bool(TImportPassContext&)> carryOut;
    };
    std::vector<TPutOffRow> putOffRows;
    // The keys and key rings whose handover rows wait in putOffRows: the key's later rows wait behind them, so that
    // its handovers are booked in the table's order.
    std::set<std::int32_t> handoverKeysPutOff;

    // The indexes of the record lookups, made on the first lookup of the pass.
    std::unique_ptr<TSeekLookups> seekLookups;
    // The items of the rows, kept for the whole pass and made on the first row.
    std::unique_ptr<TRowItems> rowItems;

    // The columns this row or group covers.
    std::vector<int> columns() const;
    // The record kind a field's value refers to (class-65 fields refer to the chosen record kind).
    int refClassOf(const TField& field) const;
};

// Puts the current row (or repeat group) off until the pass holds nothing (TImportPassContext::putOffRows).
void PutOffRow(TImportPassContext& context, std::function<bool(TImportPassContext&)> carryOut);

// Notes a row's failure among the pass's failures; a quiet pass also writes it to the error log, as nobody sees a box.
void ImportRowFailed(TImportPassContext& context, const std::string& text);

// The pass. Answers true when no row failed (and, for handovers, no date was missing without the fictitious date).
// Why it failed (row errors, counts that fail it, and for a quiet pass what refused it before its rows) is left in
// model.passFailures.
bool RunImportPass(TImportModel& model, bool checkOnly, bool quiet);

// One row or one repeat group of a row; false when it failed.
bool ImportRow(TImportPassContext& context);
// The record of the item's kind it names, or 0.
std::int32_t FindSeekItem(TImportPassContext& context, TSeekItem& item);
// Creates the item's record (kind and name needed); its id or 0.
std::int32_t CreateSeekItem(TImportPassContext& context, TSeekItem& item);
// Writes a mapped value into the record; false when nothing was written.
bool WriteMappedValue(TImportPassContext& context, std::int32_t id, const TField& field, std::string_view value,
                      TSeekItemsArray& items);

// Whether two person names name the same person ("Meier, Hans" and "HANS  MEIER").
bool PersonNamesMatch(std::string_view a, std::string_view b);
