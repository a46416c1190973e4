#pragma once
// The history page without widgets: which history lines of a record it lists and how each becomes a grid row
// (action names, filters, quantity suffix, the matching issue or return), the name search, and the actions on a
// selected line (jumps, take-back, receipt, details, deleting lines). The page widget (handover/ui/FrameHistoryView)
// only shows what these routines decide.
#include "foundation/DateClock.h"
#include "foundation/WaitPanelUnit.h"
#include "tables/GridCells.h"
#include "store/HistoryUnit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

namespace history
{

// The unit's text table (section "FrameHistory"), translated, "#13#" turned into CR.
std::string HistoryText(int n);

enum THistoryTextNo : int {
    kTextAction = 1,
    kTextNew = 2,
    kTextRenamed = 3,
    kTextDeleted = 4,
    kTextReallyDelete = 5,
    kTextOldName = 6,
    kTextNoEntries = 7,
    kTextChooseType = 11,
    kTextNameNotFound = 12,
    kTextDeleteEntry = 16,
    kTextNewStock = 18,
    kTextIssueReturn = 19,
    kTextNoRowsMarked = 20,
    kTextInventory = 22,
    kTextIssuePrefix = 23,
    kTextReturnPrefix = 24,
    kTextKeyNotShown = 25,
    kTextChooseHolderRow = 26,
    kTextTip = 27,
    kTextTimeTravelNotStarted = 28,
};

// Numbered language texts of the page.
inline constexpr int kLngReceiptNotFound = 97;
inline constexpr int kLngAnonymisedPerson = 167;
inline constexpr int kLngRecordHeading = 198;

inline constexpr int kHistoryColumnCount = 9;

// The five filter boxes and the marking filter (upper case, trimmed) of the page.
struct THistoryFilter {
    bool handovers = true;  // "Ausgabe/Rücknahme": issues, returns, losses, finds
    bool created = true;    // "Neu"
    bool renamed = true;    // "Umbenannt"
    bool deleted = true;    // "Löschung"
    bool quantities = true; // "Anzahl": orders, defects, revoked defects, inventory, totals
    std::string marking;
};

struct THistoryRow {
    std::int32_t reference = 0;
    std::array<std::string, kHistoryColumnCount> cells;
};

// The nine column headings in the language in use.
std::array<std::string, kHistoryColumnCount> HistoryHeadings();
// The shown name of an action ("New" -> "Neu", "Trans2" -> "Ausgabe"; unknown actions as they stand).
std::string HistoryActionName(std::string_view action);
// False when the filter hides lines of that action.
bool HistoryActionShown(std::string_view action, const THistoryFilter& filter);
// The date column: the date in the user's order, a blank and the time "hh:nn" when the text has one.
std::string HistoryDateText(std::string_view stored);
// The name shown for a head: the record's current name, else the stored one ("-" for none; the anonymised name
// becomes numbered text 167).
std::string HistoryTermName(const THistoryDataTermRec& term);
// The line's items by key (the first of each).
std::map<std::string, std::string> HistoryItems(std::string_view line);

// The rows of the listed lines (each with its reference as object) that pass the filter; cls is the class whose
// history is shown (the marking filter holds only for keys). The issue/return column looks at every listed line, in
// the order the lines were written, across the yearly logs.
std::vector<THistoryRow> BuildHistoryRows(std::int64_t cls, const TStringList& lines, const THistoryFilter& filter);

// A long fill reports how far it got (lines done of all) every kHistoryStepLines lines and stops, answering
// nothing, once stop answers true.
inline constexpr int kHistoryStepLines = 500;
struct THistorySteps {
    TWorkProgress progress;
    std::function<bool()> stop;
};
std::optional<std::vector<THistoryRow>> BuildHistoryRows(std::int64_t cls, const TStringList& lines,
                                                         const THistoryFilter& filter, const THistorySteps& steps);
// Where the rows go as they are made: each appended in the lines' order, the issue/return column of a row (counted
// from 0) set afterwards. A page fills its grid from it, holding no list of the rows beside.
class IHistoryRows
{
public:
    virtual ~IHistoryRows() = default;
    virtual void add(THistoryRow&& row) = 0;
    virtual void setPartner(int row, std::string text) = 0;
};
// The same rows into the sink; false when stop answered true.
bool BuildHistoryRows(std::int64_t cls, const TStringList& lines, const THistoryFilter& filter,
                      const THistorySteps& steps, IHistoryRows& rows);

// ---- the search ----

// One record found by name in the logs.
struct THistoryName {
    std::string name;
    std::int32_t id = 0;
};
// The selection window: lets the user pick one of the names; answers the chosen id, -1 for all of them, 0 when
// nothing was chosen.
using THistoryChooser = std::function<std::int32_t(const std::vector<THistoryName>& names)>;
void setHistoryChooser(THistoryChooser chooser);

struct THistoryTarget {
    std::int64_t cls = 0;
    std::int32_t id = 0;
    std::string name;
    // "Alle auswählen" in the selection window: every record found (id is 0 then, name the typed text).
    std::vector<std::int32_t> all;
};
// True when the typed name means the whole client ("*alles", "*everything").
bool IsWholeClientName(std::string_view typed);
// The record of that class whose name holds the typed text in any log: one found is taken, several go to the
// chooser (which may take all of them), none shows text 12. Empty result when nothing is to be shown.
std::optional<THistoryTarget> FindHistoryTarget(std::int64_t cls, std::string_view typed);
// The shown name of a record now: the display name of a key, the name of others; "" when unknown.
std::string CurrentRecordName(std::int64_t cls, std::int32_t id);
// The items of the name box: the sorted display names of every record of that class, deleted ones included.
std::vector<std::string> NamesOfClass(std::int64_t cls);
// The items of the marking box: for exactly one key of that name in the logs, its stamp numbers and then the
// markings of its current holdings not yet listed; else none.
std::vector<std::string> MarkingsOfKeyNamed(std::string_view typed);

// ---- the page seen from other views ----

// After a handover: empties the history page's grid when it shows either record. The page installs the routine
// when it is made; before that nothing is shown that could be outdated.
using THistoryClearHook = std::function<void(std::int32_t a, std::int32_t b)>;
void setHistoryClearHook(THistoryClearHook hook);
void ClearHistoryIfShowing(std::int32_t a, std::int32_t b);

// ---- the selected line ----

struct THistoryLine {
    std::int32_t reference = 0;
    std::string text;
    std::map<std::string, std::string> items;
    THistoryLineInfoRec info;
    // The holding's GUID: "lig", else "prelig".
    std::string holdingGuid() const;
    std::string item(const std::string& key) const;
};
// The line of a row's reference; false for a reference without a readable line or a line without "d".
bool ReadHistoryLine(std::int32_t reference, THistoryLine& line);

struct THistoryButtons {
    bool gotoKey = false;
    bool returnKey = false;
    bool gotoPerson = false;
};
// "Rückgabe" only for an issue whose holding still stands.
THistoryButtons HistoryButtonsFor(const THistoryLine* line);

// Shows the line's key on the keys page with the partner's holding (mode 0), or takes that holding back (mode 3);
// tells the user when the keys page could not do it. Nothing for a line of no key.
void HistoryJumpToKey(const THistoryLine& line, int mode);
// The person of the line (the record when it is one, else the partner) in its page.
void HistoryJumpToPerson(const THistoryLine& line);
// Opens the receipt of the line's holding; numbered text 97 when none is found. True when a file was opened.
bool OpenHistoryReceipt(const THistoryLine& line);
// "Beleg: " and the receipt number, when the line has one.
void ShowHistoryDetails(const THistoryLine& line);

// The UTC moment a time travel from the line goes to: the line's "utc" (else its local "d") and a few seconds more,
// since the records of the change it tells of are saved and logged just after the line is made. 0 when the line
// has no readable time.
TDateTime HistoryLineMoment(const THistoryLine& line);
// The records the time-travel instance shows as current: the line's partner and then its record (the record's
// page comes to the front), ids joined by ";".
std::string HistoryLineItems(const THistoryLine& line);
// Starts the read-only instance on the state at the line's moment; core text 106 when no snapshot holds it. True
// when the instance was started.
bool HistoryTimeTravel(const THistoryLine& line);

// Where a receipt lies: its file-name stem and the dates whose years name the document folders to look in.
struct TReceiptPlace {
    std::string stem;
    std::string date1;
    std::string date2;
};
// From the holding when it still exists and has a receipt, else from the receipt index (the line's handover kind
// preferred); empty when neither knows one.
std::optional<TReceiptPlace> FindHistoryReceipt(const THistoryLine& line);
// A stem that names one file in a folder: not empty, no path separator, no "..".
bool IsBareFileStem(std::string_view stem);
// A found document that may go to the desktop's default handler: an existing regular file, not executable, no
// launcher (.desktop).
bool IsOpenableDocument(const std::string& path);

// Deletes the selected rows' lines of one year after the rights test and the confirmation. Rows are emptied only
// for lines the log reports emptied; a refused write access shows the blocked-access message and leaves the rows.
// Answers the number of lines emptied.
int DeleteSelectedHistoryRows(TGridCells& grid);

} // namespace history
