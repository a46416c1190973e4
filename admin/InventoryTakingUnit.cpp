/*
 * Writes a spreadsheet of the active keys with an empty column for counts, then reads a filled-in
 * sheet back and turns the counts into stored stock. Export builds a table, saves it and remembers
 * the file name, which the next import offers as its preset. Import runs in two phases: ReadTable
 * turns rows into checked lines without changing the database, and after the user agrees Apply
 * writes them. The second phase needs write access, then the lock on all records, then a fresh
 * reload, before the update bracket opens. Both directions share the dialog hooks and the column
 * order of the table.
 */
#include "admin/InventoryTakingUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/FileNames.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "shell/DesktopServices.h"
#include "tables/ExcelUnit.h"
#include "tables/FileRefusals.h"
#include "shell/KeySystemList.h"
#include "tables/TableUnit.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HistoryBracket.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"
#include "store/RecordLookups.h"

#include <charconv>

namespace
{

constexpr int kTextCannotOpen = 113;
constexpr int kTextNoKeyName = 228;
constexpr int kTextRow = 256;
constexpr int kTextBadCount = 257;
constexpr int kTextNoKeySystem = 258;
constexpr int kTextDateHeading = 259;
constexpr int kTextCountHeading = 260;
constexpr int kTextLinesToApply = 261;
constexpr int kTextUncounted = 262;
constexpr int kTextKeyNotFound = 263;
constexpr int kTextNothingToApply = 264;
// A number for CoreText; the constants above are numbers for lngNumberedTextRec and
// lngNumberedTextRec1, so the two sorts are not interchangeable.
constexpr int kCoreTextKeySystem = 1;

std::string numbered(int n, const std::string& value)
{
    return lngNumberedTextRec1(n, value).Text;
}

// Cells are trimmed of every character below 33, as typed counts come with stray blanks and line ends.
std::string cellText(const TTable* table, int col, int row)
{
    // A row the table does not have reads as empty cells, which ReadTable then counts as an empty
    // row.
    const TTableRow* r = table->row(row);
    return r ? std::string(trimBlanks(r->GetCellText(col))) : std::string();
}

// The whole field must be a decimal number that fits 32 bits. An empty field, or one with other
// characters in it, counts as 0, so a key without a stored stock starts from 0.
std::int32_t storedNumber(TMiniDB& db, std::int32_t id, const char* field)
{
    const std::string text = db.getField(id, field);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

} // namespace

TInventoryDialogs& inventoryDialogs()
{
    static TInventoryDialogs dialogs;
    return dialogs;
}

// Held in memory only: until a sheet has been written in this run it is empty, and the open dialog
// gets an empty preset.
std::string& LastInventorySheet()
{
    static std::string name;
    return name;
}

bool ParseInventoryCountCell(const std::string& text, std::int32_t& count)
{
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Writing the value back and comparing catches spellings that parse but are not plain: "-0"
    // gives 0, which is written "0". An empty text and "2147483648" already fail in from_chars. On
    // failure count keeps its old value.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || std::to_string(value) != text)
        return false;
    count = value;
    return true;
}

void ShowInventoryRowError(std::int32_t row, const std::string& detail)
{
    (void)showError(numbered(kTextRow, std::to_string(row)) + ".\r" + detail);
}

bool TInvLine::Apply(const TUpdateBracket& change) const
{
    TMiniDB& db = *MainDB;
    const auto id = static_cast<std::int32_t>(KeyId);
    // The difference is taken from the stock stored now, not from the stock printed in the sheet.
    // With cnt 5, total 8 and a count of 7 it is 2, so total becomes 10 and cnt 7. An unchanged
    // stock writes neither fields nor history.
    const std::int32_t difference = Count - storedNumber(db, id, "cnt");
    if (difference == 0)
        return true;
    // A key with no total keeps none. The sum is made in 64 bits so that adding the difference
    // cannot overflow.
    if (!db.getField(id, "total").empty())
        db.setIntField(id, "total", std::int64_t{storedNumber(db, id, "total")} + difference);
    db.setIntField(id, "cnt", Count);
    // Read back after both writes, so the history shows the new state, "7 / 10" in the example
    // above.
    const std::string stock = db.getField(id, "cnt") + " / " + db.getField(id, "total");
    (void)HistoryLogInventory(change, db.getClass(id), id, db.getDisplayName(id), stock, {});
    return true;
}

bool TInvLinesList::Apply(const TUpdateBracket& change) const
{
    for (int i = 0; i < count(); ++i)
        line(i)->Apply(change);
    return count() > 0;
}

// Stops at the first bad row and shows one error for it; lines already added then stay in the
// list, so the caller must not apply them after false. The sheet's stock column, index 2, is not
// read.
bool TInvLinesList::ReadTable(const TTable* table)
{
    clear();
    EmptyRows = UncountedRows = LineCount = 0;
    // Index 0 is the heading. A null table skips the loop and ends in the message that there is
    // nothing to apply.
    for (int index = 1; table && index < table->count(); ++index) {
        const std::int32_t row = index + 1;
        const std::string keyName = cellText(table, 1, index);
        const std::string countText = cellText(table, 3, index);
        if (keyName.empty() && countText.empty()) {
            ++EmptyRows;
            continue;
        }
        // Tested before any name is looked up, so a row left uncounted cannot fail the import even
        // if its key is unknown. A typed "0" is a real count and goes on.
        if (countText.empty()) {
            ++UncountedRows;
            continue;
        }
        if (keyName.empty()) {
            ShowInventoryRowError(row, numbered(kTextNoKeyName, std::to_string(row)));
            return false;
        }
        std::int32_t counted = 0;
        if (!ParseInventoryCountCell(countText, counted)) {
            ShowInventoryRowError(row, numbered(kTextBadCount, countText));
            return false;
        }
        const std::string systemText = cellText(table, 0, index);
        // Stays 0 for an empty cell, matching the export, which writes an empty name for a key
        // whose system is 0.
        std::int32_t keySystem = 0;
        if (!systemText.empty()) {
            keySystem = FindKeySystemByName(systemText);
            if (keySystem == 0) {
                ShowInventoryRowError(row, numbered(kTextNoKeySystem, systemText));
                return false;
            }
        }
        const std::int32_t key = FindByDisplayNameInKeySystem(keyName, kKindKey, keySystem, 0);
        if (key == 0) {
            ShowInventoryRowError(row, numbered(kTextKeyNotFound, keyName));
            return false;
        }
        auto* line = new TInvLine;
        line->KeyId = key;
        line->KeySystem = keySystem;
        line->Count = counted;
        line->Row = row;
        add(line);
        ++LineCount;
    }
    if (count() == 0) {
        (void)showError(lngNumberedTextRec(kTextNothingToApply).Text);
        return false;
    }
    return true;
}

// ReadTable relies on these positions: system 0, name 1, count 3. Moving a column means changing
// both. Without a database the table holds the heading alone.
std::unique_ptr<TTable> BuildInventoryTable()
{
    auto table = std::make_unique<TTable>();
    TTableRow* heading = table->GetRow(0);
    heading->SetCellText(0, CoreText(kCoreTextKeySystem));
    heading->SetCellText(1, TextKey().Text);
    heading->SetCellText(2, numbered(kTextDateHeading, gPackedDateToText(todayPacked())));
    heading->SetCellText(3, lngNumberedTextRec(kTextCountHeading).Text);
    if (!MainDB)
        return table;
    TItemList keys;
    MainDB->listActiveIdsOfClass(kKindKey, keys);
    std::int32_t lastSystem = 0;
    std::string systemName;
    for (int i = 0; i < keys.count(); ++i) {
        const auto key = static_cast<std::int32_t>(keys.get(i));
        const std::int32_t system = MainDB->getKeySystem(key);
        // The name is looked up again only when the system differs from the previous key's; keys
        // with systems 5, 5, 7 need two lookups.
        if (system != lastSystem || i == 0)
            systemName = system == 0 ? std::string() : KeySystemName(system);
        lastSystem = system;
        // The current row count is the index just past the last row, so the first key lands in row
        // 1, below the heading.
        TTableRow* row = table->GetRow(table->count());
        row->SetCellText(0, systemName);
        row->SetCellText(1, MainDB->getDisplayName(key));
        row->SetCellText(2, MainDB->getField(key, "cnt"));
    }
    return table;
}

std::string InventorySheetFileName()
{
    // The date as the sheet's heading shows it, so that file and heading name the same day alike; a date form with
    // "/" is made a valid file-name component.
    std::string datePart;
    textToFileName(datePart, gPackedDateToText(todayPacked()), 0);
    return TranslateFromGerman("Schlüssel-Inventur").Text + " " + datePart + ".xlsx";
}

bool ExportInventorySheet()
{
    const TInventoryDialogs& dialogs = inventoryDialogs();
    // A save hook that is not set acts like a cancelled dialog.
    const std::string fileName = dialogs.saveSheet ? dialogs.saveSheet(InventorySheetFileName()) : std::string();
    if (fileName.empty())
        return false;
    ProcessMessagesCounted();
    const std::unique_ptr<TTable> table = BuildInventoryTable();
    if (!ExportTableToSpreadsheet(table.get(), 0, 0, fileName,
                                  FormatByExtension(fileName) == kSheetFormatCsv ? kSheetFormatCsv : kSheetFormatOoxml))
        return false;
    // Set only after a successful write, so a failed export leaves the earlier preset in place.
    LastInventorySheet() = fileName;
    // Opening the sheet is optional: its result is ignored, and the export still counts as done.
    if (desktopServices().openAddress)
        (void)desktopServices().openAddress(fileName);
    (void)showInfo(TranslateFromGerman("Die Inventur-Vorlage wurde gespeichert:").Text + "\r" + fileName);
    return true;
}

void ImportInventorySheet()
{
    TMiniDB* db = MainDB && MainDB->isOpen() ? MainDB : nullptr;
    // Counting changes keys' stock and quantity: besides the locking-systems right the menu tested, the keys right.
    if (!db || RightDenied(gUserAuth, UserCanEditKeys))
        return;
    const TInventoryDialogs& dialogs = inventoryDialogs();
    const std::string fileName = dialogs.openSheet ? dialogs.openSheet(LastInventorySheet()) : std::string();
    if (fileName.empty())
        return;
    ProcessMessagesCounted();
    auto table = std::make_unique<TTable>();
    {
        // The reader lives only in this block, so it is gone before the database is reloaded and
        // the user is asked; its Fault has to be read in here.
        TReadExcel reader;
        if (!reader.OpenFile(fileName) || !reader.CopyToTable(table.get())) {
            const std::string reason = SheetFaultText(reader.Fault);
            LogFileRefused(fileName, reason);
            (void)showError(lngNumberedTextRec(kTextCannotOpen).Text + "\r" + fileName + "\r" + reason);
            return;
        }
    }
    (void)db->reloadDB();
    // The sheet names locking systems as they are named now, also when another workstation renamed one.
    (void)BuildKeySystemLists();
    TInvLinesList lines;
    const bool read = lines.ReadTable(table.get());
    // The lines hold their own ids and numbers, so the table is not needed while the question
    // waits.
    table.reset();
    if (!read)
        return;
    std::string question = numbered(kTextLinesToApply, std::to_string(lines.LineCount));
    if (lines.UncountedRows > 0)
        question += "\r" + numbered(kTextUncounted, std::to_string(lines.UncountedRows));
    question += "\r" + TranslateFromGerman("Fortsetzen?").Text;
    if (askYesCancel(question) != mrYes)
        return;
    // Taken only after the answer, so an open question does not hold up other workstations. Their
    // changes in the meantime are picked up by the reload under the lock.
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return;
    }
    TRecordLockSet lock(*db);
    // An empty text means every lock was obtained; otherwise it names who holds one.
    const std::string holder = lock.lockAll();
    if (!holder.empty()) {
        // Given up before the message box, which may stay open for long.
        access.end();
        ShowExclusiveAccessRefused(holder);
        return;
    }
    (void)db->reloadDB();
    if (gHistoryLog)
        gHistoryLog->flushAll(true, false);
    TUpdateBracket update(*db);
    {
        // The inner block closes the history bracket after the last line is applied and before
        // update.end() saves.
        const THistoryBracket history;
        (void)lines.Apply(update);
    }
    // A refused save returns memory to the file as it is: nothing of the counts is kept.
    const bool saved = update.end().saved() && !db->isModified();
    lock.unlock();
    access.end();
    // Said only once the file holds the counts, and once the other workstations may go on; a save that failed
    // shows its own message.
    if (saved) {
        // The number includes lines whose count equalled the stock: 12 counted rows with 9
        // unchanged are reported as 12.
        std::string done = TranslateFromGerman("Die gezählten Bestände aus %1 Zeilen wurden übernommen.").Text;
        (void)lngReplacePlaceholder(done, "%1", std::to_string(lines.LineCount));
        (void)showInfo(done);
    }
}
