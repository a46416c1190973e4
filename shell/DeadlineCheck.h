#pragma once
// The start mode "DeadlineCheck": before any window exists, every client of the register is opened in turn, its
// holdings due today are counted, and when some are due the user is asked whether to start the program. The check
// never changes data: each database is marked "not to be saved" as soon as it is open.
#include <functional>
#include <string>
#include <vector>

struct TDeadlineCheckServices {
    // The holdings of the open MainDB due today; the handover folder installs its count.
    std::function<int()> countDueHoldings;
    // Told the data file of each database the check opened (diagnostics and tests).
    std::function<void(const std::string& dataFile)> databaseOpened;
};
TDeadlineCheckServices& deadlineCheckServices();

// The load state that keeps a database from being saved.
constexpr int kLoadStateNotToBeSaved = 1;

// At most this many clients are named; a further client with due holdings adds "..." and ends the walk.
constexpr std::size_t kDeadlineReportLines = 10;

// Settles the data path, reads the settings and the register, counts the due holdings of every client (or of the
// one data folder when there is no register), asks language texts 17 and 14 around the report lines in the station's
// language (StationLanguageCode, else the default one) and on Yes starts the program again without arguments. Answers
// the exit code: 0 when done, non-zero when there is no base data folder or the program could not be started again.
int RunDeadlineCheck();

// The question the check asks for the report lines.
std::string DeadlineCheckQuestion(const std::vector<std::string>& lines);

// Makes RunDeadlineCheck the job of the start mode with this count of due holdings.
void InstallDeadlineCheck(std::function<int()> countDueHoldings);
