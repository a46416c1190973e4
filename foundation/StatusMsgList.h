#pragma once
// The status log: one in-memory list of what file, parser and database routines reported. It only grows during
// a run and is shown by the main window's "Error Messages" window; nothing writes it to a file.
#include "foundation/ErrorUnit.h"

#include <chrono>
#include <cstdint>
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
    // Appends the lines of all entries; returns their number.
    int listToStrings(std::vector<std::string>& target) const;

    int count() const { return static_cast<int>(m_entries.size()); }
    const TStatusEntry& entry(int index) const { return *m_entries.at(static_cast<std::size_t>(index)); }
    const TStatusEntry* last() const { return m_entries.empty() ? nullptr : m_entries.back().get(); }
    int highestLevel() const { return m_highestLevel; }

    bool mirrorToGlobal = true;

private:
    void append(std::unique_ptr<TStatusEntry> entry);

    std::vector<std::unique_ptr<TStatusEntry>> m_entries;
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
