#pragma once
// The one protocol every maintenance tool runs its whole-database change under: write access, exclusivity against
// other workstations (no record locks held elsewhere, or the whole-database lock), reload, deferred saving with one
// save at the end, and a refresh of all views. Tools pass their work; the refusals show their messages here.
#include "foundation/WaitPanelUnit.h"
#include "store/SaveOutcome.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TItemList;
class TMiniDB;

enum class TBulkVariant {
    A, // record-lock check, update bracket (with history lines buffered)
    B, // record-lock check, immediate saving off, flush and save
    C, // whole-database lock, immediate saving off, flush and save
};

struct TBulkChange {
    TBulkVariant variant = TBulkVariant::B;
    bool historyBuffer = true;   // variant A: history lines are appended together at the end
    bool activeInputTest = true; // stop when a page still has an input in progress
    bool waitPanel = false;
    QWidget* waitOwner = nullptr; // owner of the write access's wait panel
    bool refreshViews = true;
    bool deferSaving = true;     // variant B: false leaves immediate saving on (records may be saved one by one)
    bool quietChangeLog = false; // no change-log lines for the run, its final save included
    TSaveAction action = TSaveAction::Change; // what the messages of its saves name
    // The box told when the user stops the run (nothing of it is saved), for a tool whose earlier runs saved: empty
    // says that nothing was saved. The second is told instead where the system ends the program meanwhile.
    TToldText toldWhenCancelled;
    TToldText toldWhenEndedBySystem;
};

// The wait panel over the window a tool is started from: while one is set, the protocol shows that panel rather
// than the program's own over whichever window happens to be active. Scoped; the previous one comes back when it
// ends.
using TToolWaitPanel = std::function<std::unique_ptr<IWaitPanel>()>;
class TBulkWaitWindow
{
public:
    explicit TBulkWaitWindow(TToolWaitPanel open);
    ~TBulkWaitWindow();
    TBulkWaitWindow(const TBulkWaitWindow&) = delete;
    TBulkWaitWindow& operator=(const TBulkWaitWindow&) = delete;

private:
    TToolWaitPanel m_previous;
};

// The database the tools work on: the open client's (MainDB); null when none is open.
TMiniDB* BulkDatabase();

// Runs work under the protocol. False when nothing ran: an active input, no open database, write access refused
// (ShowFileAccessBlockedMsg), another workstation holding record locks or the whole-database lock
// (ShowExclusiveAccessRefused naming it), a data file found damaged (its load error shown); also false when the work
// ran but its save was refused (told once, with the reason; memory holds the file as it is), and when the user
// stopped a run saved once (the wait panel's Cancel, a window closed: nothing of it is saved, which is told). work
// receives the wait panel when one was asked for, else null; a loop in it ends early once runningLoopStopped().
bool RunBulkChange(const TBulkChange& how, const std::function<void(TMiniDB& db, IWaitPanel* panel)>& work);
// The same, telling how the run ended: saved, stopped by the user, or not run (or its save refused).
enum class TBulkEnd { Saved, Cancelled, NotSaved };
TBulkEnd RunBulkChangeEnd(const TBulkChange& how, const std::function<void(TMiniDB& db, IWaitPanel* panel)>& work);

// ---- helpers the tools share ----
// A run's progress over its candidates: the bar's maximum is their number minus 1; every every-th index moves it
// there and lets messages run, so the panel paints and its Cancel is seen (the loop then ends once
// runningLoopStopped()).
void BulkProgressMax(IWaitPanel* panel, std::size_t candidates);
void BulkProgressAt(IWaitPanel* panel, std::size_t index, std::size_t every);

// The bar of a run over records whose work differs widely: the returns of a key held by everyone take seconds, those
// of its neighbours nothing. Each record takes the share of the bar its weight gives it (a key: one, and one for
// each of its holdings), so that the bar moves on through the one large record as through the others. Null panel:
// nothing is shown.
class TWeightedBar
{
public:
    TWeightedBar(IWaitPanel* panel, const std::vector<std::int64_t>& weights);
    // The bar at the record at index with done of total of its work done.
    void at(std::size_t index, std::int64_t done = 0, std::int64_t total = 1);

private:
    IWaitPanel* m_panel;
    std::vector<std::int64_t> m_starts; // one more than the records: the last is the sum of all weights
    int m_shown = -1;
};
// The weight of a key in the runs that return its holdings: one, and one for each holding.
std::int64_t HoldingsWeight(TMiniDB& db, std::int32_t key);
std::vector<std::int32_t> idsOf(const TItemList& list);
// Active records of a kind in id order; with keySystem above 0 only those with that locking-system number
// (0: every active record of the kind).
std::vector<std::int32_t> activeIdsOf(TMiniDB& db, std::uint8_t kind);
std::vector<std::int32_t> activeIdsInKeySystem(TMiniDB& db, std::uint8_t kind, std::int32_t keySystem);
// Every record of a kind, deleted ones included, in id order.
std::vector<std::int32_t> allIdsOf(TMiniDB& db, std::uint8_t kind);
std::vector<std::int32_t> linksOf(TMiniDB& db, std::int32_t id, std::uint8_t kind);
// A decimal integer (surrounding blanks allowed); fallback when the text is no number.
std::int64_t numberOr(const std::string& text, std::int64_t fallback);
std::string trimmed(const std::string& text);
