#pragma once
// The steps of a save that a crash may fall between: the data file, the change log, the history lines and the
// journal that keeps those lines until they are written. A test stops a child process at one of them, as a kill
// would; the program leaves the hook empty.
#include "foundation/WaitPanelUnit.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TUpdateBracket;

enum class TSaveStep : int {
    DataFileBefore = 1,  // the journal is written, the data file not yet replaced
    DataFileWritten = 2, // the data file holds the change
    ChangeLogWritten = 3,
    HistoryLineWritten = 4, // after the lines of a group are appended to one year log
    JournalRemoved = 5,
};

void setSaveStepHook(std::function<void(TSaveStep)> hook);
void reachSaveStep(TSaveStep step);

// Tests hear each history line a change asks to write, as its writer hands it over (AddHistoryLine), and when a change
// goes unsaved with the lines asked since the last save: what each finished save asked to write, known apart from the
// journal that carries the lines. The program sets none.
struct TAskedLinesHook {
    std::function<void(std::string_view yearKey, std::string_view line)> asked;
    std::function<void()> dropped;
};
void setAskedLinesHook(TAskedLinesHook hook);
void reachHistoryLineAsked(std::string_view yearKey, std::string_view line);
void reachAskedLinesDropped();

// While one lives, every save reports how far it got to its progress: the change lines laid out for the journal,
// then each step above. A wait panel's bar follows a long save with it. The previous one is back when it ends.
class TSaveProgress
{
public:
    explicit TSaveProgress(TWorkProgress progress);
    ~TSaveProgress();
    TSaveProgress(const TSaveProgress&) = delete;
    TSaveProgress& operator=(const TSaveProgress&) = delete;

private:
    TWorkProgress m_previous;
};
// A save of the data file begins (reported as nothing done yet).
void reachSaveBegin();
// done of total records changed in place logged for the change log, before the save begins.
void reachLoggedRecord(std::size_t done, std::size_t total);
// done of total of the change lines buffered taken over for the journal (bytes).
void reachChangeLineTaken(std::int64_t done, std::int64_t total);
// done of total change lines laid out for the journal.
void reachJournalLine(std::size_t done, std::size_t total);
// done of total change lines appended to the change log once the data file is written.
void reachChangeLogLine(std::int64_t done, std::int64_t total);
// done of total history lines appended to the year's history log once the change log is written.
void reachHistoryLine(std::int64_t done, std::int64_t total);

// "Wird gespeichert ...", translated.
std::string SavingText();

// A wait panel over work that ends with its save. Nothing leaves a save half-way, so from the save's beginning the
// panel offers no Cancel (none is shown that nothing reads), says "Wird gespeichert ..." and its bar starts again and
// follows the save to its end. The panel turns when the object is made, or, made with AtSaveBegin before work that
// saves deep inside, when the next save begins; it stays turned. Nothing happens for a null panel. A bar that already
// followed the work before the save goes on from the share from (hundredths) instead of starting again.
class TPanelFollowsSave
{
public:
    enum TTurn { Now, AtSaveBegin };
    explicit TPanelFollowsSave(IWaitPanel* panel, TTurn turn = Now, int from = 0);
    ~TPanelFollowsSave();
    TPanelFollowsSave(const TPanelFollowsSave&) = delete;
    TPanelFollowsSave& operator=(const TPanelFollowsSave&) = delete;

private:
    void turn();
    IWaitPanel* m_panel;
    int m_from;
    TWorkProgress m_bar;
    std::unique_ptr<TSaveProgress> m_saving;
    bool m_watching = false; // AtSaveBegin: waits for the next save's beginning
    std::function<void()> m_previousBegin;
};

// Ends the bracket; the panel turns as above and follows the save it makes, up to its end.
void endUpdateFollowedOnBar(TUpdateBracket& update, IWaitPanel& panel);
