#pragma once
// What a save came to, and what the user is told of it, in one place: a refused save (nothing of the change is in
// the data file) and the lines of a saved change that their logs did not take (kept beside the data file). Each is
// told once, naming what the user did: the change, the handover, the import or the deletion.
#include "foundation/ToldText.h"

#include <cstddef>
#include <string>
#include <vector>

class TMiniDB;

// What the user did that saves.
enum class TSaveAction {
    Change,   // a record or a tool's change (also the default of a save that names nothing else)
    Handover, // a handover (its history line was written)
    Import,
    Deletion,
};

// The outcome of a change's save, handed back by the end of its update bracket (TUpdateBracket::end) or by the
// scope of a user action that saves more than once (TActionSaves::outcome).
class TSaveOutcome
{
public:
    TSaveOutcome() = default;
    // A refused save: journal when the journal beside the data file could not be written (detail: its path), else
    // detail says why (the data file and the reason).
    static TSaveOutcome refusedSave(bool journal, std::string detail, bool handover);

    bool saved() const { return !m_refused; }
    bool refused() const { return m_refused; }
    // The message: the action not saved and why, in one sentence. Change names a handover when the save carried
    // one.
    std::string text(TSaveAction action = TSaveAction::Change) const;
    // The same in its parts (see TToldText).
    TToldText told(TSaveAction action = TSaveAction::Change) const;
    bool journalRefused() const { return m_journal; }
    const std::string& detail() const { return m_detail; }

private:
    bool m_refused = false;
    bool m_journal = false;
    bool m_handover = false;
    std::string m_detail;
};

// One user action whose saves tell what they came to once, naming the action (an import's check pass and import
// pass, a bulk tool's saves, rows booked after a question). While the outermost lives, lines its saves' logs did not
// take are told once, when it ends, with the lines of all its saves. With callerTellsRefusal a refused save shows no
// box of its own while the scope lives: the caller reads outcome() and tells (or records) outcome().text(action).
class TActionSaves
{
public:
    TActionSaves(TMiniDB& db, TSaveAction action, bool callerTellsRefusal);
    ~TActionSaves();
    TActionSaves(const TActionSaves&) = delete;
    TActionSaves& operator=(const TActionSaves&) = delete;

    // Refused when a save since the scope began was refused: memory holds the file as it is.
    TSaveOutcome outcome() const;
    // The text of a refused outcome, naming this scope's action.
    std::string refusalText() const { return outcome().text(m_action); }
    TToldText refusalTold() const { return outcome().told(m_action); }

private:
    TMiniDB& m_db;
    TSaveAction m_action;
    bool m_callerTells;
    int m_failedBefore = 0;
};

// ---- for the data store's saves ----
// A save of db was refused: shown now (once the locks are free) unless a caller tells it.
void tellRefusedSave(const TSaveOutcome& outcome);

// A log file that took none of a save's lines; the lines wait in the journal beside the data file.
struct TKeptLines {
    std::string file;
    bool changeLog = false;
    std::size_t linesOfThisChange = 0; // the lines of the change just saved among them
    bool handover = false;             // the change just saved is a handover
};
// Tells the user of kept lines (ofThisChange: the change just saved owns some; else an earlier change's only): now,
// or once with the rest of the user action under way.
void tellKeptLines(const TKeptLines& kept, bool ofThisChange);

// Tells the user of lines of no change (a login's) that their logs (files) did not take: now, or at the end of the user
// action under way, where the box of that action's own kept lines of the same logs says it already.
void tellLinesOfNoChange(const std::string& text, const std::vector<std::string>& files);

// The journal groups (by token) this run told the user of: finding them again tells nothing new.
void noteToldGroup(const std::string& token);
bool toldGroup(const std::string& token);
// Forgets them, as a new run of the program starts knowing none (tests).
void forgetToldHistoryGroupsForTesting();
