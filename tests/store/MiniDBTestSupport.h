/*
 * Lets a test compare a data file before and after an action, by its lines or by its stamp, and
 * count the status log entries written since a noted point. The fixture puts the process-wide lock
 * registry and workstation names into a known state, so a test that switches to another user
 * leaves nothing to the next.
 */
#pragma once
// Helpers shared by the database tests: a fresh lock registry and identity per test, and file checks.
#include "StoreTestUi.h"
#include "foundation/StatusMsgList.h"
#include "store/AccessProtectUnit.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

struct FileStat {
    bool exists = false;
    long long mtimeNs = 0;
    unsigned long long inode = 0;
    bool operator==(const FileStat&) const = default;
};

// A missing file gives the all-default value, so two missing files compare equal. A rewrite with
// equal bytes shows in the time, a replacement in the inode.
inline FileStat statFile(const std::string& path)
{
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, st.st_ino};
}

// The file's lines as written (CR LF ended).
inline std::vector<std::string> fileLines(const std::string& path)
{
    std::string bytes = testsupport::readFileBytes(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t pos = bytes.find("\r\n"); pos != std::string::npos; pos = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, pos - start));
        start = pos + 2;
    }
    if (start < bytes.size())
        lines.push_back(bytes.substr(start));
    return lines;
}

// Pass the log's count taken before the action as from.
inline int countLogEntries(const std::string& routine, int from)
{
    int n = 0;
    for (int i = from; i < gStatusLog->count(); ++i)
        if (gStatusLog->entry(i).functionName == routine)
            ++n;
    return n;
}

class MiniDBTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetAccessProtectionsForTesting();
        setWorkstationNames("anna", "pc1");
    }
    void TearDown() override { resetAccessProtectionsForTesting(); }

    testsupport::TempDir dir;
    RecordingStoreUi ui;
};
