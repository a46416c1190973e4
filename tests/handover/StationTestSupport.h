#pragma once
// The second workstation of the handover tests: the helper process handover_station on the same data file under its
// own identity, driven line by line; the messages it shows are collected apart from the answers.
#include "support/TestSupport.h"
#include "support/TestPaths.h"

#include <string>
#include <vector>

namespace handovertest
{

class Station : public testsupport::LineChild
{
public:
    Station(const std::string& dataFile, const std::string& user, const std::string& host)
        : LineChild(std::string(TEST_PROGS_DIR) + "/handover_station", {dataFile, user, host})
    {
    }
    std::string send(const std::string& command)
    {
        post(command);
        for (;;) {
            std::string line = readLine();
            if (line.rfind("message ", 0) != 0)
                return line;
            messages.push_back(line.substr(8));
        }
    }
    std::vector<std::string> messages;
};

} // namespace handovertest
