// Reading the history: the year list, listing and filtering lines, line references and the name search.
#include "store/HistoryUnit.h"

#include "foundation/CommaText.h"
#include "foundation/DateClock.h"
#include "foundation/FileCtrl2.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "store/HistoryPrivate.h"
#include "store/ItemKinds.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace
{

// Bounds of the search for years: with 2025 as the current year, 1995 to 2024 and 2026 to 2035 are
// looked at.
constexpr int kYearsBack = 30;
constexpr int kYearsAhead = 10;
constexpr int kFirstCheckedYear = 2022;

// Ascending once RefreshHistoryYears has built it. Empty means not built yet, which makes
// ListHistory and HistoryBytesToRead build it first.
std::vector<int> g_years;
// 0 until first asked for. resetYears leaves it alone, as the year does not depend on the folder
// or prefix.
int g_currentYear = 0;
int g_oldestYear = 0;

// The first item of that key wins. The '=' must follow the key directly, so "u" does not pick up
// "u2=...". A missing item and an empty value both give an empty text.
std::string historyItemValue(const std::vector<std::string>& items, std::string_view key)
{
    for (const std::string& item : items)
        if (item.size() > key.size() && item[key.size()] == '=' && std::string_view(item).substr(0, key.size()) == key)
            return item.substr(key.size() + 1);
    return {};
}

std::string hexText(std::int64_t id)
{
    // Room for the 16 hex digits of a 64-bit value and the closing null.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(id));
    return buffer;
}

// The id behind the 0x01 mark: at most 8 hex digits; 0 when none.
std::int64_t idAfterMark(std::string_view text)
{
    std::int64_t id = 0;
    int digits = 0;
    for (char c : text) {
        // Reading stops at the eighth digit or at the first character that is no hex digit: "1F"
        // gives 1 * 16 + 15 = 31.
        if (digits == 8)
            break;
        const int v = hexDigitValue(c);
        if (v < 0)
            break;
        id = id * 16 + v;
        ++digits;
    }
    return id;
}

// A year is listed when its file exists or the log holds lines of it not yet on disk: those of an open update
// bracket, and every line while the log is switched off (the demo client).
bool yearHasLines(int year)
{
    const std::string key = std::to_string(year);
    // With the error code given, a folder that can't be reached counts as holding no file instead
    // of throwing.
    std::error_code ec;
    if (std::filesystem::exists(HistoryFileName(key), ec))
        return true;
    const TLogFile* file = gHistoryLog ? gHistoryLog->findOrAdd(key, false) : nullptr;
    return file && file->bufferedBytes() > 0;
}

} // namespace

namespace historydetail
{

void resetYears()
{
    g_years.clear();
    g_oldestYear = 0;
}

} // namespace historydetail

// ---- years ----

void RefreshHistoryYears()
{
    g_currentYear = std::max(currentYearChecked(), kFirstCheckedYear);
    g_oldestYear = g_currentYear;
    // The current year is listed without a look at the disk, so the list is never empty after a
    // refresh, even with no folder set.
    g_years.assign(1, g_currentYear);
    if (HistoryDataFolder().empty())
        return;
    // Walks downwards and inserts at the front, which keeps the list ascending. Years without
    // lines leave gaps, and the last hit is the oldest year.
    for (int year = g_currentYear - 1; year >= g_currentYear - kYearsBack; --year) {
        if (yearHasLines(year)) {
            g_oldestYear = year;
            g_years.insert(g_years.begin(), year);
        }
    }
    // A handover may be dated in a later year: its line is listed from the day it is written.
    for (int year = g_currentYear + 1; year <= g_currentYear + kYearsAhead; ++year)
        if (yearHasLines(year))
            g_years.push_back(year);
}

const std::vector<int>& HistoryYears()
{
    // The live list, not built here: writers take an empty one as a sign that there is nothing to
    // bring up to date yet.
    return g_years;
}

std::string HistoryYearsText()
{
    std::string text;
    for (int year : g_years) {
        if (!text.empty())
            text += "\r\n";
        text += std::to_string(year);
    }
    return text;
}

int HistoryCurrentYear()
{
    if (g_currentYear == 0)
        g_currentYear = std::max(currentYearChecked(), kFirstCheckedYear);
    return g_currentYear;
}

int HistoryOldestYear()
{
    return g_oldestYear == 0 ? HistoryCurrentYear() : g_oldestYear;
}

// ---- reading ----

void HistoryFilter(std::string& filter, std::int64_t kind, std::int64_t id)
{
    // Kind 3 and id 17 give "=c=3;i=17;". The leading '=' ties the kind to the start of a head, as
    // in "o=c=3;i=17;n=...", and the closing ';' keeps 3 from matching 31. With both 0 the filter
    // stays empty and lets each line through.
    filter.clear();
    if (kind != 0)
        filter = "=c=" + std::to_string(kind) + ";";
    if (id != 0)
        filter += "i=" + std::to_string(id) + ";";
}

void ListHistoryFile(std::int64_t kind, std::int64_t id, std::string_view yearKey, TStringList& strings,
                     const THistoryListSteps& progress)
{
    if (!gHistoryLog)
        return;
    std::string filter;
    HistoryFilter(filter, kind, id);
    // A file read anew takes most of the listing; one read before is only looked through.
    const TLogFile* file = gHistoryLog->findOrAdd(yearKey, false);
    // Percent of this file's progress given to reading; the rest goes to looking through the
    // lines.
    const int readShare = progress && (!file || !file->isUnchanged()) ? 90 : 0;
    const auto tell = [&progress](std::int64_t done, std::int64_t total) {
        if (progress)
            progress(done, total);
    };
    const TStringList* lines = gHistoryLog->getLines(yearKey, [&](std::int64_t done, std::int64_t total) {
        // Half of a file read gives 90 * 50 = 4500 of 10000, thus 45 percent. The lower bound of 1
        // keeps the whole above zero for an empty file.
        tell(readShare * done, 100 * std::max<std::int64_t>(total, 1));
    });
    if (!lines)
        return;
    const int year = historydetail::yearOfKey(yearKey);
    const int count = lines->count();
    constexpr int kLinesTold = 8192;
    strings.beginUpdate();
    for (int i = 0; i < count; ++i) {
        // Told once per 8192 lines. After a fresh read of 10000 lines, the second call gives
        // 900000 + 10 * 8192 = 981920 of 1000000.
        if (i % kLinesTold == 0)
            tell(readShare * std::int64_t{count} + (100 - readShare) * std::int64_t{i}, 100 * std::int64_t{count});
        const std::string& line = lines->strings(i);
        // The reference holds the line's index in the whole year, not its place among the filtered
        // ones, because GetHistoryLine looks it up in the unfiltered lines.
        if (filter.empty() || line.find(filter) != std::string::npos)
            strings.addObjectInt(line, HistoryReference(year, i));
    }
    strings.endUpdate();
    // Reports the end even when the year has no lines and the loop told nothing.
    tell(1, 1);
}

namespace
{

// A year's weight in a listing: the bytes of its file and of its lines not yet written.
std::int64_t yearBytes(int year)
{
    const std::string key = std::to_string(year);
    std::error_code ec;
    const auto onDisk = std::filesystem::file_size(HistoryFileName(key), ec);
    const TLogFile* file = gHistoryLog ? gHistoryLog->findOrAdd(key, false) : nullptr;
    return (ec ? 0 : static_cast<std::int64_t>(onDisk)) + (file ? file->bufferedBytes() : 0);
}

} // namespace

void ListHistory(std::int64_t kind, std::int64_t id, TStringList& strings, const THistoryListSteps& progress)
{
    if (g_years.empty())
        RefreshHistoryYears();
    std::vector<std::int64_t> weights;
    std::int64_t total = 0;
    for (int year : g_years) {
        // The added 1 gives an empty year a share too and keeps the total above zero. Without
        // progress the file sizes are not asked for.
        weights.push_back(progress ? yearBytes(year) + 1 : 1);
        total += weights.back();
    }
    std::int64_t before = 0;
    for (std::size_t y = 0; y < g_years.size(); ++y) {
        THistoryListSteps part;
        // Turns one year's progress into that of the whole listing, in whole numbers. With weights
        // 100 and 300, the second year at 1 of 2 gives 100 * 2 + 300 * 1 = 500 of 800. The start
        // and weight are captured by value, since both belong to this year only.
        if (progress)
            part = [&progress, before, weight = weights[y], total](std::int64_t done, std::int64_t of) {
                progress(before * std::max<std::int64_t>(of, 1) + weight * std::clamp<std::int64_t>(done, 0, of),
                         total * std::max<std::int64_t>(of, 1));
            };
        ListHistoryFile(kind, id, std::to_string(g_years[y]), strings, part);
        before += weights[y];
    }
}

std::int64_t HistoryBytesToRead()
{
    if (!gHistoryLog)
        return 0;
    if (g_years.empty())
        RefreshHistoryYears();
    std::int64_t bytes = 0;
    for (int year : g_years) {
        const std::string key = std::to_string(year);
        const TLogFile* file = gHistoryLog->findOrAdd(key, false);
        // Only years that must be read anew count; a file whose size can't be had adds nothing.
        if (file && file->isUnchanged())
            continue;
        std::error_code ec;
        const auto size = std::filesystem::file_size(HistoryFileName(key), ec);
        if (!ec)
            bytes += static_cast<std::int64_t>(size);
    }
    return bytes;
}

void GetHistoryLine(std::string& line, std::int32_t reference)
{
    // Cleared first, so an invalid reference or an index past the year's end gives an empty line.
    line.clear();
    if (!gHistoryLog || !IsValidHistoryReference(reference))
        return;
    const TStringList* lines = gHistoryLog->getLines(std::to_string(HistoryReferenceYear(reference)));
    const int index = HistoryReferenceIndex(reference);
    if (lines && index < lines->count())
        line = lines->strings(index);
}

// The filter must come in upper case, as only the head's name is converted. Kind 0 and an empty
// filter accept any head. A mismatch gives 0 and an empty name, while a match without an id gives
// 0 with its name, so callers look at both.
std::int64_t MatchHistoryHead(std::int64_t kind, std::string_view nameFilter, std::string_view head, std::string& name)
{
    name.clear();
    THistoryDataTermRec rec;
    ParseHistoryHead(head, rec);
    if (kind != 0 && rec.itemClass != kind)
        return 0;
    if (!nameFilter.empty() && upperCaseQuick(rec.name).find(nameFilter) == std::string::npos)
        return 0;
    name = std::move(rec.name);
    return rec.id;
}

bool ParseHistoryLine(std::string_view line, THistoryLineInfoRec& info)
{
    // Only an empty line fails; any other gives true, with the fields of absent items left empty.
    info = {};
    if (line.empty())
        return false;
    return ParseHistoryItems(splitCommaText(line), info);
}

bool ParseHistoryItems(const std::vector<std::string>& items, THistoryLineInfoRec& info)
{
    info = {};
    info.action = historyItemValue(items, "a");
    info.date = historyItemValue(items, "d");
    ParseHistoryHead(historyItemValue(items, "o"), info.item);
    // ParseHistoryHead resets its record, so nothing of a source that is no person remains once
    // the destination is parsed, even when there is none.
    ParseHistoryHead(historyItemValue(items, "src"), info.holder);
    // The persons' kind: a source that is no person leaves the holder to the destination.
    if (info.holder.itemClass != kKindPerson)
        ParseHistoryHead(historyItemValue(items, "dest"), info.holder);
    ParseHistoryHead(historyItemValue(items, "u"), info.user);
    return true;
}

void CollectHistoryNamesInFile(std::int64_t kind, std::string_view nameFilter, std::string_view yearKey,
                               TStringList& strings)
{
    if (!gHistoryLog)
        return;
    const TStringList* lines = gHistoryLog->getLines(yearKey);
    if (!lines)
        return;
    std::string name;
    for (int i = 0; i < lines->count(); ++i) {
        const std::string& line = lines->strings(i);
        if (line.size() < 2 || line.compare(0, 2, "a=") != 0)
            continue;
        const std::vector<std::string> items = splitCommaText(line);
        // One name per line at most: the first matching head in this order ends the search.
        for (const char* key : {"o", "src", "dest", "u", "u2"}) {
            const std::string head = historyItemValue(items, key);
            if (head.empty())
                continue;
            const std::int64_t id = MatchHistoryHead(kind, nameFilter, head, name);
            if (id != 0 || !name.empty()) {
                // The id is part of the entry, so two items of the same name stay apart while
                // repeats of one item are equal texts. "Drill" with id 31 becomes "Drill", the
                // mark and "1F".
                strings.add(name + '\x01' + hexText(id));
                break;
            }
        }
    }
}

void CollectHistoryNames(std::int64_t kind, std::string_view nameFilter, TStringList& strings)
{
    // Set before collecting, so that an item named in many lines and years is kept once.
    strings.setDuplicates(TStringList::Duplicates::Ignore);
    strings.setSorted(true);
    RefreshHistoryYears();
    int done = 0;
    for (int year : g_years) {
        CollectHistoryNamesInFile(kind, nameFilter, std::to_string(year), strings);
        // Keeps the application responsive during a long search: the pump runs after every fourth
        // year.
        if (++done % 4 == 0)
            historydetail::runPump();
    }
    // The loop below rewrites entries by index, so their places must no longer follow their text.
    strings.setSorted(false);
    // Backwards, so that erasing an entry does not shift those still to be visited. Entries
    // without an id go; the others lose the mark and carry the id as their object.
    for (int i = strings.count() - 1; i >= 0; --i) {
        const std::string& entry = strings.strings(i);
        const std::size_t mark = entry.find('\x01');
        const std::int64_t id = mark == std::string::npos ? 0 : idAfterMark(std::string_view(entry).substr(mark + 1));
        if (id == 0) {
            strings.erase(i);
            continue;
        }
        strings.setString(i, entry.substr(0, mark));
        strings.setObjectInt(i, static_cast<std::intptr_t>(id));
    }
}
