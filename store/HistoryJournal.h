#pragma once
// The history lines and change-log lines of a change being saved wait in a journal beside the data file (its name
// + ".wph") until they are in their logs: the journal is written whole (beside, then renamed) before the data file,
// and removed once every line is appended. The lines are written from the journal only, never also from a log's
// buffer, so that each reaches its log once, by whichever workstation settles the journal first.
//
// The save carries its group's token in the data file's header "HistoryJournal", so that whoever finds a journal
// left behind (a crash, a failed append) tells a change that reached the file (its lines still missing are
// appended, each once) from one whose save never happened (dropped). Lines of an earlier saved change that could
// not be appended are carried into the next journal as a group of their own, marked as saved, and so are change-log
// lines an earlier save could not write. Every step runs under the write access; a journal left behind is settled
// before a new one is written, so the token in the file is always that of the latest group. Every save of the
// client's data file goes through it: the record's change-log lines of any save, and every history line written
// inside an update bracket (a record page's, a handover's, a tool's or an import's), which stays open until the
// outermost bracket saves the file; a save that carries no line writes no journal.
#include "foundation/LogLineCodec.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class TMiniDB;

// The data file's header that carries the token of the journal group its latest save wrote.
inline constexpr std::string_view kHistoryJournalHeader = "HistoryJournal";

struct THistoryJournalLine {
    std::string year; // the key of the line's log file: a year log's year, a change log's month
    std::string line;
};

// Settles a journal left beside db's data file: the lines of a saved change that the logs lack are appended and the
// journal goes; an unsaved change's journal goes as it is. False when a line could not be appended (the journal
// stays, the user is told). The client's opening runs it under the write access.
bool completeHistoryJournal(TMiniDB& db);

// Starts the journal of db's next save (one started already goes on); a journal left behind is settled now when the
// write access is held, else by the save. False when db keeps no journal (a state that never saves, no history log)
// or another client's save holds it.
bool beginHistoryJournal(TMiniDB& db);
// A history line written while db's update bracket is open belongs to the change being made: it joins the save's
// journal (started when needed) and reaches its log after the data file. False when db keeps no journal.
bool joinHistoryJournal(TMiniDB& db, std::string_view year, std::string_view line);
// The save of db, under the write access, right before the data file is replaced: writes the started journal with
// its history lines and the change-log lines not yet written (the journal takes them over); token receives the
// journal's token, which the data file must carry (empty when the save carries no line and needs no journal). False
// when the journal cannot be written; refusal then receives its path, and the data file must stay as it is.
bool writeJournalBeforeSave(TMiniDB& db, std::string& refusal, std::string& token);
// The started journal of db holds a handover's lines: a refused save names the handover.
void noteHandoverInJournal(const TMiniDB& db);
bool journalHoldsHandover(const TMiniDB& db);
// The outermost update bracket of db ends without a change to save: the journal's lines (of no change, as a login's)
// are appended now under the write access, or kept in the journal on disk for the next opening or save, the user
// told. False when a line is not in its log yet.
bool appendJournalWithoutSave(TMiniDB& db);
// True while the started journal of db waits for its save (and writes the change-log lines of that save).
bool journalWritesChangeLog(const TMiniDB& db);
// The save happened (db's save calls it under the write access): appends the lines (change log first, then history;
// the change log never waits for the history) and removes the journal. False when a line could not be appended: the
// journal stays for the next opening or save and the user is told.
bool appendJournalLines();
// The save failed or never came: the journal goes with its lines; the groups carried into it stay due.
void dropHistoryJournal();

// History lines of a change already saved (or of none, as a login's) that their log did not take: kept in db's
// journal as a group of their own, known to be saved, for the next opening or save of any workstation. False
// when db keeps no journal or it cannot be written; the lines are then still the caller's. The caller tells the user
// of kept lines: an opening of this run that finds them still failing tells no more (as for every group this run
// told of already). leftIn names, by year, where a log may hold some of the lines already (a failed append that
// could not be cut back, TLogFile::leftInFile): the settle looks for them there. The lines of every other year are in
// no log yet (their appends wrote nothing: the log's lock not had, an append cut back): the settle writes them whole.
bool keepSavedHistoryLines(TMiniDB& db, std::vector<THistoryJournalLine> lines,
                           const std::map<std::string, TLogAppendLeft>& leftIn = {});
