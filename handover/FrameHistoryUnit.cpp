#include "handover/FrameHistoryUnit.h"

#include "foundation/Base32.h"
#include "foundation/CommaText.h"
#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "shell/ProgramFiles.h"
#include "shell/DesktopServices.h"
#include "shell/ShellPages.h"
#include "shell/ShellWait.h"
#include "shell/TimeTravelStart.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/ReceiptIndex.h"
#include "store/StockUnit.h"
#include "store/TimeBackUnit.h"
#include "tables/ViewState.h"
#include "handover/TransferTexts.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>

#include <sys/stat.h>

namespace history
{

namespace
{

TLngUnitTexts& historyTexts()
{
    static TLngUnitTexts table(
        "FrameHistory",
        {
            {0, "FrameHistory"},
            {kTextAction, "Aktion"},
            {kTextNew, "Neu"},
            {kTextRenamed, "Umbenannt"},
            {kTextDeleted, "L\xC3\xB6schung"},
            {kTextReallyDelete, "Markierte Zeilen wirklich unwiederbringlich l\xC3\xB6schen?"},
            {kTextOldName, "alter Name"},
            {kTextNoEntries, "keine Eintr\xC3\xA4ge gefunden"},
            {8, "Das Protokoll enth\xC3\xA4lt keine Daten zum Drucken."},
            {9, "Protokoll"},
            {10, "Protokoll f\xC3\xBCr %1"},
            {kTextChooseType, "Bitte w\xC3\xA4hlen Sie einen Typ aus."},
            {kTextNameNotFound, "Es wurde kein Eintrag unter diesem Namen gefunden."},
            {14, "alle Eintr\xC3\xA4ge"},
            {15, "nur die markierten Eintr\xC3\xA4ge"},
            {kTextDeleteEntry, "Eintrag l\xC3\xB6schen"},
            {kTextNewStock, "Bestand neu"},
            {kTextIssueReturn, "Ausgabe/R\xC3\xBC"
                               "cknahme"},
            {kTextNoRowsMarked, "Es sind keine Zeilen markiert."},
            {kTextInventory, "Inventur"},
            {kTextIssuePrefix, "Ausg."},
            {kTextReturnPrefix, "R\xC3\xBC"
                                "ck."},
            {kTextKeyNotShown, "Der Schl\xC3\xBCssel kann nicht angezeigt werden.#13#Eventuell ist gerade ein "
                               "anderer Schl\xC3\xBCssel in Bearbeitung."},
            {kTextChooseHolderRow, "Bitte w\xC3\xA4hlen Sie einen bestimmten Eintrag in der Besitzer-Liste#13#und "
                                   "klicken Sie dann auf R\xC3\xBC"
                                   "cknahme."},
            {kTextTimeTravelNotStarted, "Die Zeitreise konnte nicht gestartet werden:"},
            {kTextTip, "Tipp:#13#W\xC3\xA4hlen Sie auf einer anderen Karteikarte einen Datensatz und klicken Sie "
                       "dann dort auf den \"Protokoll\"-Knopf."},
        });
    return table;
}

// Handover kinds as the digit after "Trans".
constexpr int kTransOrder = 1;
constexpr int kTransIssue = 2;
constexpr int kTransReturn = 3;
constexpr int kTransDefect = 4;
constexpr int kTransLoss = 5;
constexpr int kTransFound = 6;
constexpr int kTransRevoked = 7;

// The handover kind of a "Trans" + digit action with digit 1..7; 0 otherwise.
int handoverKindOf(std::string_view action)
{
    if (action.size() != 6 || action.substr(0, 5) != "Trans")
        return 0;
    const int k = action[5] - '0';
    return k >= kTransOrder && k <= kTransRevoked ? k : 0;
}

std::string nthOfList(const std::string& list, int n)
{
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t semi = list.find(';', start);
        if (semi == std::string::npos)
            return {};
        start = semi + 1;
    }
    const std::size_t end = list.find(';', start);
    return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string valueOr(const std::map<std::string, std::string>& items, const std::string& key)
{
    const auto it = items.find(key);
    return it == items.end() ? std::string() : it->second;
}

// "stock" with its first "/" as " / " (unless a blank stands before it).
std::string stockText(std::string stock)
{
    const std::size_t slash = stock.find('/');
    if (slash != std::string::npos && (slash == 0 || stock[slash - 1] != ' '))
        stock.replace(slash, 1, " / ");
    return stock;
}

std::string termFilter(const THistoryDataTermRec& term)
{
    std::string filter;
    HistoryFilter(filter, term.itemClass, term.id);
    return filter;
}

// A line's items as its comma text splits them, split once; the first item of a key counts.
// A stored stamp's shown date (the stored day itself when it shows as none) followed by its time, hours and minutes.
std::string withStoredTime(std::string date, std::string_view stored)
{
    if (date.empty())
        date = std::string(stored.substr(0, 10));
    std::size_t at = 10;
    while (at < stored.size() && (stored[at] < '0' || stored[at] > '9'))
        ++at;
    if (at < stored.size())
        date.append(" ").append(stored.substr(at, 5));
    return date;
}

class TLineItems
{
public:
    explicit TLineItems(std::string_view line) : m_items(splitCommaText(line)) {}
    const std::string* find(std::string_view key) const
    {
        for (const std::string& item : m_items)
            if (item.size() > key.size() && item[key.size()] == '=' && item.compare(0, key.size(), key) == 0)
                return &item;
        return nullptr;
    }
    bool has(std::string_view key) const { return find(key) != nullptr; }
    std::string value(std::string_view key) const
    {
        const std::string* item = find(key);
        return item ? item->substr(key.size() + 1) : std::string();
    }
    const std::vector<std::string>& items() const { return m_items; }

private:
    std::vector<std::string> m_items;
};

// What the pairing and the order of writing need of a listed line, read with its row.
struct TLineFacts {
    bool handover = false; // the line names "a=Trans"
    int kind = 0;          // its handover kind
    std::string when;      // its "d" as the date column shows it
    std::string lig;
    std::string prelig;
    THistoryDataTermRec item;   // class and id
    THistoryDataTermRec holder; // class and id
    std::string written;        // "d2", else "d"; only when the lines come from several years
};

// The texts every row repeats, made once a fill: the language's words, the shown dates of each day and the names
// of the record and the users.
class TRowTexts
{
public:
    TRowTexts()
        : m_pieces(" " + CoreText(55) + ")"), m_returnPrefix(HistoryText(kTextReturnPrefix) + " "),
          m_issuePrefix(HistoryText(kTextIssuePrefix) + " "), m_oldName(HistoryText(kTextOldName) + ": ")
    {
    }
    const std::string& pieces() const { return m_pieces; }
    const std::string& returnPrefix() const { return m_returnPrefix; }
    const std::string& issuePrefix() const { return m_issuePrefix; }
    const std::string& oldName() const { return m_oldName; }

    // HistoryDateText, each day's shown date made once.
    std::string date(std::string_view stored)
    {
        std::string text;
        if (stored.size() >= 10) {
            const std::string_view day = stored.substr(0, 10);
            auto known = m_days.find(day);
            if (known == m_days.end())
                known = m_days.emplace(std::string(day), isoDateToDisplayText(day)).first;
            text = known->second;
        }
        return withStoredTime(std::move(text), stored);
    }
    const std::string& action(const std::string& action)
    {
        auto known = m_actions.find(action);
        if (known == m_actions.end())
            known = m_actions.emplace(action, HistoryActionName(action)).first;
        return known->second;
    }
    // HistoryTermName of a record every row names (the page's record, the users), looked up once.
    std::string recurringName(const THistoryDataTermRec& term)
    {
        if (term.id == 0)
            return HistoryTermName(term);
        const std::pair<std::int64_t, std::int64_t> key{term.itemClass, term.id};
        const auto known = m_names.find(key);
        if (known != m_names.end() && known->second.stored == term.name)
            return known->second.shown;
        std::string shown = HistoryTermName(term);
        m_names[key] = {term.name, shown};
        return shown;
    }

private:
    struct TName {
        std::string stored;
        std::string shown;
    };
    struct TDayHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::string m_pieces;
    std::string m_returnPrefix;
    std::string m_issuePrefix;
    std::string m_oldName;
    std::unordered_map<std::string, std::string, TDayHash, std::equal_to<>> m_days;
    std::unordered_map<std::string, std::string> m_actions;
    std::map<std::pair<std::int64_t, std::int64_t>, TName> m_names;
};

// Where each year's lines start and end among the listed ones: [first, end) of each run of one year.
std::vector<std::pair<int, int>> yearRuns(const TStringList& lines)
{
    std::vector<std::pair<int, int>> runs;
    int runYear = -1;
    for (int i = 0; i < lines.count(); ++i) {
        const auto reference = static_cast<std::int32_t>(lines.objectInt(i));
        // A line beyond the indices a reference can name carries 0: it stays in the run before it.
        const int year = reference != 0 ? HistoryReferenceYear(reference) : runYear;
        if (runs.empty() || year != runYear)
            runs.emplace_back(i, i);
        runs.back().second = i + 1;
        runYear = year;
    }
    return runs;
}

// The listed lines (indices) in the order they were written. Each year's log is already in that order; a handover
// dated in an earlier year goes to that year's log, behind lines written long after it. The logs are merged by the
// time of writing ("d2" of a handover line, whose "d" is the date the user chose; else "d"), each keeping its own
// order, so that the pairing below looks across years as it does within one. Equal times keep the older year first.
std::vector<int> writeOrder(std::vector<std::pair<int, int>> runs, const std::vector<TLineFacts>& facts)
{
    const int count = static_cast<int>(facts.size());
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(count));
    if (runs.size() <= 1) {
        for (int i = 0; i < count; ++i)
            order.push_back(i);
        return order;
    }
    while (static_cast<int>(order.size()) < count) {
        std::pair<int, int>* next = nullptr;
        for (auto& run : runs)
            if (run.first < run.second && (!next || facts[static_cast<std::size_t>(run.first)].written <
                                                        facts[static_cast<std::size_t>(next->first)].written))
                next = &run;
        order.push_back(next->first++);
    }
    return order;
}

// What a line written later (forward) or earlier (backward) says about the partner of an issue or return.
enum class TPartnerVerdict { NotIt, Found, Stop };

// Lines that name the holdings' GUIDs ("lig" made, "prelig" ended) match by them alone: a holding ended by a loss
// has no return, even when the same holder later got and returned the key again. Older lines without GUIDs match the
// nearest line that names both record and partner with the wanted kind; going forward, a loss of them ends the search.
TPartnerVerdict partnerVerdict(const std::string& line, const TLineFacts& other, const std::string& guid,
                               const std::string& itemFilter, const std::string& holderFilter, bool forward,
                               std::string& when)
{
    if (!other.handover || line.find(itemFilter) == std::string::npos)
        return TPartnerVerdict::NotIt;
    const int wanted = forward ? kTransReturn : kTransIssue;
    if (guid.empty() && line.find(holderFilter) == std::string::npos)
        return TPartnerVerdict::NotIt;
    if (!guid.empty() && (forward ? other.prelig : other.lig) != guid)
        return TPartnerVerdict::NotIt;
    if (other.kind == wanted) {
        when = other.when;
        return TPartnerVerdict::Found;
    }
    return forward && other.kind == kTransLoss ? TPartnerVerdict::Stop : TPartnerVerdict::NotIt;
}

// The record filters ("=c=<class>;i=<id>;") a line contains, each once: every place where one starts.
std::vector<std::string> filtersIn(const std::string& line)
{
    std::vector<std::string> filters;
    const auto number = [&line](std::size_t at) {
        if (at < line.size() && line[at] == '-')
            ++at;
        const std::size_t first = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            ++at;
        return at > first ? at : std::string::npos;
    };
    for (std::size_t at = line.find("=c="); at != std::string::npos; at = line.find("=c=", at + 1)) {
        std::size_t end = number(at + 3);
        if (end == std::string::npos || line.compare(end, 3, ";i=") != 0)
            continue;
        end = number(end + 3);
        if (end == std::string::npos || end >= line.size() || line[end] != ';')
            continue;
        std::string filter = line.substr(at, end + 1 - at);
        if (std::find(filters.begin(), filters.end(), filter) == filters.end())
            filters.push_back(std::move(filter));
    }
    return filters;
}

std::string pairKey(const std::string& a, const std::string& b)
{
    return a < b ? a + b : b + a;
}

// The partners of a page's issues and returns, found in one pass: the handover lines indexed by the GUIDs they name
// and by each pair of records they name, in the order they were written. Each row then looks only at the lines that
// can be its partner, nearest first, and judges them as a search through all lines would.
class THandoverPartners
{
public:
    THandoverPartners(const TStringList& lines, const std::vector<int>& order, const std::vector<TLineFacts>& facts)
        : m_lines(lines), m_order(order), m_facts(facts)
    {
        for (std::size_t p = 0; p < order.size(); ++p) {
            const TLineFacts& line = facts[static_cast<std::size_t>(order[p])];
            if (!line.handover)
                continue;
            const int at = static_cast<int>(p);
            if (!line.lig.empty())
                m_byLig[line.lig].push_back(at);
            if (!line.prelig.empty())
                m_byPrelig[line.prelig].push_back(at);
        }
    }

    // The date and time of the line that ended the issue's holding (forward) or made the returned holding
    // (backward), for the line at position `at` of the lines in the order they were written.
    std::string match(int at, const TLineFacts& line, bool forward) const
    {
        if (line.item.id == 0 || line.holder.id == 0)
            return {};
        const std::string& guid = forward ? line.lig : line.prelig;
        const std::string itemFilter = termFilter(line.item);
        const std::string holderFilter = termFilter(line.holder);
        std::string when;
        const auto verdict = [&](int p) {
            const auto index = static_cast<std::size_t>(m_order[static_cast<std::size_t>(p)]);
            return partnerVerdict(m_lines.strings(static_cast<int>(index)), m_facts[index], guid, itemFilter,
                                  holderFilter, forward, when);
        };
        // A record of no class has a filter of its id alone, which the index does not know: all lines are looked at.
        const bool indexed = !guid.empty() || (itemFilter.rfind("=c=", 0) == 0 && holderFilter.rfind("=c=", 0) == 0);
        if (!indexed) {
            const int step = forward ? 1 : -1;
            for (int p = at + step; p >= 0 && p < static_cast<int>(m_order.size()); p += step)
                if (const TPartnerVerdict v = verdict(p); v != TPartnerVerdict::NotIt)
                    return v == TPartnerVerdict::Found ? when : std::string();
            return {};
        }
        const auto& index = !guid.empty() ? (forward ? m_byPrelig : m_byLig) : byPair();
        const auto found = index.find(!guid.empty() ? guid : pairKey(itemFilter, holderFilter));
        if (found == index.end())
            return {};
        const std::vector<int>& candidates = found->second;
        if (forward) {
            for (auto it = std::upper_bound(candidates.begin(), candidates.end(), at); it != candidates.end(); ++it)
                if (const TPartnerVerdict v = verdict(*it); v != TPartnerVerdict::NotIt)
                    return v == TPartnerVerdict::Found ? when : std::string();
        } else {
            for (auto it = std::lower_bound(candidates.begin(), candidates.end(), at); it != candidates.begin();)
                if (const TPartnerVerdict v = verdict(*--it); v != TPartnerVerdict::NotIt)
                    return v == TPartnerVerdict::Found ? when : std::string();
        }
        return {};
    }

private:
    using TIndex = std::unordered_map<std::string, std::vector<int>>;
    // Lines written with the holdings' GUIDs need no pairs: the index of pairs is made when an older line asks.
    const TIndex& byPair() const
    {
        if (!m_byPair) {
            m_byPair.emplace();
            for (std::size_t p = 0; p < m_order.size(); ++p) {
                const auto index = static_cast<std::size_t>(m_order[p]);
                if (!m_facts[index].handover)
                    continue;
                const std::vector<std::string> filters = filtersIn(m_lines.strings(static_cast<int>(index)));
                for (std::size_t a = 0; a < filters.size(); ++a)
                    for (std::size_t b = a; b < filters.size(); ++b)
                        (*m_byPair)[pairKey(filters[a], filters[b])].push_back(static_cast<int>(p));
            }
        }
        return *m_byPair;
    }

    const TStringList& m_lines;
    const std::vector<int>& m_order;
    const std::vector<TLineFacts>& m_facts;
    TIndex m_byLig;
    TIndex m_byPrelig;
    mutable std::optional<TIndex> m_byPair;
};

THistoryChooser& chooser()
{
    static THistoryChooser c;
    return c;
}

} // namespace

std::string HistoryText(int n)
{
    return transfer::withBreaks(historyTexts().text(n));
}

std::array<std::string, kHistoryColumnCount> HistoryHeadings()
{
    std::string record = lngNumberedText(kLngRecordHeading);
    return {CoreText(48),
            HistoryText(kTextAction),
            record,
            CoreText(94),
            TextHolder().Text,
            HistoryText(kTextNewStock),
            HistoryText(kTextIssueReturn),
            TextUser().Text,
            TranslateFromGerman("Bemerkung").Text};
}

std::string HistoryActionName(std::string_view action)
{
    if (action == "New")
        return HistoryText(kTextNew);
    if (action == "Ren")
        return HistoryText(kTextRenamed);
    if (action == "Del")
        return HistoryText(kTextDeleted);
    if (action == "Inv")
        return HistoryText(kTextInventory);
    if (action == "Total")
        return TranslateFromGerman("Anzahl").Text;
    if (const int k = handoverKindOf(action))
        return nthOfList(CoreText(47), k - 1);
    return std::string(action);
}

bool HistoryActionShown(std::string_view action, const THistoryFilter& filter)
{
    if (action == "New")
        return filter.created;
    if (action == "Ren")
        return filter.renamed;
    if (action == "Del")
        return filter.deleted;
    if (action == "Inv" || action == "Total")
        return filter.quantities;
    switch (handoverKindOf(action)) {
    case kTransIssue:
    case kTransReturn:
    case kTransLoss:
    case kTransFound:
        return filter.handovers;
    case kTransOrder:
    case kTransDefect:
    case kTransRevoked:
        return filter.quantities;
    default:
        return true;
    }
}

std::string HistoryDateText(std::string_view stored)
{
    return withStoredTime(isoDateToDisplayText(stored), stored);
}

std::string HistoryTermName(const THistoryDataTermRec& term)
{
    if (term.id != 0)
        if (TMiniDB* db = transfer::openDatabase()) {
            const auto id = static_cast<std::int32_t>(term.id);
            std::string name = term.itemClass == kKindKey ? db->getDisplayName(id) : db->getField(id, "n");
            if (!name.empty())
                return name;
        }
    if (term.name.empty())
        return "-";
    if (term.name == kHistoryDeletedName)
        return lngNumberedText(kLngAnonymisedPerson);
    return term.name;
}

std::map<std::string, std::string> HistoryItems(std::string_view line)
{
    std::map<std::string, std::string> items;
    for (const std::string& item : splitCommaText(line)) {
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos)
            items.emplace(item.substr(0, eq), item.substr(eq + 1));
    }
    return items;
}

std::vector<THistoryRow> BuildHistoryRows(std::int64_t cls, const TStringList& lines, const THistoryFilter& filter)
{
    return BuildHistoryRows(cls, lines, filter, {}).value_or(std::vector<THistoryRow>{});
}

bool BuildHistoryRows(std::int64_t cls, const TStringList& lines, const THistoryFilter& filter,
                      const THistorySteps& steps, IHistoryRows& rows)
{
    // Each line is split once: its row and what its pairing needs come from the one reading, and the texts every
    // row repeats are made once. The pairing then looks up each row's partner in the index.
    constexpr std::int64_t kReadShare = 85;
    const int count = lines.count();
    const std::int64_t total = 100 * std::int64_t{std::max(count, 1)};
    const auto tell = [&steps, total](std::int64_t done) {
        if (steps.progress)
            steps.progress(done, total);
    };
    const auto stopped = [&steps] { return steps.stop && steps.stop(); };
    const std::vector<std::pair<int, int>> runs = yearRuns(lines);
    const bool severalYears = runs.size() > 1;
    std::vector<TLineFacts> facts(static_cast<std::size_t>(count));
    std::vector<int> rowOfLine(static_cast<std::size_t>(count), -1);
    int made = 0;
    TRowTexts texts;
    for (int i = 0; i < count; ++i) {
        if (i % kHistoryStepLines == 0) {
            tell(kReadShare * i);
            if (stopped())
                return false;
        }
        const std::string& line = lines.strings(i);
        const TLineItems items(line);
        THistoryLineInfoRec info;
        (void)ParseHistoryItems(items.items(), info);
        TLineFacts& fact = facts[static_cast<std::size_t>(i)];
        fact.handover = line.find("a=Trans") != std::string::npos;
        if (fact.handover) {
            fact.kind = handoverKindOf(items.value("a"));
            fact.when = texts.date(items.value("d"));
            fact.lig = items.value("lig");
            fact.prelig = items.value("prelig");
            // The filters need class and id alone.
            fact.item = {info.item.id, info.item.itemClass, {}};
            fact.holder = {info.holder.id, info.holder.itemClass, {}};
        }
        if (severalYears) {
            fact.written = items.value("d2");
            if (fact.written.empty())
                fact.written = items.value("d");
        }
        if (line.empty() || !items.has("d") || !HistoryActionShown(info.action, filter))
            continue;
        std::string marking = items.value("emb");
        if (cls == kKindKey && !filter.marking.empty() && upperCaseQuick(marking) != filter.marking)
            continue;
        std::string action = texts.action(info.action);
        std::string pieces = items.value("cnt").substr(0, 23);
        if (!pieces.empty()) {
            if (info.action == "Total") {
                if (pieces[0] != '-')
                    pieces.insert(0, "+");
                action.append(" (").append(pieces).append(texts.pieces());
            } else if (pieces != "1") {
                action.append(" (").append(pieces).append(texts.pieces());
            }
        }
        THistoryRow row;
        row.reference = static_cast<std::int32_t>(lines.objectInt(i));
        row.cells[0] = texts.date(info.date);
        row.cells[1] = std::move(action);
        row.cells[2] = texts.recurringName(info.item);
        row.cells[3] = std::move(marking);
        row.cells[4] = HistoryTermName(info.holder);
        row.cells[5] = stockText(items.value("stock"));
        row.cells[7] = texts.recurringName(info.user);
        row.cells[8] = info.action == "Ren" ? texts.oldName() + items.value("oldName") : items.value("r");
        rowOfLine[static_cast<std::size_t>(i)] = made++;
        rows.add(std::move(row));
    }
    if (stopped())
        return false;

    // The issue/return column: each issue's return, each return's issue.
    const std::vector<int> order = writeOrder(runs, facts);
    std::vector<int> positions(order.size());
    for (std::size_t p = 0; p < order.size(); ++p)
        positions[static_cast<std::size_t>(order[p])] = static_cast<int>(p);
    const THandoverPartners partners(lines, order, facts);
    for (int i = 0; i < count; ++i) {
        if (i % kHistoryStepLines == 0) {
            tell(kReadShare * count + (100 - kReadShare) * std::int64_t{i});
            if (stopped())
                return false;
        }
        const int row = rowOfLine[static_cast<std::size_t>(i)];
        const TLineFacts& fact = facts[static_cast<std::size_t>(i)];
        if (row < 0 || (fact.kind != kTransIssue && fact.kind != kTransReturn))
            continue;
        const bool issue = fact.kind == kTransIssue;
        std::string when = partners.match(positions[static_cast<std::size_t>(i)], fact, issue);
        if (!when.empty())
            rows.setPartner(row, (issue ? texts.returnPrefix() : texts.issuePrefix()) + std::move(when));
    }
    tell(total);
    return true;
}

std::optional<std::vector<THistoryRow>> BuildHistoryRows(std::int64_t cls, const TStringList& lines,
                                                         const THistoryFilter& filter, const THistorySteps& steps)
{
    struct TList : IHistoryRows {
        void add(THistoryRow&& row) override { rows.push_back(std::move(row)); }
        void setPartner(int row, std::string text) override
        {
            rows[static_cast<std::size_t>(row)].cells[6] = std::move(text);
        }
        std::vector<THistoryRow> rows;
    } list;
    if (!BuildHistoryRows(cls, lines, filter, steps, list))
        return std::nullopt;
    return std::move(list.rows);
}

// ---- the search ----

void setHistoryChooser(THistoryChooser c)
{
    chooser() = std::move(c);
}

bool IsWholeClientName(std::string_view typed)
{
    return typed == "*alles" || typed == "*everything";
}

std::optional<THistoryTarget> FindHistoryTarget(std::int64_t cls, std::string_view typed)
{
    TStringList found;
    CollectHistoryNames(cls, upperCaseQuick(std::string(typed)), found);
    std::vector<THistoryName> names;
    for (int i = 0; i < found.count(); ++i)
        names.push_back({found.strings(i), static_cast<std::int32_t>(found.objectInt(i))});
    if (names.empty()) {
        showInfo(HistoryText(kTextNameNotFound));
        return std::nullopt;
    }
    std::int32_t id = 0;
    std::string historyName;
    if (names.size() == 1) {
        id = names[0].id;
        historyName = names[0].name;
    } else {
        id = chooser() ? chooser()(names) : 0;
        if (id == -1) {
            THistoryTarget every{cls, 0, std::string(typed), {}};
            for (const THistoryName& n : names)
                every.all.push_back(n.id);
            return every;
        }
        for (const THistoryName& n : names)
            if (n.id == id)
                historyName = n.name;
    }
    if (id <= 0)
        return std::nullopt;
    std::string name = CurrentRecordName(cls, id);
    return THistoryTarget{cls, id, name.empty() ? historyName : name, {}};
}

std::string CurrentRecordName(std::int64_t cls, std::int32_t id)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db || id == 0)
        return {};
    return cls == kKindKey ? db->getDisplayName(id) : db->getField(id, "n");
}

std::vector<std::string> NamesOfClass(std::int64_t cls)
{
    std::vector<std::string> names;
    TMiniDB* db = transfer::openDatabase();
    if (!db || cls <= 0 || cls > 255)
        return names;
    TItemList ids;
    (void)db->listIdsOfClass(static_cast<std::uint8_t>(cls), ids);
    std::set<std::string> seen;
    for (int i = 0; i < ids.count(); ++i) {
        std::string name = CurrentRecordName(cls, static_cast<std::int32_t>(ids.get(i)));
        if (!name.empty() && seen.insert(name).second)
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> MarkingsOfKeyNamed(std::string_view typed)
{
    std::vector<std::string> markings;
    const std::string name(trimBlanks(typed));
    if (name.empty() || !transfer::openDatabase())
        return markings;
    TStringList found;
    CollectHistoryNames(kKindKey, upperCaseQuick(name), found);
    const std::string wanted = upperCaseQuick(name);
    std::int32_t key = 0;
    for (int i = 0; i < found.count(); ++i) {
        if (upperCaseQuick(found.strings(i)) != wanted)
            continue;
        const auto id = static_cast<std::int32_t>(found.objectInt(i));
        if (key != 0 && key != id)
            return markings; // two keys of that name
        key = id;
    }
    if (key == 0)
        return markings;
    TStringList stamps;
    FillStampList(key, stamps);
    for (int i = 0; i < stamps.count(); ++i)
        markings.push_back(stamps.strings(i));
    auto holdings = LoadHoldersOf(key, 0, false);
    for (const auto& holding : *holdings)
        if (!holding->copyId.empty() && std::find(markings.begin(), markings.end(), holding->copyId) == markings.end())
            markings.push_back(holding->copyId);
    return markings;
}

// ---- the page seen from other views ----

namespace
{

THistoryClearHook& clearHook()
{
    static THistoryClearHook hook;
    return hook;
}

} // namespace

void setHistoryClearHook(THistoryClearHook hook)
{
    clearHook() = std::move(hook);
}

void ClearHistoryIfShowing(std::int32_t a, std::int32_t b)
{
    if (clearHook())
        clearHook()(a, b);
}

// ---- the selected line ----

std::string THistoryLine::item(const std::string& key) const
{
    return valueOr(items, key);
}

std::string THistoryLine::holdingGuid() const
{
    std::string guid = item("lig");
    return guid.empty() ? item("prelig") : guid;
}

bool ReadHistoryLine(std::int32_t reference, THistoryLine& line)
{
    line = {};
    line.reference = reference;
    GetHistoryLine(line.text, reference);
    if (line.text.empty())
        return false;
    line.items = HistoryItems(line.text);
    return ParseHistoryLine(line.text, line.info) && line.items.count("d") != 0;
}

namespace
{

// The holding an issue made still stands, not returned, lost or otherwise ended: found by the GUID the line names,
// else (a line written without one) any holding of that holder. Without a holder the keys page asks which row.
bool issueStillHeld(const THistoryLine& line)
{
    const std::int64_t key = line.info.item.id;
    if (const std::string guid = line.item("lig"); !guid.empty())
        return LoadHoldersOf(key, 0, false)->findByGuid(guid) != nullptr;
    const std::int64_t holder = line.info.holder.id;
    return holder == 0 || !LoadHoldersOf(key, holder, false)->empty();
}

} // namespace

THistoryButtons HistoryButtonsFor(const THistoryLine* line)
{
    THistoryButtons buttons;
    if (!line)
        return buttons;
    buttons.gotoKey = line->info.item.itemClass == kKindKey;
    buttons.returnKey = buttons.gotoKey && line->info.action == "Trans2" && issueStillHeld(*line);
    buttons.gotoPerson = line->info.holder.itemClass == kKindPerson || line->info.item.itemClass == kKindPerson;
    return buttons;
}

void HistoryJumpToKey(const THistoryLine& line, int mode)
{
    if (line.info.item.itemClass != kKindKey)
        return;
    const auto key = static_cast<std::int32_t>(line.info.item.id);
    // The line names its holding: a holder with more holdings of the key (a part returned, another issue) must not
    // be asked which one is meant.
    if (const std::string guid = line.holdingGuid(); !guid.empty()) {
        const auto holdings = LoadHoldersOf(key, 0, false);
        if (const TOwnerInfo* holding = holdings->findByGuid(guid)) {
            if (ShowKeyHoldingOfLine(holding, mode) == 0 && viewState().CurrentKeyId() != key)
                showInfo(HistoryText(kTextKeyNotShown));
            return;
        }
    }
    const std::uint8_t answer = ShowKeyHolding(key, static_cast<std::int32_t>(line.info.holder.id), {}, {}, mode);
    if (mode == 3 && answer == 2)
        showInfo(HistoryText(kTextChooseHolderRow));
    else if (viewState().CurrentKeyId() != key)
        showInfo(HistoryText(kTextKeyNotShown));
}

void HistoryJumpToPerson(const THistoryLine& line)
{
    std::int64_t person = 0;
    if (line.info.item.itemClass == kKindPerson)
        person = line.info.item.id;
    else if (line.info.holder.itemClass == kKindPerson)
        person = line.info.holder.id;
    (void)ShowItemInItsPage(static_cast<std::int32_t>(person), true);
}

std::optional<TReceiptPlace> FindHistoryReceipt(const THistoryLine& line)
{
    const std::string guid = line.holdingGuid();
    if (guid.empty())
        return std::nullopt;
    if (line.info.item.id != 0) {
        auto holdings = LoadHoldersOf(line.info.item.id, line.info.holder.id, true);
        if (const TOwnerInfo* holding = holdings->findByGuid(guid); holding && !holding->receiptGuid.empty())
            return TReceiptPlace{holding->receiptGuid, holding->receiptDate, holding->date};
    }
    const auto found = FindPdfReceipts(guid);
    if (!found || found->count() == 0)
        return std::nullopt;
    const TPdfGuidAndLineGuid* entry = nullptr;
    if (const int kind = TransKindOf(line.info.action))
        for (const TPdfGuidAndLineGuid* e : found->entries())
            if (e->kind == kind) {
                entry = e;
                break;
            }
    if (!entry)
        entry = found->item(0);
    return TReceiptPlace{guidToStr(entry->pdfGuid), entry->pdfDate, entry->pdfDate};
}

bool IsBareFileStem(std::string_view stem)
{
    return !stem.empty() && stem.find('/') == std::string_view::npos && stem.find('\\') == std::string_view::npos &&
           stem.find("..") == std::string_view::npos;
}

bool IsOpenableDocument(const std::string& path)
{
    struct stat st {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return false;
    const std::string name = std::filesystem::path(path).filename().string();
    constexpr std::string_view launcher = ".desktop";
    return !endsWithIgnoringAsciiCase(name, launcher);
}

bool OpenHistoryReceipt(const THistoryLine& line)
{
    if (line.holdingGuid().empty())
        return false;
    std::optional<TReceiptPlace> place;
    (void)ShowPleaseWait();
    place = FindHistoryReceipt(line);
    HidePleaseWait();
    std::string file;
    if (place && IsBareFileStem(place->stem))
        file = FindFileByBaseName(place->stem, place->date1, place->date2, false, false);
    if (!IsOpenableDocument(file)) {
        showInfoNumbered(kLngReceiptNotFound);
        return false;
    }
    const auto& open = desktopServices().openAddress;
    return open && open(file);
}

void ShowHistoryDetails(const THistoryLine& line)
{
    const std::string number = line.item("sqnr");
    if (!number.empty())
        showInfo(TranslateFromGerman("Beleg").Text + ": " + number);
}

TDateTime HistoryLineMoment(const THistoryLine& line)
{
    // The line is written inside the change's bracket, before its records are saved and logged.
    constexpr TDateTime kSaveAllowance = 10.0 / (24 * 60 * 60);
    const std::string utcText = line.item("utc");
    TDateTime utc = utcText.empty() ? 0 : base32ToDouble(std::string_view(utcText).substr(0, 15));
    if (utc == 0 || !std::isfinite(utc)) {
        // "yyyy-mm-dd hh:nn:ss" in local time, to the end of its second.
        const std::string stamp = line.item("d");
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (std::sscanf(stamp.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3)
            return 0;
        const auto date = encodeDate(year, month, day);
        if (!date)
            return 0;
        std::size_t digit = 10;
        while (digit < stamp.size() && !std::isdigit(static_cast<unsigned char>(stamp[digit])))
            ++digit;
        (void)std::sscanf(stamp.c_str() + std::min(digit, stamp.size()), "%2d:%2d:%2d", &hour, &minute, &second);
        const TDateTime local = *date + (hour * 3600 + minute * 60 + second + 1) / 86400.0;
        utc = local + (local - utcToLocal(local));
    }
    return utc + kSaveAllowance;
}

std::string HistoryLineItems(const THistoryLine& line)
{
    std::string items;
    for (const std::int64_t id : {line.info.holder.id, line.info.item.id})
        if (id > 0 && id <= INT32_MAX)
            items += (items.empty() ? "" : ";") + std::to_string(id);
    return items;
}

bool HistoryTimeTravel(const THistoryLine& line)
{
    const TDateTime moment = HistoryLineMoment(line);
    std::string failure;
    const int started = moment != 0 ? StartTimeTravelAt(moment, HistoryLineItems(line), &failure) : 2;
    if (started == 0)
        return true;
    // The moment can be shown, but the second instance did not start: the user learns why, not that nothing is there.
    if (started == kTimeTravelNotStarted)
        showError(HistoryText(kTextTimeTravelNotStarted) + "\r" + failure);
    else
        showInfo(CoreText(106));
    return false;
}

int DeleteSelectedHistoryRows(TGridCells& grid)
{
    if (RightDenied(gUserAuth, UserCanEditSystems))
        return 0;
    const TGridRect selection = grid.selection();
    if (selection.top < grid.fixedRows() || !grid.isDataRow(selection.top)) {
        showError(HistoryText(kTextNoRowsMarked));
        return 0;
    }
    if (askYesCancel(HistoryText(kTextReallyDelete)) != mrYes)
        return 0;
    int year = 0;
    std::vector<int> rows;
    std::vector<std::int32_t> references;
    for (int row = std::min(selection.bottom, grid.rowCount() - 1); row >= selection.top; --row) {
        const auto reference = static_cast<std::int32_t>(grid.object(0, row));
        if (!IsValidHistoryReference(reference))
            continue;
        if (year == 0)
            year = HistoryReferenceYear(reference);
        if (HistoryReferenceYear(reference) != year)
            continue;
        rows.push_back(row);
        references.push_back(reference);
    }
    if (year == 0)
        return 0;
    const int emptied = DeleteHistoryLines(std::to_string(year), references);
    if (emptied == 0) {
        if (gHistoryLog && !gHistoryLog->disabled())
            ShowFileAccessBlockedMsg();
        return 0;
    }
    TGridUpdate update(grid);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string line;
        GetHistoryLine(line, references[i]);
        if (!line.empty())
            continue;
        for (int col = 0; col < grid.colCount(); ++col)
            grid.setCell(col, rows[i], {});
        grid.setObject(0, rows[i], 0);
    }
    return emptied;
}

} // namespace history
