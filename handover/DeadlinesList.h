#pragma once
// The deadlines page's content without its widgets: which holdings are due by the chosen day (optionally for one
// department), the six column texts of each, the message when nothing is due, and the jumps a row allows.
#include "foundation/DateUnit.h"
#include "store/HolderLists.h"

#include <memory>
#include <string>
#include <vector>

// Entries of the day choice.
enum TDeadlineDays : int {
    kDeadlinesToday = 0,
    kDeadlinesSevenDays = 1,
    kDeadlinesThirtyDays = 2,
    kDeadlinesTypedDate = 3, // "Datum eingeben ..."
};

// What the page's top bar shows when "Suchen" is pressed.
struct TDeadlineChoice {
    int DaysIndex = kDeadlinesToday; // the chosen entry; -1 when a date was typed over the entries
    std::string DaysText;            // the combo's text
    std::string Department;          // empty: all departments
};

struct TDeadlineRow {
    std::string Key; // display name, with " (" + marking + ")" when the holding has one
    std::string Quantity;
    std::string Holder;
    std::string Issued;   // in the user's date order
    std::string Deadline; // in the user's date order
    std::string Remark;
};

struct TDeadlinesResult {
    // Owns the holdings; row i shows holding i.
    std::unique_ptr<TOwnersInfoList> Holdings;
    std::vector<TDeadlineRow> Rows;
    // The chosen entry after the fill (a bad typed date falls back to "bis heute"), and the typed date written back
    // in the user's date format (empty when none).
    int DaysIndex = kDeadlinesToday;
    std::string TypedDateText;
    // Over the empty grid; empty for a typed date.
    std::string NoResultText;
};

// Lists the due holdings sorted by deadline; an empty result without an open database.
TDeadlinesResult ListDeadlines(const TDeadlineChoice& choice);
// The line shown when nothing is due in the chosen span (empty for a typed date), in the language shown.
std::string DeadlinesNoResultText(int daysIndex);
// Holdings due today over all departments, whatever the page shows.
int CountDueHoldings();
// The text "Datum eingeben ..." puts into the day choice: today in the user's date format.
std::string TodayDeadlineText();
// The unit's texts: 1..5 as the page shows them, 6 "Datum eingeben ...".
std::string DeadlinesText(int n);
std::string DeadlinesText1(int n, std::string_view s);

// The row's jumps: to the key when the holding belongs to one; to the holder when it is a person (also lost by a
// person) with an id.
bool CanGoToKeyOf(const TOwnerInfo* holding);
bool CanGoToHolderOf(const TOwnerInfo* holding);
