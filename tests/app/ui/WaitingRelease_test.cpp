// A record lock the program gives back while another workstation saves is not left standing: the program's own retry
// timer makes the release once that save is done, with nothing further done at the station, and nothing is told.
#include "tests/app/ui/ProgramEnv.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

class WaitingRelease : public ProgramEnv
{
};

TEST_F(WaitingRelease, IsMadeByTheProgramsTimerOnceTheOtherSaveIsDone)
{
    write("data/Data.cvd", "\x01\r\nLastID=20\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
                           "i=1,c=12\r\ni=5,c=4\r\n");
    const std::string dataFile = base + "Data.cvd";
    testsupport::LineChild station(std::string(TEST_PROGS_DIR) + "/app_station",
                                   {"datapath=" + base, "errorlog=" + path("errors.log")});
    ASSERT_TRUE(station.ready());
    station.post("login");
    std::string answer;
    while (!answer.starts_with("login ") && !(answer = station.readLine()).empty()) {
    }
    ASSERT_EQ(answer, "login 1 0");
    ASSERT_EQ(station.send("lock 5"), "lock 1");

    // Another workstation saves just as the record is given back.
    testsupport::LineChild bert(std::string(TEST_PROGS_DIR) + "/store_dbclient", {dataFile, "bert", "pc2"});
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    station.post("unlock 5");
    std::vector<std::string> lines;
    while ((answer = station.readLine()) != "unlock" && !answer.empty())
        lines.push_back(answer);
    EXPECT_TRUE(lines.empty()) << "nothing was to be saved, and nothing failed: the release waits without a word";
    EXPECT_TRUE(testsupport::readFileBytes(dataFile + ".wpi").ends_with("=5\r\n"));

    EXPECT_EQ(bert.send("end"), "end");
    // The timer's next ticks; the bound only ends a test whose release never comes.
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!testsupport::readFileBytes(dataFile + ".wpi").empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(testsupport::readFileBytes(dataFile + ".wpi"), "");
    EXPECT_EQ(bert.send("quit"), "bye");
    EXPECT_EQ(station.send("quit"), "bye");
}

} // namespace
