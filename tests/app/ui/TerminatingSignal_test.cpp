// A terminating signal (the desktop's logout, a shutdown, a closed terminal) ends the program as its Exit does: a
// login line that neither its year log nor the journal beside the data file took at the login waits in memory, and
// the program's end keeps it on disk once they take it, where before the signal ended the program on the spot. Nobody
// is asked anything on the way out: the program ends within seconds whatever box is open or would open, a line that
// finds no place is listed in the error log, and a second signal while it ends changes nothing.
#include "tests/app/ui/RunningProgram.h"

#include "foundation/LogFilesUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreLogs.h"
#include "store/MiniDBTexts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <sys/wait.h>

namespace
{

namespace fs = std::filesystem;

using namespace std::chrono_literals;

class TerminatingSignal : public RunningProgram
{
protected:
    void writeClient()
    {
        write("data/Data.cvd", "\x01\r\nLastID=20\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
                               "i=1,c=12\r\ni=5,c=4\r\n");
    }
    std::string yearLog() const { return base + "Log" + yearKey() + ".cvl"; }
    std::string journal() const { return base + "Data.cvd.wph"; }
    std::string errorLog() const { return base + "errors.log"; }
    // A station logged in; where its year log and journal refuse from the login on, its login line waits in memory.
    std::unique_ptr<testsupport::LineChild> loggedInStation(bool linesRefused)
    {
        return loggedInStation(linesRefused, {"datapath=" + base, "errorlog=" + errorLog()});
    }
    std::unique_ptr<testsupport::LineChild> loggedInStation(bool linesRefused, const std::vector<std::string>& switches)
    {
        auto station = std::make_unique<testsupport::LineChild>(std::string(TEST_PROGS_DIR) + "/app_station", switches);
        EXPECT_TRUE(station->ready());
        if (linesRefused) {
            fs::create_directory(yearLog());
            fs::create_directory(journal());
        }
        station->post("login");
        std::string answer;
        while (!answer.starts_with("login ") && !(answer = station->readLine()).empty()) {
        }
        EXPECT_EQ(answer, "login 1 0");
        return station;
    }
    std::string errorLogText() const
    {
        std::ifstream in(errorLog());
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static bool endedAsExitEnds(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

    std::string yearKey() const
    {
        const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
        return std::to_string(static_cast<int>(std::chrono::year_month_day(today).year()));
    }
    int loginLines() const
    {
        TLogFilesList log;
        log.setLocation(base, "Log", ".cvl", false);
        int n = 0;
        const TStringList* lines = log.getLines(yearKey());
        for (int i = 0; lines && i < lines->count(); ++i)
            n += lines->strings(i).find("a=Login") != std::string::npos;
        return n;
    }
};

TEST_F(TerminatingSignal, EndsTheProgramAsExitDoesKeepingTheLinesInMemory)
{
    write("data/Data.cvd", "\x01\r\nLastID=20\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
                           "i=1,c=12\r\ni=5,c=4\r\n");
    const std::string yearLog = base + "Log" + yearKey() + ".cvl";
    const std::string journal = base + "Data.cvd.wph";
    int kept = 0;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path yearLogAside = yearLog + ".aside";
        if (fs::exists(yearLog))
            fs::rename(yearLog, yearLogAside);
        testsupport::LineChild station(std::string(TEST_PROGS_DIR) + "/app_station", {"datapath=" + base});
        ASSERT_TRUE(station.ready());
        // Both refuse from the login on: the opening before it completes and removes the journal.
        fs::create_directory(yearLog);
        fs::create_directory(journal);
        station.post("login");
        std::string answer;
        while (!answer.starts_with("login ") && !(answer = station.readLine()).empty()) {
        }
        ASSERT_EQ(answer, "login 1 0");

        fs::remove(yearLog);
        fs::remove(journal);
        if (fs::exists(yearLogAside))
            fs::rename(yearLogAside, yearLog);
        const int status = station.endBySignal(signal);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended as its Exit ends it: " << status;
        EXPECT_EQ(loginLines(), ++kept) << "the login line is on disk";
        EXPECT_FALSE(fs::exists(journal)) << "in its year log";
    }
}

// The lines find no place (the year log and the journal refuse) when the desktop ends the program: no warning and no
// write-access question waits for an answer, and the lost line is listed in the error log.
TEST_F(TerminatingSignal, EndsWithoutWaitingWhereTheLinesFindNoPlace)
{
    writeClient();
    const auto station = loggedInStation(true);
    const int status = station->endBySignalWithin(SIGTERM, 60s);
    EXPECT_TRUE(endedAsExitEnds(status)) << "ended without an answer: " << status;
    const std::string errors = errorLogText();
    EXPECT_NE(errors.find("History line not written (lost): " + yearLog()), std::string::npos) << errors;
}

// With the default settings, which name no error log, a line nobody could take is listed in the error log of the
// user's data folder and on the standard error; the next start at this station says so before the login, with an
// outcome the end told nobody, and the start after it says nothing more.
TEST_F(TerminatingSignal, WithoutAnErrorLogSetTheNextStartTellsWhatFoundNoPlace)
{
    writeClient();
    const std::string standardError = path("stderr.txt");
    const auto station = loggedInStation(true, {"datapath=" + base, "stderr=" + standardError});
    const std::string outcome = "Zeilen importiert und gespeichert: 0; nicht importiert: 2000.";
    EXPECT_EQ(station->send("outcome " + outcome), "outcome");
    EXPECT_TRUE(endedAsExitEnds(station->endBySignalWithin(SIGTERM, 60s)));

    const std::string defaultLog = home + "/.local/share/Olvar/Clavora/Error.log";
    const std::string logged = testsupport::readFileBytes(defaultLog);
    const std::string lost = "History line not written (lost): " + yearLog();
    EXPECT_NE(logged.find(lost + "\t"), std::string::npos) << logged;
    EXPECT_NE(testsupport::readFileBytes(standardError).find(lost), std::string::npos);
    std::size_t lines = 0;
    for (std::size_t at = logged.find(lost); at != std::string::npos; at = logged.find(lost, at + 1))
        ++lines;

    fs::remove(yearLog());
    fs::remove(journal());
    runProgram([](TClavoraForm&) {});
    ASSERT_FALSE(dialogs.requests().empty());
    const TDialogRequest& told = dialogs.requests().front();
    EXPECT_EQ(told.kind, TMsgDlgType::Warning);
    EXPECT_NE(told.text.find("\r\r" + outcome + "\r\r" + LostHistoryLinesText(lines, defaultLog)), std::string::npos)
        << told.text;
    const std::size_t shown = dialogs.requests().size();
    runProgram([](TClavoraForm&) {});
    EXPECT_EQ(dialogs.requests().size(), shown) << "told once";
}

// The error log the setting names cannot be written (a path under a regular file): a line nobody could take is listed
// in the default error log and on the standard error, and the next start names the default log. Where the default
// log's folder cannot be made either (the note of the next start cannot go there), the next start still says that
// lines were lost, standing on the standard error alone: the note waits beside the station's settings.
TEST_F(TerminatingSignal, TheNextStartNamesTheFileThatHoldsTheLostLines)
{
    writeClient();
    write("data/plain.txt", "a file, not a folder");
    const std::string defaultLog = home + "/.local/share/Olvar/Clavora/Error.log";
    const std::string lost = "History line not written (lost): " + yearLog();
    for (const bool defaultUnmade : {false, true}) {
        SCOPED_TRACE(defaultUnmade ? "the default log's folder cannot be made" : "the setting's log refuses");
        if (defaultUnmade) {
            fs::remove_all(home + "/.local/share/Olvar");
            write("home/.local/share/Olvar", "a file where the program's folder would be");
        }
        const std::string standardError = path(defaultUnmade ? "stderr2.txt" : "stderr1.txt");
        const auto station = loggedInStation(
            true, {"datapath=" + base, "errorlog=" + base + "plain.txt/errors.log", "stderr=" + standardError});
        EXPECT_TRUE(endedAsExitEnds(station->endBySignalWithin(SIGTERM, 60s)));
        const std::string said = testsupport::readFileBytes(standardError);
        std::size_t lines = 0;
        for (std::size_t at = said.find(lost); at != std::string::npos; at = said.find(lost, at + 1))
            ++lines;
        EXPECT_GT(lines, 0u) << said;
        if (!defaultUnmade) {
            const std::string logged = testsupport::readFileBytes(defaultLog);
            EXPECT_NE(logged.find(lost + "\t"), std::string::npos) << logged;
        }

        fs::remove(yearLog());
        fs::remove(journal());
        const std::size_t before = dialogs.requests().size();
        runProgram([](TClavoraForm&) {});
        ASSERT_GT(dialogs.requests().size(), before);
        const TDialogRequest& told = dialogs.requests()[before];
        EXPECT_EQ(told.kind, TMsgDlgType::Warning);
        EXPECT_NE(told.text.find(LostHistoryLinesText(lines, defaultUnmade ? std::string() : defaultLog)),
                  std::string::npos)
            << told.text;
    }
}

// The display dies (a closed remote session, a crashed X server): the toolkit ends the program through exit() from
// inside its message loop, also while the program already ends after a signal. The program's own end runs first,
// while everything it uses still lives: a line waiting in memory goes into its year log, or, where it finds no place,
// is listed in the error log the setting names; the program ends with the toolkit's status and leaves its working
// folder as it was.
TEST_F(TerminatingSignal, EndsAsItsOwnEndDoesWhenTheDisplayDies)
{
    writeClient();
    const std::string workingFolder = dir("working");
    for (const bool linesLost : {false, true})
        for (const bool whileEnding : {false, true}) {
            SCOPED_TRACE(std::string(linesLost ? "lines lost" : "lines kept") +
                         (whileEnding ? ", while it ends after a signal" : ""));
            fs::remove(errorLog());
            const auto station =
                loggedInStation(true, {"datapath=" + base, "errorlog=" + errorLog(), "cwd=" + workingFolder});
            if (!linesLost) {
                fs::remove(yearLog());
                fs::remove(journal());
            }
            int status = -1;
            if (whileEnding) {
                ASSERT_EQ(station->send("exitonquit 1"), "exitonquit");
                status = station->endBySignalWithin(SIGTERM, 60s);
            } else {
                station->post("exit 1");
                status = station->endWithin(60s);
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the toolkit's status: " << status;
            const std::string lost = "History line not written (lost): " + yearLog();
            if (linesLost) {
                EXPECT_NE(errorLogText().find(lost), std::string::npos) << errorLogText();
            } else {
                EXPECT_EQ(loginLines(), 1) << "the login line is on disk";
                EXPECT_EQ(errorLogText().find(lost), std::string::npos) << errorLogText();
            }
            EXPECT_TRUE(fs::is_empty(workingFolder)) << "nothing written into the working folder";
            fs::remove_all(yearLog());
            fs::remove_all(journal());
        }
}

// A save waits for the write access while another workstation saves, its question standing, when the system ends the
// program: by the desktop's signal or by the display's death. Before, the change was gone with "you cancelled
// waiting" in the error log (after the display's death, nothing), and the next start said nothing. Now both ends log
// and keep that the system ended the program and nothing was saved, and the next start says it once.
TEST_F(TerminatingSignal, ASaveCutOffAtTheWriteAccessWaitIsToldAtTheNextStart)
{
    writeClient();
    for (const bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "the display died" : "a terminating signal");
        fs::remove(errorLog());
        const auto station = loggedInStation(false);
        TAccessProtection other(base + "Data.cvd.wpf");
        std::int32_t ticket = 0;
        ASSERT_TRUE(other.Start(nullptr, ticket));
        station->post("save 5");
        ASSERT_EQ(station->readLine(), "box") << "the write access's question";
        int status = -1;
        if (byExit) {
            station->post("exit 1");
            status = station->endWithin(60s);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        } else {
            status = station->endBySignalWithin(SIGTERM, 60s);
            EXPECT_TRUE(endedAsExitEnds(status)) << status;
        }
        other.Finish(ticket);
        EXPECT_NE(errorLogText().find(MiniDBText(18)), std::string::npos) << errorLogText();
        EXPECT_EQ(errorLogText().find(MiniDBText(15)), std::string::npos) << errorLogText();

        const std::size_t before = dialogs.requests().size();
        runProgram([](TClavoraForm&) {});
        ASSERT_GT(dialogs.requests().size(), before);
        const std::string& told = dialogs.requests()[before].text;
        EXPECT_TRUE(told.ends_with("\r\r" + MiniDBText(18))) << told;
        EXPECT_EQ(told.find(MiniDBText(18)), told.rfind(MiniDBText(18))) << "told once";
    }
}

// The display dies while an outcome's box stands (what a refused save, a stopped import or tool tells): the program
// ends through exit() with the box unread. Before, the outcome was gone; now the error log has it and the next start
// tells it once.
TEST_F(TerminatingSignal, AnOutcomeUnreadWhenTheDisplayDiesIsToldAtTheNextStart)
{
    writeClient();
    const auto station = loggedInStation(false);
    station->post("tell Nichts davon wurde gespeichert.");
    ASSERT_EQ(station->readLine(), "box");
    station->post("exit 1");
    const int status = station->endWithin(60s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(errorLogText().find("Nichts davon wurde gespeichert."), std::string::npos) << errorLogText();

    const std::size_t before = dialogs.requests().size();
    runProgram([](TClavoraForm&) {});
    ASSERT_GT(dialogs.requests().size(), before);
    const std::string& told = dialogs.requests()[before].text;
    EXPECT_TRUE(told.ends_with("\r\rNichts davon wurde gespeichert.")) << told;
}

// A signal taken while the program starts (a box of the start-up open) ends it as well, rather than leaving it
// running without a window once its message loop begins.
TEST_F(TerminatingSignal, ASignalWhileItStartsEndsIt)
{
    writeClient();
    testsupport::LineChild station(std::string(TEST_PROGS_DIR) + "/app_station",
                                   {"datapath=" + base, "errorlog=" + errorLog(), "signalatstart"});
    EXPECT_FALSE(station.ready()) << "its message loop never ran";
    EXPECT_TRUE(endedAsExitEnds(station.endBySignalWithin(SIGTERM, 60s)));
}

// A box of the program's own open when the signal comes (a warning, the write access's question) is left, and the
// end asks nothing after it.
TEST_F(TerminatingSignal, EndsWhileABoxIsOpen)
{
    writeClient();
    for (const char* box : {"warn A warning", "ask Try again?"}) {
        SCOPED_TRACE(box);
        const auto station = loggedInStation(false);
        station->post(box);
        EXPECT_EQ(station->readLine(), "box");
        const int status = station->endBySignalWithin(SIGTERM, 60s);
        EXPECT_TRUE(endedAsExitEnds(status)) << "ended without an answer: " << status;
    }
    EXPECT_TRUE(fs::is_regular_file(yearLog())) << "the login lines are written";
}

// Signals that keep coming while the program ends (a desktop that sends its SIGTERM twice) change nothing: the end
// runs to its exit, also where it has lines to keep.
TEST_F(TerminatingSignal, ASecondSignalWhileItEndsChangesNothing)
{
    writeClient();
    for (const bool linesRefused : {false, true}) {
        SCOPED_TRACE(linesRefused ? "lines refused" : "lines written");
        const auto station = loggedInStation(linesRefused);
        const int status = station->endBySignalWithin(SIGTERM, 60s, true);
        EXPECT_TRUE(endedAsExitEnds(status)) << "not killed by the second signal: " << status;
        fs::remove(yearLog());
        fs::remove(journal());
    }
}

} // namespace
