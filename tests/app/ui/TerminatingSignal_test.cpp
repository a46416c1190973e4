// A terminating signal (the desktop's logout, a shutdown, a closed terminal) ends the program as its Exit does: a
// login line that neither its year log nor the journal beside the data file took at the login waits in memory, and
// the program's end keeps it on disk once they take it, where before the signal ended the program on the spot.
#include "tests/app/ui/ProgramEnv.h"

#include "foundation/LogFilesUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace
{

namespace fs = std::filesystem;

class TerminatingSignal : public ProgramEnv
{
protected:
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
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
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

} // namespace
