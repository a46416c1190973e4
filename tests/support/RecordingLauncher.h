#pragma once
// A process launcher for tests: it starts nothing and keeps every request, answering what the test sets.
#include "platform/ProcessLauncher.h"

#include <string>
#include <string_view>
#include <vector>

class RecordingLauncher : public ProcessLauncher
{
public:
    bool start(const ProcessRequest& request) override
    {
        requests.push_back(request);
        if (!answer && request.failure)
            *request.failure = failure;
        return answer;
    }
    std::string findExecutable(std::string_view) override { return {}; }

    std::vector<ProcessRequest> requests;
    bool answer = true;  // what start() reports
    std::string failure; // why, when it reports no start
};
