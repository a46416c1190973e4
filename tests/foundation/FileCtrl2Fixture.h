#pragma once
// Installs the file layer's seams for a test: waits are recorded instead of slept, the message pump counts, and
// plain messages are captured.
#include "foundation/FileCtrl2.h"
#include "foundation/MessagePump.h"
#include "foundation/PgmSet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class FileCtrl2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sleeps().clear();
        messages().clear();
        pumps() = 0;
        m_oldPump = messagePump();
        setFileSleep([](int ms) { sleeps().push_back(ms); });
        setMessagePump([] { ++pumps(); });
        setDebugMessageSink([](const std::string& text) { messages().push_back(text); });
    }
    void TearDown() override
    {
        setFileSleep(nullptr);
        setMessagePump(m_oldPump);
        setDebugMessageSink(nullptr);
    }

    static std::vector<int>& sleeps()
    {
        static std::vector<int> list;
        return list;
    }
    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> list;
        return list;
    }
    static int& pumps()
    {
        static int count = 0;
        return count;
    }

private:
    TMessagePumpFn m_oldPump = nullptr;
};
