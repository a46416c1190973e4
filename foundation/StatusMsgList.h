#pragma once
// The status log: one in-memory list of what file, parser and database routines reported, shown by the main window's
// "Error Messages" window; nothing writes it to a file. Every save and write-back logs, so a long run would fill the
// memory: the log keeps the latest entries, and failures pushed out by them apart, both bounded.
#include "foundation/ErrorUnit.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStatusMsgList;

struct TStatusEntry {
    TStatusMsgList* list = nullptr;
    std::uint32_t number = 0;
    std::chrono::system_clock::time_point time;
    std::string functionName; // "Unit.routine()" by convention
    std::string detail;
    std::string info; // usually a file name
    int level = 0;    // 0 information, 2 expected load failure, 3 failed file operation, 4 programming/data error
    Status code = Status::NoError;
};

class TStatusMsgList
{
public:
    TStatusMsgList() = default;
    TStatusMsgList(const TStatusMsgList&) = delete;
    TStatusMsgList& operator=(const TStatusMsgList&) = delete;

    void addStatusMsg(int level, Status code, std::string_view functionName, std::string_view detail = {},
                      std::string_view info = {});
    void addStatusMsgShort(int level, Status code, std::string_view functionName)
    {
        addStatusMsg(level, code, functionName);
    }

    // Appends the entry's log line to the target.
    static void formatEntry(const TStatusEntry& entry, std::vector<std::string>& target);
    static std::string formatLine(const TStatusEntry& entry);
    // Appends the lines of all entries held, oldest first; returns their number.
    int listToStrings(std::vector<std::string>& target) const;

    // The latest entries held, and failures (level 2 and above) pushed out of them kept apart, the oldest going first.
    static constexpr int kRecentEntries = 10'000;
    static constexpr int kOlderFailures = 1'000;

    // Entries are addressed by their place in the whole run: count() entries were added, the latest from firstIndex()
    // on are held (entry() of an earlier place throws std::out_of_range), so a place stays that of its entry.
    int count() const { return m_firstIndex + static_cast<int>(m_recent.size()); }
    int firstIndex() const { return m_firstIndex; }
    const TStatusEntry& entry(int index) const
    {
        return *m_recent.at(static_cast<std::size_t>(index < m_firstIndex ? -1 : index - m_firstIndex));
    }
    const TStatusEntry* last() const { return m_recent.empty() ? nullptr : m_recent.back().get(); }
    // Failures no longer among the latest entries, oldest first.
    const std::deque<std::unique_ptr<TStatusEntry>>& olderFailures() const { return m_olderFailures; }
    int highestLevel() const { return m_highestLevel; }

    bool mirrorToGlobal = true;

private:
    void append(std::unique_ptr<TStatusEntry> entry);

    std::deque<std::unique_ptr<TStatusEntry>> m_recent;
    std::deque<std::unique_ptr<TStatusEntry>> m_olderFailures;
    int m_firstIndex = 0;
    int m_highestLevel = 0;
};

// The program's one status log; every routine logs into it.
extern TStatusMsgList* gStatusLog;

// Logs into gStatusLog (nothing when there is none).
void logStatus(int level, Status code, std::string_view functionName, std::string_view detail = {},
               std::string_view info = {});

// The clock of new entries; tests set a fixed time. nullptr restores the system clock.
using StatusClock = std::chrono::system_clock::time_point (*)();
void setStatusLogClock(StatusClock clock);
