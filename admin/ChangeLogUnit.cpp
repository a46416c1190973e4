#include "admin/ChangeLogUnit.h"

#include "admin/AdminVisibility.h"
#include "foundation/CommaText.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/WaitPanelUnit.h"
#include "foundation/StringCuts.h"
#include "tables/FieldCatalogue.h"
#include "store/ChangeEntries.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "store/StoredValue.h"
#include "store/TimeBackUnit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>

namespace changelog
{

namespace
{

using namespace std::chrono;

// The date-time value of 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;
constexpr int kReloadSeconds = 10;

TLngUnitTexts& texts()
{
    static TLngUnitTexts table("ChangeLogUnit", {
                                                    {0, "ChangeLogUnit"},
                                                    {kTextType, "Typ"},
                                                    {kTextNoResults, "Keine entsprechenden Informationen gefunden"},
                                                    {kTextDateTime, "Datum und Zeit"},
                                                    {kTextName, "Bezeichnung"},
                                                    {kTextFieldOrAction, "Feld oder Aktion"},
                                                    {kTextContent, "Inhalt"},
                                                    {kTextMonth, "Monat"},
                                                    {kTextDeleted, "Datensatz gel\xC3\xB6scht"},
                                                    {kTextHandover, "Ausgabe/R\xC3\xBC"
                                                                    "cknahme"},
                                                    {kTextLink, "Verkn\xC3\xBCpfung"},
                                                    {kTextEmpty, "(leer)"},
                                                    {kTextBefore, "bisher"},
                                                    {kTextDamaged, "Die Protokolldateien des Monats %1 "
                                                                   "k\xC3\xB6nnen nicht gelesen werden."},
                                                    {kTextCreatedOn, "Angelegt am (UTC)"},
                                                    {kTextCreatedBy, "Angelegt von"},
                                                });
    return table;
}

sys_days dayOf(TDateTime t)
{
    return sys_days{days{static_cast<int>(std::floor(t - kUnixEpochDays))}};
}

system_clock::time_point timePointOf(TDateTime t)
{
    return system_clock::time_point{
        duration_cast<system_clock::duration>(duration<double, std::ratio<86400>>(t - kUnixEpochDays))};
}

// "yyyy-mm-dd  hh:nn" in local time.
std::string localTimeText(TDateTime utc)
{
    const std::optional<int> bias = dateClock().utcBiasMinutes(timePointOf(utc));
    const TDateTime local = bias ? utc - *bias / 1440.0 : utc;
    const year_month_day ymd{dayOf(local)};
    const auto minutes = static_cast<int>(std::floor((local - std::floor(local)) * 1440.0 + 1e-6));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u  %02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), minutes / 60, minutes % 60);
    return text;
}

std::string decodedValue(const std::string& code, const std::string& value)
{
    if (value == "(entfernt)" || isPlainFieldKey(code))
        return value;
    return decodeStoredValue(value);
}

constexpr int kPleaseWaitText = 45; // core text "Bitte warten"
// The wait panel's progress in thousandths of the log: a month's log may hold more bytes than an int counts.
constexpr int kProgressSteps = 1000;

std::string kindWord(TKindWords& words, std::int64_t kind)
{
    return words.word(static_cast<int>(kind), false).Text;
}

} // namespace

std::string ChangeLogText(int n)
{
    return texts().text(n);
}

void YearAndMonth(TDateTime moment, int& y, int& m)
{
    const year_month_day ymd{dayOf(moment)};
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
}

TDateTime LastMomentOfMonth(int y, int m)
{
    const year_month_day_last last{year{y} / month{static_cast<unsigned>(m)} / std::chrono::last};
    const double day = static_cast<double>(sys_days{last}.time_since_epoch().count()) + kUnixEpochDays;
    return day + (86400.0 - 0.001) / 86400.0;
}

TDateTime MonthStep(TDateTime moment, int delta)
{
    int y = 0;
    int m = 0;
    YearAndMonth(moment, y, m);
    m += delta;
    if (m > 12) {
        m = 1;
        ++y;
    } else if (m < 1) {
        m = 12;
        --y;
    }
    return LastMomentOfMonth(y, m);
}

std::string MonthLabel(TDateTime moment)
{
    int y = 0;
    int m = 0;
    YearAndMonth(moment, y, m);
    return ChangeLogText(kTextMonth) + " " + std::to_string(m) + "/" + std::to_string(y);
}

TFieldLabel FieldLabel(std::uint8_t kind, const std::string& code)
{
    TKindWords words;
    return FieldLabel(kind, code, words);
}

TFieldLabel FieldLabel(std::uint8_t kind, const std::string& code, TKindWords& kindWords)
{
    if (code == "v")
        return {ChangeLogText(kTextDeleted), false, false};
    if (code == "ini" || code == "pw" || code == "pw2" || code == "GUID")
        return {{}, true, false};
    if (code == "own")
        return {ChangeLogText(kTextHandover), false, false};
    if (code == "cd")
        return {ChangeLogText(kTextCreatedOn), false, true};
    if (code == "cu")
        return {ChangeLogText(kTextCreatedBy), false, true};
    if (const TField* field = FieldCatalogue.FindByDbField(kind, code))
        return {TranslateFromGerman(field->FieldName).Text, false, true};
    if (code.size() >= 2 && code[0] == 'l' && code[1] >= '0' && code[1] <= '9')
        return {ChangeLogText(kTextLink) + " " + kindWord(kindWords, std::atoi(code.c_str() + 1)), false, false};
    return {code, false, true};
}

std::string ValueText(const std::string& code, const std::string& value)
{
    std::string text = value;
    if (code == "r") {
        text.clear();
        std::size_t start = 0;
        while (start <= value.size()) {
            std::size_t end = value.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = value.size();
            const std::string line = trimStr(value.substr(start, end - start));
            if (!line.empty())
                text += (text.empty() ? "" : " ") + line;
            start = end + 1;
        }
    }
    return text.empty() ? ChangeLogText(kTextEmpty) : text;
}

TChangeLogModel::TChangeLogModel() : monthDate(nowUtc()), secondsOfDay([] { return secondsOfDayNow(); }) {}

TChangeLogModel::~TChangeLogModel()
{
    ClearChangeEntries(entries);
}

void TChangeLogModel::clearEntries()
{
    ClearChangeEntries(entries);
    // A month's list may hold hundreds of thousands of lines: their room goes back with them.
    entries.trimCapacity(0);
}

TLoadResult TChangeLogModel::loadMonth(const std::string& timeTravelFolder)
{
    clearEntries();
    if (timeTravelFolder.empty())
        return TLoadResult::NoSnapshot;
    const std::unique_ptr<TTimebackLog> log = makeTimebackLog(timeTravelFolder);
    std::string snapshot;
    if (TimebackSnapshotFor(log.get(), monthDate, snapshot) != 0 || snapshot.empty())
        return TLoadResult::NoSnapshot;
    TMiniDB past;
    past.setSaveAtOnce(false);
    if (!past.openFile(snapshot, "Clavora") || past.loadState() != TMiniDB::kLoadOk) {
        past.setPastState();
        return TLoadResult::Damaged;
    }
    past.attachChangeLog(nullptr);
    past.setPastState();
    past.setSaveAtOnce(false);
    past.setIdNotLogged(TMiniDB::kLogNone);
    std::string logFile =
        snapshot.substr(0, snapshot.size() - std::filesystem::path(snapshot).extension().string().size()) + ".tbl";
    std::error_code ec;
    if (!std::filesystem::exists(logFile, ec))
        return TLoadResult::Loaded;
    std::unique_ptr<IWaitPanel> wait;
    TReplayProgress progress;
    const auto logSize = std::filesystem::is_regular_file(logFile, ec) ? std::filesystem::file_size(logFile, ec) : 0;
    if (!ec && static_cast<std::int64_t>(logSize) >= waitPanelBytes) {
        wait = openWaitPanel(CoreText(kPleaseWaitText));
        wait->setProgressMax(kProgressSteps);
        progress = [&wait](std::int64_t read, std::int64_t all) {
            wait->setProgressPos(all > 0 ? static_cast<int>(std::min(read, all) * kProgressSteps / all) : 0);
            // The panel paints; the window stays as it is until the month is shown.
            ProcessMessagesWithoutInputCounted();
        };
    }
    if (!std::filesystem::is_regular_file(logFile, ec) ||
        !replayTimebackLog(past, logFile, monthDate, true, nullptr, &entries, progress)) {
        clearEntries();
        return TLoadResult::Damaged;
    }
    return TLoadResult::Loaded;
}

int TChangeLogModel::fillGrid(TGridCells& cells, bool twoLines, std::int32_t keepRecord, const TWorkProgress& progress)
{
    (void)keepRecord;
    const int now = secondsOfDay ? secondsOfDay() : 0;
    if (std::abs(now - lastReload) > kReloadSeconds) {
        if (MainDB && MainDB->isOpen())
            (void)MainDB->reloadDB();
        lastReload = now;
        ++reloads;
    }
    const TGridUpdate update(cells);
    cells.setRowCount(0);
    cells.setColCount(6);
    cells.setRowCount(2 * entries.count() + 2);
    cells.setFixedCols(0);
    cells.setFixedRows(1);
    cells.setCell(0, 0, blankPlusTrimRight(ChangeLogText(kTextDateTime)));
    cells.setCell(1, 0, blankPlusTrimRight(TextUser().Text));
    cells.setCell(2, 0, blankPlusTrimRight(ChangeLogText(kTextType)));
    cells.setCell(3, 0, blankPlusTrimRight(ChangeLogText(kTextName)));

    // Per fill, not per row: the client's kind words, the labels of the field codes, the users' names and what the
    // logged-in user may see of a record.
    TKindWords words;
    std::map<std::pair<std::uint8_t, std::string>, TFieldLabel> labels;
    std::unordered_map<std::int32_t, std::string> userNames;
    std::unordered_map<std::int32_t, bool> visible;

    int next = 1;
    std::uint32_t colour = 0;
    for (int i = 0; i < entries.count(); ++i) {
        if (progress)
            progress(i, entries.count());
        const auto* entry = static_cast<const TChangeEntry*>(entries.objects(i));
        if (!entry)
            continue;
        const auto record = static_cast<std::int32_t>(entry->recordId);
        const auto user = static_cast<std::int32_t>(entry->userId);
        if ((recordFilter != 0 && recordFilter != record) || (userFilter != 0 && userFilter != user))
            continue;
        if (MainDB && MainDB->lineOfId(record) >= 0) {
            const auto [seen, first] = visible.try_emplace(record, false);
            if (first)
                seen->second = ViewShowsItem(record);
            if (!seen->second)
                continue;
        }
        const std::vector<std::string> items = splitCommaText(entries.strings(i));
        std::map<std::string, std::string> values;
        for (const std::string& item : items) {
            const std::size_t eq = item.find('=');
            if (eq != std::string::npos)
                values.emplace(item.substr(0, eq), item.substr(eq + 1));
        }
        int used = 0;
        int col = 4;
        for (const std::string& item : items) {
            const std::size_t eq = item.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == item.size())
                continue;
            std::string code = item.substr(0, eq);
            std::string value = decodedValue(code, item.substr(eq + 1));
            if (code.size() > 4 && code.ends_with("_old")) {
                const std::string plain = code.substr(0, code.size() - 4);
                if (values.count(plain) != 0)
                    continue;
                code = plain;
                value.clear();
            }
            const auto kind = static_cast<std::uint8_t>(entry->kind);
            auto [known, first] = labels.try_emplace({kind, code});
            if (first)
                known->second = FieldLabel(kind, code, words);
            const TFieldLabel& label = known->second;
            if (label.hidden)
                continue;
            used = std::max(used, 1);
            if (cells.colCount() < col + 2)
                cells.setColCount(col + 2);
            cells.setCell(col, next, blankPlusTrimRight(label.label));
            ++col;
            if (label.showValue) {
                cells.setCell(col, next, blankPlusTrimRight(ValueText(code, value)));
                if (twoLines) {
                    const auto old = values.find(code + "_old");
                    cells.setCell(col - 1, next + 1, blankPlusTrimRight(ChangeLogText(kTextBefore)));
                    cells.setCell(col, next + 1,
                                  blankPlusTrimRight(ValueText(
                                      code, old != values.end() ? decodedValue(code, old->second) : std::string())));
                    used = 2;
                }
            }
            ++col;
        }
        if (used == 0)
            continue;
        colour = colour == 0 ? kRowColour : 0;
        for (int r = next; r < next + used; ++r) {
            cells.setObject(0, r, record);
            cells.setObject(1, r, static_cast<TGridObject>(colour));
            cells.setObject(2, r, user);
        }
        cells.setCell(0, next, localTimeText(entry->time));
        if (MainDB) {
            if (user != 0) {
                const auto [name, first] = userNames.try_emplace(user);
                if (first)
                    name->second = blankPlusTrimRight(MainDB->getName(user));
                cells.setCell(1, next, name->second);
            } else {
                cells.setCell(1, next, blankPlusTrimRight(std::string()));
            }
            cells.setCell(3, next, blankPlusTrimRight(MainDB->getDisplayName(record)));
        }
        cells.setCell(2, next, blankPlusTrimRight(kindWord(words, entry->kind)));
        for (int r = next; r < next + used; ++r)
            cells.fitRow(r);
        next += used;
    }
    if (next > 1)
        cells.setRowCount(next);
    for (int col = 4; col < cells.colCount(); ++col)
        cells.setCell(col, 0, blankPlusTrimRight(ChangeLogText(col % 2 == 0 ? kTextFieldOrAction : kTextContent)));
    if (progress)
        progress(entries.count(), entries.count());
    return next - 1;
}

} // namespace changelog
