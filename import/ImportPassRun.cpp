#include "import/ImportPass.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportTexts.h"
#include "tables/FieldCatalogue.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"
#include "store/HistoryBracket.h"
#include "store/HistoryJournal.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace
{

// The right a record kind needs to be written.
TUserAuthIndex rightOfKind(int kind)
{
    switch (kind) {
    case kKindPerson:
        return UserCanEditPersons;
    case kKindKey:
    case kKindKeyRing:
        return UserCanEditKeys;
    case kKindHandover:
        return UserCanKeyIssue;
    case kKindDoor:
        return UserCanEditDoors;
    case kKindUser:
        return UserCanEditUsers;
    case kKindBuilding:
    case kKindCylinder:
    case kKindGroup:
    case kKindCabinet:
    case kKindKeySystem:
    case kImportLockingFunctions:
        return UserCanEditSystems;
    default:
        return UserCan_Last_AllesVerboten;
    }
}

bool rightDenied(int kind, bool silent)
{
    if (!gUserAuth)
        return true;
    return silent ? gUserAuth->RightForItem(rightOfKind(kind), 0) == false
                  : gUserAuth->RightDeniedFor(rightOfKind(kind), 0, false);
}

// Restores the program's date format when the pass ends.
class TDateFormatScope
{
public:
    explicit TDateFormatScope(const std::string& sample)
        : m_order(gDateOrder), m_sep(gDateSep), m_formatter(gPackedDateToText)
    {
        setDateFormatFromSample(sample);
    }
    ~TDateFormatScope()
    {
        gDateOrder = m_order;
        gDateSep = m_sep;
        gPackedDateToText = m_formatter;
    }
    TDateFormatScope(const TDateFormatScope&) = delete;
    TDateFormatScope& operator=(const TDateFormatScope&) = delete;

private:
    char m_order;
    char m_sep;
    PackedDateFormatter m_formatter;
};

// The persons the rows marked as listed; the marks are removed.
std::set<std::int32_t> takeListedMarks(TMiniDB& db)
{
    TItemList persons;
    db.listIdsOfClass(kKindPerson, persons);
    std::set<std::int32_t> listed;
    for (int i = 0; i < persons.count(); ++i) {
        const auto id = static_cast<std::int32_t>(persons.get(i));
        if (!db.getField(id, "fromImport").empty()) {
            db.deleteField(id, "fromImport");
            listed.insert(id);
        }
    }
    return listed;
}

// Tells the window when the pass starts working through the rows and when it is done, also when it ends early.
class TPassRunning
{
public:
    explicit TPassRunning(const TImportSeams& seams) : m_seams(seams) {}
    TPassRunning(const TPassRunning&) = delete;
    TPassRunning& operator=(const TPassRunning&) = delete;
    ~TPassRunning() { stop(); }
    void start()
    {
        if (!m_running && m_seams.passRunning)
            m_seams.passRunning(true);
        m_running = true;
    }
    void stop()
    {
        if (m_running && m_seams.passRunning)
            m_seams.passRunning(false);
        m_running = false;
    }

private:
    const TImportSeams& m_seams;
    bool m_running = false;
};

// A pass refused before its rows: the box, or in a quiet pass the reason among the pass's failures and in the error
// log, as nobody sees a box.
void passRefused(TImportPassContext& context, const std::string& text, bool warning = false)
{
    if (context.quiet)
        ImportRowFailed(context, text);
    else if (warning)
        showWarning(text);
    else
        showError(text);
}

// The checks before a pass touches the file: a row kind, a mapping that fits the table with at least one field, the
// record kind of a renaming and every field of the rows' kind. False after the message.
bool passIsValid(TImportPassContext& context)
{
    if (context.kind <= 0 || context.kind > 255) {
        // The window says nothing: its kind box shows "Bitte wählen".
        if (context.quiet)
            ImportRowFailed(context, "No table content chosen (PrimaryContentClass)");
        return false;
    }
    const TImportModel& model = context.model;
    const auto& mapping = model.mapping();
    if (mapping.empty()) {
        passRefused(context, TranslateFromGerman("Spalte hinzufügen").Text);
        return false;
    }
    if (model.grid().colCount() < static_cast<int>(mapping.size()) || !model.tableLoaded()) {
        std::string text = TranslateFromGerman("Spalte entfernen").Text;
        if (model.tableLoaded()) {
            std::string counts = TranslateFromGerman("Die Zuordnung hat %1 Einträge, die Tabelle nur %2 Spalten.").Text;
            lngReplacePlaceholder(counts, "%1", std::to_string(mapping.size()));
            lngReplacePlaceholder(counts, "%2", std::to_string(model.grid().colCount()));
            text += "\r" + counts;
        }
        passRefused(context, text);
        return false;
    }
    if (std::none_of(mapping.begin(), mapping.end(),
                     [](const TImportMapEntry& e) { return e.type == TImportMapEntry::Type::Field; })) {
        passRefused(context, importText(24));
        return false;
    }
    if (context.kind == kImportRenaming && context.recordKind == 0) {
        passRefused(context, importText(27), true);
        return false;
    }
    for (const TImportMapEntry& entry : mapping) {
        const TField* field = entry.field;
        if (entry.type == TImportMapEntry::Type::Field && field && field->Class != context.kind) {
            passRefused(context, importText1(22, "1") + "\r" + TranslateFromGerman(field->Caption).Text + ": " +
                                     importText1(23, ItemKindWord(context.kind, false).Text));
            return false;
        }
    }
    return true;
}

// The right to write the rows' records. Handover rows ask each order's own right (issue, return, loss, defect) when
// it is carried out, so that a user with the return right alone can import returns.
bool passIsAllowed(const TImportPassContext& context)
{
    const int rightKind = context.kind == kImportRenaming ? context.recordKind : context.kind;
    return context.kind == kKindHandover || !rightDenied(rightKind, context.quiet);
}

// The window's options for the pass: which kinds a row may create (never one whose right the user lacks) and how
// doors, persons and dates are treated.
void takePassOptions(TImportPassContext& context)
{
    const TImportModel& model = context.model;
    const TImportOptions& options = model.options;
    for (int k : {kKindDoor, kKindKey, kKindPerson, kKindCylinder, kKindGroup, kKindCabinet, kKindKeyRing})
        context.canCreate[static_cast<std::size_t>(k)] = true;
    context.canCreate[kKindBuilding] = options.createBuildings;
    context.canCreate[kKindDoor] = options.createDoors;
    context.canCreate[kKindKey] = options.createKeys;
    context.canCreate[kKindPerson] = options.createPersons;
    context.canCreate[kKindCylinder] = options.createCylinders;
    context.canCreate[kKindKeySystem] = options.createKeySystems;
    // Renaming changes stored records only: an old name that is not stored is the row's error, never a new record.
    if (context.kind == kImportRenaming)
        context.canCreate[static_cast<std::size_t>(context.recordKind & 0xFF)] = false;
    for (int k = 1; k <= 255; ++k)
        if (context.canCreate[static_cast<std::size_t>(k)] && rightDenied(k, true))
            context.canCreate[static_cast<std::size_t>(k)] = false;
    context.overwriteDoors = options.overwriteDoors;
    context.removeUnlistedPersons = options.removeUnlistedPersons && context.kind == kKindPerson;
    context.fictitiousDate = options.fictitiousDate;
    context.keySystem = model.keySystem;
    context.building = model.building;
}

// The repeat marker in the mapping: the columns after it are groups of its width, each imported with the columns
// before it as a row of its own. A marker in last place repeats nothing.
struct TRepeatLayout {
    int marker = -1; // the marker's column, -1 for none
    int width = 0;
    int groups = 1;
};

TRepeatLayout repeatLayout(const TImportModel& model)
{
    const auto& mapping = model.mapping();
    const int n = static_cast<int>(mapping.size());
    TRepeatLayout layout;
    for (int i = 0; i < n; ++i)
        if (mapping[static_cast<std::size_t>(i)].type == TImportMapEntry::Type::Repeat) {
            layout.marker = i;
            break;
        }
    if (layout.marker < 0 || layout.marker == n - 1)
        return {};
    layout.width = n - layout.marker - 1;
    layout.groups = (model.grid().colCount() - layout.marker) / layout.width;
    return layout;
}

// Whether a data row shows anything the pass reads: in the mapped columns, or anywhere in a table of repeat groups.
bool rowShowsText(const TImportPassContext& context, const TRepeatLayout& layout, int row)
{
    const TGridCells& grid = context.model.grid();
    const auto shows = [&](int col) { return hasVisibleChar(grid.cell(col, row)); };
    if (layout.marker >= 0) {
        for (int col = 0; col < grid.colCount(); ++col)
            if (shows(col))
                return true;
        return false;
    }
    const std::vector<int> cols = context.columns();
    return std::any_of(cols.begin(), cols.end(), shows);
}

// The data rows that show anything the pass reads.
int rowsShowingText(const TImportPassContext& context)
{
    const TRepeatLayout layout = repeatLayout(context.model);
    int rows = 0;
    for (int row = context.model.firstDataRow(); row < context.model.grid().rowCount(); ++row)
        if (rowShowsText(context, layout, row))
            ++rows;
    return rows;
}

// The data rows before row that show anything the pass reads.
int rowsShowingTextBefore(const TImportPassContext& context, int row)
{
    const TRepeatLayout layout = repeatLayout(context.model);
    int rows = 0;
    for (int r = context.model.firstDataRow(); r < row && r < context.model.grid().rowCount(); ++r)
        if (rowShowsText(context, layout, r))
            ++rows;
    return rows;
}

// Row numbers as ranges, "2, 5-7, 12"; a long list ends with "..." after the first ranges.
std::string rowRanges(const std::vector<int>& rows)
{
    constexpr int kRangesNamed = 20;
    std::string text;
    int ranges = 0;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        if (++ranges > kRangesNamed)
            return text + ", ...";
        text += (text.empty() ? "" : ", ") + std::to_string(rows[i]);
        if (last > i)
            text += "-" + std::to_string(rows[last]);
        i = last + 1;
    }
    return text;
}

// What the pass imported and saved, and how many of its rows not; where a stop left rows, or the system ended the
// program after the rows, which: those that failed apart from those never reached (a row whose question was open at
// the stop is one of those).
TToldText importedRowsTold(const TImportPassContext& context)
{
    const int imported = context.notSaved ? 0 : context.rowsImported;
    TToldText told = importTold(36, {std::to_string(imported), std::to_string(rowsShowingText(context) - imported)});
    const bool namesRows = context.stoppedAtRow > 0 || (context.passEnded && ProgramEndedBySystem());
    if (!namesRows || context.notSaved || context.checkOnly)
        return told;
    const TRepeatLayout layout = repeatLayout(context.model);
    std::vector<int> failed;
    std::vector<int> notReached;
    for (int row = context.model.firstDataRow(); row < context.model.grid().rowCount(); ++row) {
        if (context.importedRows.contains(row) || !rowShowsText(context, layout, row))
            continue;
        (context.failedRows.contains(row) ? failed : notReached).push_back(row);
    }
    if (!failed.empty())
        told += importTold(47, {rowRanges(failed)});
    if (!notReached.empty())
        told += importTold(48, {rowRanges(notReached)});
    return told;
}

// An outcome as it is kept for reading later (see tellOutcome): with the table it is about.
TToldText importOutcomeToKeep(const TImportPassContext& context, const TToldText& outcome)
{
    TToldText kept = importTold(42, {context.model.fileName()});
    kept += outcome;
    return kept;
}

// The row loop: every data row, each repeat group in turn, the progress told to the window. False when a row
// failed; a row with repeat groups is marked processed as a whole while no row failed.
bool importRows(TImportPassContext& context)
{
    TImportModel& model = context.model;
    const TRepeatLayout layout = repeatLayout(model);
    TGridCells& grid = model.grid();
    const int first = model.firstDataRow();
    const int total = grid.rowCount() - first;
    bool failed = false;
    for (int row = first; row < grid.rowCount(); ++row) {
        context.row = row;
        const std::size_t putOffBefore = context.putOffRows.size();
        bool rowOk = true;
        for (int g = 0; g < layout.groups && rowOk; ++g) {
            if (layout.marker >= 0) {
                context.repeatStart = layout.marker;
                context.groupFirst = layout.marker + g * layout.width;
                context.groupLast = context.groupFirst + layout.width - 1;
            }
            rowOk = ImportRow(context);
        }
        // A row put off counts once it is carried out.
        if (rowOk && context.putOffRows.size() == putOffBefore && rowShowsText(context, layout, row)) {
            ++context.rowsImported;
            context.importedRows.insert(row);
        }
        if (!rowOk) {
            failed = true;
            context.failedRows.insert(row);
        } else if (!failed && layout.marker >= 0)
            for (int c = 0; c < grid.colCount(); ++c)
                grid.setObject(c, row, kProcessedMark);
        if (model.seams.progress && total > 0)
            model.seams.progress((row - first + 1) * 100 / total);
        // Stopped by the user while at this row: no later row is read, nor asked about.
        if (runningLoopStopped()) {
            context.stoppedAtRow = row;
            return false;
        }
    }
    return !failed;
}

// After the rows of a persons import: the persons no row listed and who hold no key are deleted, unless a row
// failed (persons named only in a failing row would go as well).
void removeUnlistedPersons(TImportPassContext& context, TMiniDB& db, bool failed)
{
    // The marks go whatever the outcome: left behind, they would make the next pass keep these persons.
    const std::set<std::int32_t> listed = takeListedMarks(db);
    const std::string& fileName = context.model.fileName();
    if (failed) {
        if (context.quiet)
            LogError("Unlisted persons kept: rows failed", fileName);
        return;
    }
    if (listed.empty()) {
        LogError("Import file contains no data", fileName);
        return;
    }
    TItemList all;
    db.listActiveIdsOfClass(kKindPerson, all);
    for (int i = 0; i < all.count(); ++i) {
        const auto id = static_cast<std::int32_t>(all.get(i));
        if (!listed.count(id) && !db.hasLinks(id, kKindKey))
            db.deleteRecord(id);
    }
}

// After the rows of a renaming: the new external ids the rows left take the old ones' place.
void takeNewExternalIds(TImportPassContext& context, TMiniDB& db)
{
    TItemList ids;
    db.listIdsOfClass(static_cast<std::uint8_t>(context.recordKind), ids);
    for (int i = 0; i < ids.count(); ++i) {
        const auto id = static_cast<std::int32_t>(ids.get(i));
        const std::string ext = db.getField(id, "newExtID");
        if (!ext.empty()) {
            db.setField(id, "extID", ext);
            db.deleteField(id, "newExtID");
        }
    }
}

// The rows the pass put off, once it holds nothing: each failure joins the pass's failures where its row stands, and
// the row's cells lose their processed mark. False when one failed.
bool carryOutPutOffRows(TImportPassContext& context)
{
    std::vector<std::string>& failures = context.model.passFailures;
    std::size_t inserted = 0;
    bool failed = false;
    int lastCounted = 0;
    for (TImportPassContext::TPutOffRow& putOff : context.putOffRows) {
        context.row = putOff.row;
        context.repeatStart = putOff.repeatStart;
        context.groupFirst = putOff.groupFirst;
        context.groupLast = putOff.groupLast;
        if (runningLoopStopped()) {
            // Stopped (at a question of these rows, or before them): the rows left are not booked.
            if (context.stoppedAtRow == 0)
                context.stoppedAtRow = putOff.row;
            context.stopLeftRowsBehind = true;
            failed = true;
            for (int col : context.columns())
                context.model.grid().setObject(col, context.row, 0);
            continue;
        }
        const std::size_t before = failures.size();
        const bool carriedOut = putOff.carryOut(context);
        const bool stoppedHere = runningLoopStopped() && context.stoppedAtRow == 0;
        if (stoppedHere) {
            context.stoppedAtRow = putOff.row;
            context.stopLeftRowsBehind = true;
        }
        if (carriedOut) {
            // A row's repeat groups may each be put off: the row counts once.
            if (putOff.row != lastCounted)
                ++context.rowsImported;
            lastCounted = putOff.row;
            context.importedRows.insert(putOff.row);
            continue;
        }
        failed = true;
        if (!stoppedHere)
            context.failedRows.insert(putOff.row);
        for (int col : context.columns())
            context.model.grid().setObject(col, context.row, 0);
        const auto at = static_cast<std::ptrdiff_t>(putOff.failuresBefore + inserted);
        std::rotate(failures.begin() + at, failures.begin() + static_cast<std::ptrdiff_t>(before), failures.end());
        inserted += failures.size() - before;
    }
    context.putOffRows.clear();
    return !failed;
}

// The rows and the after-passes under the write access, every record lock and one update bracket, so that the file
// is saved once; then the rows put off, with nothing held. False when another workstation holds the access or a lock;
// rowsFailed tells whether a row failed.
bool runLockedPass(TImportPassContext& context, TMiniDB& db, bool& rowsFailed)
{
    TImportModel& model = context.model;
    const bool checkOnly = context.checkOnly;
    TWriteAccess access(db);
    if (!access.held()) {
        if (context.quiet)
            ImportRowFailed(context, WriteAccessRefusedText());
        else
            ShowFileAccessBlockedMsg();
        return false;
    }
    context.ticket = access.ticket();
    TRecordLockSet locks(db);
    if (const std::string holder = locks.lockAll(); !holder.empty()) {
        access.end();
        if (context.quiet)
            ImportRowFailed(context, ExclusiveAccessRefusedText(holder));
        else
            ShowExclusiveAccessRefused(holder);
        return false;
    }
    (void)db.reloadDB();
    // The check pass writes nothing: it reads the file as it is now and asks its rows' questions with the access
    // and the locks given back, so that the other workstations go on meanwhile.
    if (checkOnly) {
        locks.unlock();
        access.end();
    }
    TPassRunning running(model.seams);
    // A refused save returns memory to the file as it is: the pass says that nothing of it was saved, and why.
    std::optional<TActionSaves> saves;
    if (!checkOnly)
        saves.emplace(db, TSaveAction::Import, true);
    {
        TUpdateBracket update(db);
        THistoryBracket history;
        running.start();
        if (model.seams.scrollToRow)
            model.seams.scrollToRow(model.firstDataRow());
        // Only this pass's rows count as listed, not marks an earlier pass left in the file.
        if (context.removeUnlistedPersons && !checkOnly)
            (void)takeListedMarks(db);
        rowsFailed = !importRows(context);
        // Stopped while rows wait for the clerk's answer: their questions cannot be asked any more, and saving the
        // rows booked after them would leave the table imported out of its order, the put-off rows missing. As a bulk
        // tool's stop does, the stop drops the whole pass.
        if (!checkOnly && context.stoppedAtRow > 0 && !context.putOffRows.empty()) {
            update.abandon();
            context.dropped = true;
        }
        if (context.kind == kKindPerson && context.removeUnlistedPersons && !checkOnly && !context.dropped)
            removeUnlistedPersons(context, db, rowsFailed);
        if (context.kind == kImportRenaming && !checkOnly && !context.dropped)
            takeNewExternalIds(context, db);
        if (!checkOnly && !context.dropped)
            db.rebuildListTexts();
    }
    if (context.dropped) {
        context.putOffRows.clear();
        context.handoverKeysPutOff.clear();
        context.rowsImported = 0;
        context.importedRows.clear();
        model.clearMarks();
    }
    const bool notSaved = saves && saves->outcome().refused();
    context.notSaved = notSaved;
    context.passEnded = !checkOnly;
    // The rows' error boxes wait until the access is given back; left unread, they stop nothing: the rows put off
    // are booked all the same, and the pass's last box says what it imported.
    locks.unlock();
    access.end();
    if (notSaved) {
        rowsFailed = true;
        const std::string text = saves->refusalText();
        ImportRowFailed(context, text);
        if (!context.quiet)
            tellOutcome(TMsgDlgType::Error, text, importOutcomeToKeep(context, saves->refusalTold()));
        // The rows put off wait for the pass's changes, which are not in the file.
        context.putOffRows.clear();
    }
    saves.reset();
    if (!checkOnly && !notSaved && !carryOutPutOffRows(context))
        rowsFailed = true;
    model.grid().setRow(model.firstDataRow());
    if (model.seams.scrollToRow)
        model.seams.scrollToRow(model.firstDataRow());
    if (!checkOnly) {
        model.recordKind = 0;
        if (model.seams.refreshViews)
            model.seams.refreshViews();
    }
    running.stop();
    return true;
}

// The account of a pass stopped at stoppedAtRow, said once, whichever way it was stopped: by the user, or by the
// system ending the program. Where a row before it failed, rows put off were left unbooked or the stop came at one,
// "the rows before are imported" would not hold: the counts say what was saved, and the rows not imported are named.
TToldText stoppedPassTold(const TImportPassContext& context)
{
    const bool rowsBeforeImported = !context.notSaved && !context.stopLeftRowsBehind &&
                                    context.rowsImported >= rowsShowingTextBefore(context, context.stoppedAtRow);
    const bool bySystem = ProgramEndedBySystem();
    const std::string row = std::to_string(context.stoppedAtRow);
    if (context.checkOnly)
        return TToldText::asItStands(CheckFailedAtRowText(context.stoppedAtRow));
    if (context.dropped)
        return importTold(bySystem ? 45 : 37);
    if (rowsBeforeImported)
        return importTold(bySystem ? 46 : 35, {row});
    TToldText told = importTold(bySystem ? 44 : 43, {row});
    told += importedRowsTold(context);
    return told;
}

// The account where the system ends the program after the rows' pass (at a failed row's box, or at the pass's own
// boxes): that it did, what was saved, and the rows that failed; a user's leaving of the boxes says only the counts.
TToldText endedAfterRowsTold(const TImportPassContext& context)
{
    if (!ProgramEndedBySystem() || context.checkOnly)
        return importedRowsTold(context);
    TToldText told = importTold(49);
    told += importedRowsTold(context);
    return told;
}

// The account where the program ends after the rows' pass with nothing of the pass running on (the display died at
// a row's box or question, and the toolkit ended the program): what a signal's end at that box tells, the first row
// put off and not booked being where it stopped. Nothing before the pass is over: its rows are not saved then.
TToldText cutOffPassTold(TImportPassContext& context)
{
    if (!context.passEnded)
        return {};
    if (context.stoppedAtRow == 0) {
        for (const TImportPassContext::TPutOffRow& putOff : context.putOffRows) {
            if (!context.importedRows.contains(putOff.row) && !context.failedRows.contains(putOff.row)) {
                context.stoppedAtRow = putOff.row;
                context.stopLeftRowsBehind = true;
                break;
            }
        }
    }
    return importOutcomeToKeep(context,
                               context.stoppedAtRow > 0 ? stoppedPassTold(context) : endedAfterRowsTold(context));
}

// The messages after the pass and the counts that fail it: rows without a date fail it unless the fictitious date
// stands in. True when the pass succeeded.
bool reportPassOutcome(TImportPassContext& context, TLoopRun& loop, bool failed)
{
    TImportModel& model = context.model;
    const bool quiet = context.quiet;
    if (context.kind == kKindPerson && context.removeUnlistedPersons && !context.checkOnly && failed && !quiet)
        showWarning(importText(33));
    if (context.rowsWithoutPerson > 0 && !quiet)
        showError(importText1(28, std::to_string(context.rowsWithoutPerson)));
    if (context.rowsWithoutDate > 0) {
        const std::string text = importText1(29, std::to_string(context.rowsWithoutDate));
        if (!quiet)
            showError(text);
        if (!context.fictitiousDate) {
            failed = true;
            model.passFailures.push_back(text);
        }
    }
    if (!context.globalMessage.empty() && !quiet)
        showError(context.globalMessage);
    // Rows the matching rules make one record are allowed, but the clerk learns of them before the import.
    if (!context.rowsMadeOne.empty() && !quiet) {
        constexpr std::size_t kShown = 10;
        std::string text;
        for (std::size_t i = 0; i < context.rowsMadeOne.size() && i < kShown; ++i)
            text += (i > 0 ? "\r" : "") + context.rowsMadeOne[i];
        if (context.rowsMadeOne.size() > kShown)
            text += "\r...";
        showWarning(text);
    }
    // The note that the rows' boxes were left, kept for this one box: with what the pass imported, once known.
    if (loop.noticesSkipped() > 0)
        tellBoxesLeft(loop.noticesShown(), loop.noticesShown() + loop.noticesSkipped());
    const std::string leftNote = loop.takeLeftNote();
    const auto withNote = [&leftNote](const std::string& text) {
        return leftNote.empty() ? text : leftNote + "\r" + text;
    };
    if (context.stoppedAtRow > 0) {
        const TToldText told = stoppedPassTold(context);
        const std::string text = told.shown();
        model.passFailures.push_back(text);
        if (!quiet)
            tellOutcome(TMsgDlgType::Error, withNote(text), importOutcomeToKeep(context, told));
        failed = true;
    } else if (context.passEnded && ProgramEndedBySystem() && !quiet) {
        const TToldText told = endedAfterRowsTold(context);
        tellOutcome(TMsgDlgType::Error, withNote(told.shown()), importOutcomeToKeep(context, told));
    } else if (!leftNote.empty() && !quiet) {
        const TToldText told = importedRowsTold(context);
        const std::string text = context.checkOnly ? leftNote : withNote(told.shown());
        tellOutcome(TMsgDlgType::Information, text, importOutcomeToKeep(context, told));
    }
    return !failed;
}

} // namespace

bool RunImportPass(TImportModel& model, bool checkOnly, bool quiet)
{
    TMiniDB* db = MainDB;
    if (!db || !db->isOpen()) {
        if (!quiet)
            ShowCannotCreateDatabaseMsg(db ? db->folder() : std::string());
        return false;
    }
    model.passFailures.clear();
    TImportPassContext context(model);
    context.checkOnly = checkOnly;
    context.quiet = quiet;
    model.clearMarks();
    context.kind = model.kind();
    context.recordKind = context.kind == kImportRenaming ? model.recordKind : 0;
    if (!passIsValid(context) || !passIsAllowed(context))
        return false;
    takePassOptions(context);
    const TDateFormatScope dateFormat(model.dateFormat);
    // The rows' questions, the wait panel's Cancel and the window's close button stop the pass at its row.
    TLoopRun loop;
    loop.keepLeftNote();
    bool rowsFailed = false;
    std::optional<TAccountIfCutOff> cutOff;
    if (!quiet)
        cutOff.emplace([&context] { return cutOffPassTold(context); });
    {
        // The rows booked after the stock question save on their own: a log that takes no line of the pass or of
        // those rows is told about once, for the whole pass.
        const TActionSaves toldOnce(*db, TSaveAction::Import, false);
        if (!runLockedPass(context, *db, rowsFailed))
            return false;
    }
    return reportPassOutcome(context, loop, rowsFailed);
}
