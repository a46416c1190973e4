#pragma once
// Inventory taking: a sheet lists every active key with its locking system and current stock and leaves a column
// for the counted number; read back, every row is checked first, the user is asked once, and only then each key's
// stock becomes the counted number, its quantity moving by the same difference, under the whole-database lock.
#include "foundation/ListUnit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TTable;

// One counted row.
class TUpdateBracket;

class TInvLine : public TObject
{
public:
    std::int64_t KeyId = 0;
    std::int64_t KeySystem = 0; // 0: none; a building's own system is the building id + 1001
    std::int32_t Count = 0;
    std::int32_t Row = 0; // sheet row counted from 1 (the heading is row 1)

    // Moves the key's stock to the count, its "Inv" line written by the save of change; always true.
    bool Apply(const TUpdateBracket& change) const;
};

class TInvLinesList : public TObjectOwnerList
{
public:
    TInvLine* line(int index) const { return itemAs<TInvLine>(index); }
    // False after the error message was shown.
    bool ReadTable(const TTable* table);
    // Every line in sheet order, inside change; true when the list was not empty.
    bool Apply(const TUpdateBracket& change) const;

    std::int32_t EmptyRows = 0;
    std::int32_t UncountedRows = 0;
    std::int32_t LineCount = 0;
};

// The sheet: the heading, then one row of locking system, key name and stock per active key.
std::unique_ptr<TTable> BuildInventoryTable();
// "Schlüssel-Inventur" in the user's language, today's date as the sheet's heading shows it made fit for a file
// name, ".xlsx".
std::string InventorySheetFileName();
// The error box of a bad row.
void ShowInventoryRowError(std::int32_t row, const std::string& detail);
// Whether a count text is a plain decimal number of 0 or more as written back ("007", "+5", "5.0" are not).
bool ParseInventoryCountCell(const std::string& text, std::int32_t& count);

// What the two directions ask of the user; the widget layer fills them, tests script them.
struct TInventoryDialogs {
    // The save dialog with the proposed name; empty when cancelled.
    std::function<std::string(const std::string& proposed)> saveSheet;
    // The open dialog preset with the last sheet written; empty when cancelled.
    std::function<std::string(const std::string& preset)> openSheet;
};
TInventoryDialogs& inventoryDialogs();

// The full name of the last sheet written in this run.
std::string& LastInventorySheet();

// Asks for a file, writes the sheet, opens it and names it in a message; true when written.
bool ExportInventorySheet();
// Asks for a file, reads and checks it, asks once, applies the counts and says so once they are saved.
void ImportInventorySheet();
