#pragma once
// The detailed change log of one month: the month's snapshot opened as a second database that is never saved, the
// month's change log replayed onto it, and each reported change laid out as grid rows (date and time, user, kind,
// record, then a label and a value per changed field). Widget-free: the change-log window shows the cells.
#include "foundation/DateClock.h"
#include "foundation/StringList.h"
#include "foundation/WaitPanelUnit.h"
#include "tables/GridCells.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TKindWords;
class TTable;

namespace changelog
{

constexpr int kTextType = 1;
constexpr int kTextNoResults = 3;
constexpr int kTextDateTime = 6;
constexpr int kTextName = 7;
constexpr int kTextFieldOrAction = 8;
constexpr int kTextContent = 14;
constexpr int kTextMonth = 15;
constexpr int kTextDeleted = 16;
constexpr int kTextHandover = 17;
constexpr int kTextLink = 18;
constexpr int kTextEmpty = 19;
constexpr int kTextBefore = 20;
// Ours: the message for a month whose files cannot be read.
constexpr int kTextDamaged = 21;
// The creation stamp every new record gets: "cd" (UTC time) and "cu" (the creating user's record id).
constexpr int kTextCreatedOn = 22;
constexpr int kTextCreatedBy = 23;
constexpr int kTextRemoved = 24;
// Labels of the fields a locking plan's import keeps under the plan's field numbers.
constexpr int kTextPlanSystemName = 25;
constexpr int kTextPlanCylinderName1 = 26;
constexpr int kTextPlanCylinderName2 = 27;
constexpr int kTextPlanPosition = 28;
constexpr int kTextPlanCylinderCode = 29;
constexpr int kTextPlanKeyNumber = 30;
constexpr int kTextPlanKeyName = 31;
constexpr int kTextPlanKeyCode = 32;
constexpr int kTextPlanGroupCode = 33;
constexpr int kTextPlanGroupName = 34;
// Words for the kinds and fields the program writes on records of its own making (marked key copies, double locks,
// print templates, linked files, floor plans), which neither the kind words nor the field catalogue name.
constexpr int kTextKindHandover = 35;
constexpr int kTextKindCategory = 36;
constexpr int kTextKindFloor = 37;
constexpr int kTextKindLinkedFile = 38;
constexpr int kTextKindKeyPiece = 39;
constexpr int kTextKindDoubleLock = 40;
constexpr int kTextKindPrintTemplate = 41;
constexpr int kTextMarkings = 42;
constexpr int kTextMarking = 43;
constexpr int kTextPieceKeyKind = 44;
constexpr int kTextHook = 46;
constexpr int kTextRights = 47;
constexpr int kTextMinimumStock = 48;
constexpr int kTextClientName = 49;
constexpr int kTextClientBranch = 50;
constexpr int kTextImportedCount = 51;
constexpr int kTextFromImport = 52;
constexpr int kTextNoLinksWith = 53;
constexpr int kTextDocumentKind = 54;
constexpr int kTextTransferKind = 55;
constexpr int kTextHtmlTemplate = 56;
constexpr int kTextUseWord = 57;
constexpr int kTextWordFile = 58;
constexpr int kTextMarginLeft = 59;
constexpr int kTextMarginRight = 60;
constexpr int kTextMarginTop = 61;
constexpr int kTextMarginBottom = 62;
constexpr int kTextLinkDate = 63;
constexpr int kTextFolder = 64;
constexpr int kTextFileName = 65;
constexpr int kTextFileDate = 66;
constexpr int kTextFileSize = 67;
constexpr int kTextOriginalPath = 68;
constexpr int kTextFloor = 69;
constexpr int kTextPictureFile = 70;
constexpr int kTextZoom = 71;
constexpr int kTextGray = 72;
constexpr int kTextSymbolColour = 73;
constexpr int kTextChosenSymbolColour = 74;
constexpr int kTextSymbolKind = 75;
constexpr int kTextSymbolPlace = 76;
constexpr int kTextSymbolSize = 77;
constexpr int kTextSymbolTurn = 78;
// The door symbols of the floor plans, their hint, and the counts and hook a key's link to a cabinet carries.
constexpr int kTextKindDoorSymbol = 79;
constexpr int kTextSymbolHint = 80;
constexpr int kTextCabinetCount = 81;
constexpr int kTextCabinetTotal = 82;
constexpr int kTextDoor = 83;
std::string ChangeLogText(int n);

// The last moment (23:59:59.999) of the month.
TDateTime LastMomentOfMonth(int year, int month);
// One month forward (delta 1) or back (-1) from the month of the moment; the new month's last moment.
TDateTime MonthStep(TDateTime moment, int delta);
// "Monat 3/2024".
std::string MonthLabel(TDateTime moment);
// Year and month of a moment.
void YearAndMonth(TDateTime moment, int& year, int& month);

struct TFieldLabel {
    std::string label;
    bool hidden = false;
    bool showValue = true;
};
// The label of a field code of a record of that kind: the deletion and handover actions, hidden password and
// settings fields, the catalogue's caption, a link list's kind, else the code itself.
TFieldLabel FieldLabel(std::uint8_t kind, const std::string& code);
// The same with the client's kind words read already (a fill names many rows).
TFieldLabel FieldLabel(std::uint8_t kind, const std::string& code, TKindWords& kindWords);
// The word the change log shows for an item kind: the client's or the program's, and for the kinds of records the
// program makes for itself (a marked key copy, a double lock ...) its own word rather than "Class66".
std::string ChangeLogKindWord(TKindWords& kindWords, int kind);
// The remark's non-empty lines joined by blanks, no key type ("kt" 0) as none, a key's markings ("embs") as a list;
// "(leer)" for an empty result.
std::string ValueText(const std::string& code, const std::string& value);
// The same with the remark's lines one per line, as a print shows them.
std::string PrintValueText(const std::string& code, const std::string& value);

// The grid as the print shows it: date and time, user, kind, record, then one row per field of a change, its label
// and value, the change's rows together and its date, user, kind and record on the first (in two-line mode each
// previous value in the row below its field); a column empty in every row is left out. The pairs side by side in
// as many columns as the longest change has fields would each get a sliver of the page.
void PrintTableOfGrid(const TGridCells& cells, TTable& table);

enum class TLoadResult { Loaded, NoSnapshot, Damaged };

// Row colours as the grid stores them (BGR).
constexpr std::uint32_t kRowColour = 0xE0FFE0;

class TChangeLogModel
{
public:
    TChangeLogModel();
    ~TChangeLogModel();
    TChangeLogModel(const TChangeLogModel&) = delete;
    TChangeLogModel& operator=(const TChangeLogModel&) = delete;

    // The changes of the month loaded last, in the order of the log; each line's object a TChangeEntry.
    TStringList entries;
    TDateTime monthDate = 0;
    std::int32_t userFilter = 0;
    std::int32_t recordFilter = 0;
    // The second of the day the main database was reloaded last; the clock is replaceable for tests.
    std::function<int()> secondsOfDay;
    int lastReload = -1000;
    // Counts the reloads of the main database (for the view's "at most once in 10 seconds").
    int reloads = 0;
    // A month whose log holds at least this many bytes loads under the wait panel, with its progress.
    std::int64_t waitPanelBytes = 1'000'000;
    // A month of at least this many changes takes seconds to lay out: its window shows a wait panel with progress.
    int waitPanelEntries = 20'000;

    // Loads the month of monthDate from the client's time-travel folder (with trailing "/"). A long month shows the
    // wait panel with the part of the log read; messages run meanwhile except the user's input.
    TLoadResult loadMonth(const std::string& timeTravelFolder);
    void clearEntries();
    // Lays the entries that pass the filters out into the cells (heading row, 6 columns at least); answers the
    // number of rows used. The data rows are made from the entries when the grid reads them: a grid that shows them
    // is filled again or emptied when the entries are cleared. Reloads the main database when the last reload lies
    // more than 10 seconds back. progress hears of each entry looked at.
    int fillGrid(TGridCells& cells, bool twoLines, std::int32_t keepRecord, const TWorkProgress& progress = {});
    // The print of the rows the last fill shows, as PrintTableOfGrid lays out the cells but with the remark's
    // lines one per line; the cells' own rows when the fill's entries are let go.
    void printTable(const TGridCells& cells, TTable& table) const;
    // The first row of the last fill showing the record; -1 when none does.
    int rowOfRecord(std::int32_t record) const;

private:
    struct TShownMonth;
    // The grid's rows go empty once the entries they show are let go.
    void letGoOfShownMonth();
    std::shared_ptr<TShownMonth> m_shown;
};

} // namespace changelog
