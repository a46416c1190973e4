#pragma once
// The second workstation of the handover tests: the helper process handover_station on the same data file under its
// own identity, driven line by line; the messages it shows are collected apart from the answers. A box of this
// workstation can be the moment the other one acts.
#include "foundation/MsgDlgUnit.h"
#include "support/TestSupport.h"
#include "support/TestPaths.h"

#include <functional>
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

// Answers each box with what onBox returns, after recording its text.
class ActingHost : public IDialogHost
{
public:
    std::function<int(const TDialogRequest&)> onBox;
    std::vector<std::string> texts;
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        texts.push_back(request.text);
        return {onBox(request), {}, false};
    }
};

} // namespace handovertest
