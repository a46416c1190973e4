#pragma once
// Installs the file layer's seams for a test: waits are recorded instead of slept, messages are captured.
#include "foundation/FileCtrl2.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class FileCtrl2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        sleeps().clear();
        messages().clear();
        pumps() = 0;
        setFileWaitHooks([] { ++pumps(); }, [](int ms) { sleeps().push_back(ms); });
        setFileMessageBox([](const std::string& text) { messages().push_back(text); });
    }
    void TearDown() override
    {
        setFileWaitHooks(nullptr, nullptr);
        setFileMessageBox(nullptr);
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
};
