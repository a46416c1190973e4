#pragma once
// The history lines of a change being saved wait in a journal beside the data file (its name + ".wph") until they
// are in the year logs: the journal is written and synced before the data file, and removed once every line is
// appended. The save carries the journal's token in the data file's header "HistoryJournal", so that whoever finds
// a journal left behind (a crash, a failed append) tells one whose change reached the file (its lines still missing
// are appended, each once) from one whose save never happened (dropped). Every step runs under the write access;
// a journal left behind is settled before a new one starts, so the token in the file is always the latest.
#include <string>
#include <vector>

class TMiniDB;

struct THistoryJournalLine {
    std::string year; // the year log's key
    std::string line;
};

// Settles a journal left beside db's data file: the lines of a saved change that the logs lack are appended and the
// journal goes; an unsaved change's journal goes as it is. False when a line could not be appended (the journal
// stays, the user is told). The client's opening runs it under the write access.
bool completeHistoryJournal(TMiniDB& db);

// Starts the journal of db's next save: settles one left behind and marks db with a new token. False when db keeps
// no journal (a state that never saves, no history log).
bool beginHistoryJournal(TMiniDB& db);
// Writes the lines due so far to the started journal and syncs it.
void writeHistoryJournal(const std::vector<THistoryJournalLine>& lines);
// The save happened: appends the lines and removes the journal. False when a line could not be appended: the
// journal stays for the next opening and the user is told.
bool appendJournalLines(const std::vector<THistoryJournalLine>& lines);
// The save failed: the journal goes with its lines.
void dropHistoryJournal();
