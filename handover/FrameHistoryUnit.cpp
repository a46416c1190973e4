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

// When a line was written: "d2" of a handover line (its "d" is the handover date the user chose), else "d".
std::string writtenAt(std::string_view line)
{
    const auto items = HistoryItems(line);
    const std::string written = valueOr(items, "d2");
    return written.empty() ? valueOr(items, "d") : written;
}

// The listed lines (indices) in the order they were written. Each year's log is already in that order; a handover
// dated in an earlier year goes to that year's log, behind lines written long after it. The logs are merged by the
// time of writing, each keeping its own order, so that the pairing below looks across years as it does within one.
// Equal times keep the older year first.
std::vector<int> writeOrder(const TStringList& lines)
{
    const int count = lines.count();
    std::vector<std::pair<int, int>> runs; // [first, end) of each year's lines
    int runYear = -1;
    for (int i = 0; i < count; ++i) {
        const auto reference = static_cast<std::int32_t>(lines.objectInt(i));
        // A line beyond the indices a reference can name carries 0: it stays in the run before it.
        const int year = reference != 0 ? HistoryReferenceYear(reference) : runYear;
        if (runs.empty() || year != runYear)
            runs.emplace_back(i, i);
        runs.back().second = i + 1;
        runYear = year;
    }
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(count));
    if (runs.size() <= 1) {
        for (int i = 0; i < count; ++i)
            order.push_back(i);
        return order;
    }
    std::vector<std::string> times(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        times[static_cast<std::size_t>(i)] = writtenAt(lines.strings(i));
    while (static_cast<int>(order.size()) < count) {
        std::pair<int, int>* next = nullptr;
        for (auto& run : runs)
            if (run.first < run.second &&
                (!next || times[static_cast<std::size_t>(run.first)] < times[static_cast<std::size_t>(next->first)]))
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
TPartnerVerdict partnerVerdict(const std::string& line, const std::string& guid, const std::string& itemFilter,
                               const std::string& holderFilter, bool forward, std::string& when)
{
    if (line.find("a=Trans") == std::string::npos || line.find(itemFilter) == std::string::npos)
        return TPartnerVerdict::NotIt;
    const int wanted = forward ? kTransReturn : kTransIssue;
    if (guid.empty() && line.find(holderFilter) == std::string::npos)
        return TPartnerVerdict::NotIt;
    const auto other = HistoryItems(line);
    if (!guid.empty() && valueOr(other, forward ? "prelig" : "lig") != guid)
        return TPartnerVerdict::NotIt;
    const int kind = handoverKindOf(valueOr(other, "a"));
    if (kind == wanted) {
        when = HistoryDateText(valueOr(other, "d"));
        return TPartnerVerdict::Found;
    }
    return forward && kind == kTransLoss ? TPartnerVerdict::Stop : TPartnerVerdict::NotIt;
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
    THandoverPartners(const TStringList& lines, const std::vector<int>& order) : m_lines(lines), m_order(order)
    {
        for (std::size_t p = 0; p < order.size(); ++p) {
            const std::string& line = lines.strings(order[p]);
            if (line.find("a=Trans") == std::string::npos)
                continue;
            const int at = static_cast<int>(p);
            const auto items = HistoryItems(line);
            if (const std::string lig = valueOr(items, "lig"); !lig.empty())
                m_byLig[lig].push_back(at);
            if (const std::string prelig = valueOr(items, "prelig"); !prelig.empty())
                m_byPrelig[prelig].push_back(at);
        }
    }

    // The date and time of the line that ended the issue's holding (forward) or made the returned holding
    // (backward), for the line at position `at` of the lines in the order they were written.
    std::string match(int at, const THistoryLineInfoRec& info, const std::map<std::string, std::string>& items,
                      bool forward) const
    {
        if (info.item.id == 0 || info.holder.id == 0)
            return {};
        const std::string guid = valueOr(items, forward ? "lig" : "prelig");
        const std::string itemFilter = termFilter(info.item);
        const std::string holderFilter = termFilter(info.holder);
        std::string when;
        const auto verdict = [&](int p) {
            return partnerVerdict(m_lines.strings(m_order[static_cast<std::size_t>(p)]), guid, itemFilter, holderFilter,
                                  forward, when);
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
                const std::string& line = m_lines.strings(m_order[p]);
                if (line.find("a=Trans") == std::string::npos)
                    continue;
                const std::vector<std::string> filters = filtersIn(line);
                for (std::size_t a = 0; a < filters.size(); ++a)
                    for (std::size_t b = a; b < filters.size(); ++b)
                        (*m_byPair)[pairKey(filters[a], filters[b])].push_back(static_cast<int>(p));
            }
        }
        return *m_byPair;
    }

    const TStringList& m_lines;
    const std::vector<int>& m_order;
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
    std::string text = isoDateToDisplayText(stored);
    if (text.empty())
        text = std::string(stored.substr(0, 10));
    std::size_t at = 10;
    while (at < stored.size() && (stored[at] < '0' || stored[at] > '9'))
        ++at;
    if (at < stored.size())
        text += " " + std::string(stored.substr(at, 5));
    return text;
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

std::optional<std::vector<THistoryRow>> BuildHistoryRows(std::int64_t cls, const TStringList& lines,
                                                         const THistoryFilter& filter, const THistorySteps& steps)
{
    std::vector<THistoryRow> rows;
    const auto stopped = [&steps] { return steps.stop && steps.stop(); };
    const std::vector<int> order = writeOrder(lines);
    std::vector<int> positions(order.size());
    for (std::size_t p = 0; p < order.size(); ++p)
        positions[static_cast<std::size_t>(order[p])] = static_cast<int>(p);
    const THandoverPartners partners(lines, order);
    if (stopped())
        return std::nullopt;
    const int count = lines.count();
    for (int i = 0; i < count; ++i) {
        if (steps.progress && i % kHistoryStepLines == 0) {
            steps.progress(i, count);
            if (stopped())
                return std::nullopt;
        }
        const std::string& line = lines.strings(i);
        const auto items = HistoryItems(line);
        THistoryLineInfoRec info;
        if (!ParseHistoryLine(line, info) || items.find("d") == items.end())
            continue;
        if (!HistoryActionShown(info.action, filter))
            continue;
        const std::string marking = valueOr(items, "emb");
        if (cls == kKindKey && !filter.marking.empty() && upperCaseQuick(marking) != filter.marking)
            continue;
        std::string action = HistoryActionName(info.action);
        std::string count = valueOr(items, "cnt").substr(0, 23);
        if (!count.empty()) {
            if (info.action == "Total") {
                if (count[0] != '-')
                    count.insert(0, "+");
                action += " (" + count + " " + CoreText(55) + ")";
            } else if (count != "1") {
                action += " (" + count + " " + CoreText(55) + ")";
            }
        }
        THistoryRow row;
        row.reference = static_cast<std::int32_t>(lines.objectInt(i));
        row.cells[0] = HistoryDateText(info.date);
        row.cells[1] = action;
        row.cells[2] = HistoryTermName(info.item);
        row.cells[3] = marking;
        row.cells[4] = HistoryTermName(info.holder);
        row.cells[5] = stockText(valueOr(items, "stock"));
        const int kind = handoverKindOf(info.action);
        const int at = positions[static_cast<std::size_t>(i)];
        if (kind == kTransIssue) {
            const std::string when = partners.match(at, info, items, true);
            if (!when.empty())
                row.cells[6] = HistoryText(kTextReturnPrefix) + " " + when;
        } else if (kind == kTransReturn) {
            const std::string when = partners.match(at, info, items, false);
            if (!when.empty())
                row.cells[6] = HistoryText(kTextIssuePrefix) + " " + when;
        }
        row.cells[7] = HistoryTermName(info.user);
        row.cells[8] =
            info.action == "Ren" ? HistoryText(kTextOldName) + ": " + valueOr(items, "oldName") : valueOr(items, "r");
        rows.push_back(std::move(row));
    }
    if (steps.progress)
        steps.progress(count, count);
    return rows;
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
