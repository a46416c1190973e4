/*
 * Builds status entries, keeps them in two bounded queues and formats them as text lines.
 * logStatus passes a report to the list that gStatusLog points at; addStatusMsg fills an entry,
 * gives a copy to that global list when the reporting list is a different one, and append files
 * the entry and pushes out the oldest. The clock and the running number are shared by the lists.
 */
#include "foundation/StatusMsgList.h"

#include <cstdio>
#include <ctime>

namespace
{

std::uint32_t g_runningNumber = 0;
StatusClock g_statusClock = nullptr;

std::chrono::system_clock::time_point now()
{
    return g_statusClock ? g_statusClock() : std::chrono::system_clock::now();
}

TStatusMsgList& globalLog()
{
    static TStatusMsgList log;
    return log;
}

} // namespace

TStatusMsgList* gStatusLog = &globalLog();

void setStatusLogClock(StatusClock clock)
{
    g_statusClock = clock;
}

void TStatusMsgList::append(std::unique_ptr<TStatusEntry> entry)
{
    // The highest level stays when its entry is dropped later.
    if (entry->level > m_highestLevel)
        m_highestLevel = entry->level;
    m_recent.push_back(std::move(entry));
    if (m_recent.size() <= static_cast<std::size_t>(kRecentEntries))
        return;
    // Failures leave the latest entries for the older ones; they are older than every entry still held, so the log
    // stays in order.
    std::unique_ptr<TStatusEntry> oldest = std::move(m_recent.front());
    m_recent.pop_front();
    // Counts the entry taken from the front, so places stay put: after 10,001 entries firstIndex()
    // is 1 and count() is still 10,001.
    ++m_firstIndex;
    if (oldest->level < 2)
        return;
    m_olderFailures.push_back(std::move(oldest));
    if (m_olderFailures.size() > static_cast<std::size_t>(kOlderFailures))
        m_olderFailures.pop_front();
}

void TStatusMsgList::addStatusMsg(int level, Status c, std::string_view functionName, std::string_view detail,
                                  std::string_view info)
{
    auto entry = std::make_unique<TStatusEntry>();
    entry->list = this;
    // Drawn once, before the copy is made, so an entry and its mirrored copy bear the same number.
    entry->number = ++g_runningNumber;
    entry->time = now();
    entry->functionName = functionName;
    entry->detail = detail;
    entry->info = info;
    entry->level = level;
    entry->code = c;
    // The copy goes straight to append, so it is not mirrored again; without the test against this
    // the global log would hold its own entries twice.
    if (mirrorToGlobal && gStatusLog && gStatusLog != this) {
        auto copy = std::make_unique<TStatusEntry>(*entry);
        copy->list = gStatusLog;
        gStatusLog->append(std::move(copy));
    }
    append(std::move(entry));
}

std::string TStatusMsgList::formatLine(const TStatusEntry& entry)
{
    std::time_t t = std::chrono::system_clock::to_time_t(entry.time);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[64];
    // tm counts years from 1900 and months from 0.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d.%02d,%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return std::string(stamp) + "  " + entry.functionName + ": " + errorText(entry.code) + " " + entry.detail + " " +
           entry.info;
}

void TStatusMsgList::formatEntry(const TStatusEntry& entry, std::vector<std::string>& target)
{
    target.push_back(formatLine(entry));
}

int TStatusMsgList::listToStrings(std::vector<std::string>& target) const
{
    for (const auto& e : m_olderFailures)
        formatEntry(*e, target);
    for (const auto& e : m_recent)
        formatEntry(*e, target);
    return static_cast<int>(m_olderFailures.size() + m_recent.size());
}

void logStatus(int level, Status c, std::string_view functionName, std::string_view detail, std::string_view info)
{
    if (gStatusLog)
        gStatusLog->addStatusMsg(level, c, functionName, detail, info);
}
