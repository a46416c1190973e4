// The issue/return column of the history page on a varied log: issues and returns with and without the holdings'
// GUIDs, losses and finds, several keys and persons, the same person getting a key again, a handover dated in the
// year before, a key ring and lines of other kinds between them. Every page (each key, each person, the user, the
// whole client, with and without filters) shows the same rows, in the same order, with the same partners as a
// search from each line through all the others, nearest first, finds them.
#include "TransferFixture.h"

#include "foundation/StringList.h"
#include "handover/FrameHistoryUnit.h"
#include "store/HistoryUnit.h"
#include "support/FixtureLines.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace handovertest;

std::string valueIn(const std::map<std::string, std::string>& items, const std::string& key)
{
    const auto it = items.find(key);
    return it == items.end() ? std::string() : it->second;
}

std::string filterOf(const THistoryDataTermRec& term)
{
    std::string filter;
    HistoryFilter(filter, term.itemClass, term.id);
    return filter;
}

int kindOf(const std::string& action)
{
    return action.size() == 6 && action.rfind("Trans", 0) == 0 ? action[5] - '0' : 0;
}

// The partner's date as a search through every line finds it: forward from an issue to the return of its holding,
// backward from a return to the issue; lines with GUIDs match by them, older lines by record and partner; going
// forward, a loss ends the search. `lines` are in the order they were written.
std::string searchedPartner(const std::vector<std::string>& lines, std::size_t at)
{
    THistoryLineInfoRec info;
    (void)ParseHistoryLine(lines[at], info);
    const auto items = itemsOf(lines[at]);
    const int kind = kindOf(info.action);
    if ((kind != 2 && kind != 3) || info.item.id == 0 || info.holder.id == 0)
        return {};
    const bool forward = kind == 2;
    const std::string guid = valueIn(items, forward ? "lig" : "prelig");
    const std::string itemFilter = filterOf(info.item);
    const std::string holderFilter = filterOf(info.holder);
    const int step = forward ? 1 : -1;
    for (int p = static_cast<int>(at) + step; p >= 0 && p < static_cast<int>(lines.size()); p += step) {
        const std::string& line = lines[static_cast<std::size_t>(p)];
        if (line.find("a=Trans") == std::string::npos || line.find(itemFilter) == std::string::npos)
            continue;
        const auto other = itemsOf(line);
        const int otherKind = kindOf(valueIn(other, "a"));
        if (!guid.empty() && valueIn(other, forward ? "prelig" : "lig") != guid)
            continue;
        if (guid.empty() && line.find(holderFilter) == std::string::npos)
            continue;
        if (otherKind == (forward ? 3 : 2))
            return history::HistoryText(forward ? history::kTextReturnPrefix : history::kTextIssuePrefix) + " " +
                   history::HistoryDateText(valueIn(other, "d"));
        if (forward && otherKind == 5)
            return {};
    }
    return {};
}

class HistoryPairingTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        SetHistoryUser(U, "U");
        P3 = named(5, "P3");
        // Handed out in December 2024: the return of one of them and its issue, written in January, stand in the
        // logs of both years.
        line(2, "2024-12-20 08:00", "2024-12-20 08:00", K, 0, P, "g1");
        line(2, "2024-12-21 08:00", "2024-12-21 08:00", K2, 0, P2, "g2");
        line(3, "2025-01-05 09:00", "2025-01-05 09:00", K, P, 0, "", "g1");
        line(2, "2024-12-30 10:00", "2025-01-06 10:00", K, 0, P3, "g3"); // dated back into the year before
        line(2, "2025-01-07 08:00", "2025-01-07 08:00", K, 0, P, "g4");  // P again
        HistoryLogTotal(fixtureLines(), 4, K, "K", 2, "5/7");
        line(5, "2025-01-08 08:00", "2025-01-08 08:00", K2, P2, P2, "g5", "g2"); // lost: no return for g2
        line(6, "2025-01-09 08:00", "2025-01-09 08:00", K2, P2, 0, "", "g5");
        line(3, "2025-01-10 08:00", "2025-01-10 08:00", K, P3, 0, "", "g3");
        line(3, "2025-01-11 08:00", "2025-01-11 08:00", K, P, 0, "", "g4");
        // Older lines without GUIDs: the nearest line of record and partner.
        line(2, "2025-01-12 08:00", "2025-01-12 08:00", K, 0, P2);
        line(2, "2025-01-12 09:00", "2025-01-12 09:00", K2, 0, P2);
        line(3, "2025-01-13 08:00", "2025-01-13 08:00", K2, P2, 0);
        line(5, "2025-01-14 08:00", "2025-01-14 08:00", K, P2, P2); // the loss ends the issue's search
        line(3, "2025-01-15 08:00", "2025-01-15 08:00", K, P2, 0);
        line(2, "2025-01-16 08:00", "2025-01-16 08:00", K3, 0, P3);     // never returned
        line(3, "2025-01-17 08:00", "2025-01-17 08:00", K3, P, 0);      // returned without an issue
        line(2, "2025-01-18 08:00", "2025-01-18 08:00", K, 0, R, "g6"); // a key ring
        HistoryLogRename(fixtureLines(), 4, K, "K", "K neu");
        line(3, "2025-01-19 08:00", "2025-01-19 08:00", K, R, 0, "", "g6");
        line(2, "2025-01-20 08:00", "2025-01-20 08:00", K, 0, P, "g7");
        line(2, "2025-01-20 08:00", "2025-01-20 08:00", K, 0, P, "g8"); // two holdings of one holder
        line(3, "2025-01-21 08:00", "2025-01-21 08:00", K, P, 0, "", "g8");
        line(3, "2025-01-22 08:00", "2025-01-22 08:00", K, P, 0, "", "g7");
    }

    // A handover line as the transfer engine writes it; `when` is the chosen date, `written` the moment of writing.
    void line(int kind, const std::string& when, const std::string& written, std::int32_t key, std::int32_t source,
              std::int32_t dest, const std::string& lig = {}, const std::string& prelig = {})
    {
        std::string text;
        std::string head;
        AppendHistoryItem(text, "a", "Trans" + std::to_string(kind));
        AppendHistoryItem(text, "d", when.substr(0, 10) + kNbsp + when.substr(11));
        AppendHistoryItem(text, "d2", written.substr(0, 10) + kNbsp + written.substr(11));
        HistoryHead(head, 4, key, db.getField(key, "n"));
        AppendHistoryItem(text, "o", head);
        if (source != 0) {
            HistoryHeadOfItem(head, source);
            AppendHistoryItem(text, "src", head);
        }
        if (dest != 0) {
            HistoryHeadOfItem(head, dest);
            AppendHistoryItem(text, "dest", head);
        }
        AppendOptionalHistoryItem(text, "u", storeSession().gHistoryUser);
        AppendHistoryItem(text, "cnt", "1");
        AppendOptionalHistoryItem(text, "lig", lig);
        AppendOptionalHistoryItem(text, "prelig", prelig);
        ASSERT_TRUE(AddHistoryLineOfNoChange(when.substr(0, 4), text, true));
        written_.push_back(text);
    }

    std::int32_t P3 = 0;
    std::vector<std::string> written_; // the handover lines in the order they were written
};

TEST_F(HistoryPairingTest, EveryPageShowsThePartnersASearchThroughAllLinesFinds)
{
    history::THistoryFilter handoversOnly;
    handoversOnly.quantities = handoversOnly.created = handoversOnly.renamed = handoversOnly.deleted = false;
    history::THistoryFilter marked;
    marked.marking = "X";
    const std::vector<std::pair<std::int64_t, std::int32_t>> pages = {{4, K},  {4, K2}, {4, K3}, {5, P}, {5, P2},
                                                                      {5, P3}, {14, R}, {1, U},  {0, 0}};
    int paired = 0;
    for (const auto& [cls, id] : pages)
        for (const history::THistoryFilter& filter : {history::THistoryFilter{}, handoversOnly, marked}) {
            TStringList lines;
            ListHistory(cls, id, lines);
            const auto rows = history::BuildHistoryRows(cls, lines, filter);
            // The rows: each passing line once, in the logs' order.
            std::vector<std::int32_t> expectedRefs;
            for (int i = 0; i < lines.count(); ++i) {
                THistoryLineInfoRec info;
                const auto items = itemsOf(lines.strings(i));
                if (!ParseHistoryLine(lines.strings(i), info) || items.count("d") == 0 ||
                    !history::HistoryActionShown(info.action, filter))
                    continue;
                if (cls == 4 && !filter.marking.empty() && valueIn(items, "emb") != filter.marking)
                    continue;
                expectedRefs.push_back(static_cast<std::int32_t>(lines.objectInt(i)));
            }
            std::vector<std::int32_t> refs;
            for (const auto& row : rows)
                refs.push_back(row.reference);
            EXPECT_EQ(refs, expectedRefs) << cls << "/" << id;
            for (const auto& row : rows) {
                std::string text;
                GetHistoryLine(text, row.reference);
                const auto at = std::find(written_.begin(), written_.end(), text);
                const std::string expected =
                    at == written_.end() ? std::string()
                                         : searchedPartner(written_, static_cast<std::size_t>(at - written_.begin()));
                EXPECT_EQ(row.cells[6], expected) << cls << "/" << id << ": " << text;
                paired += expected.empty() ? 0 : 1;
            }
        }
    // The fixture pairs lines of every sort: not a page of empty columns.
    EXPECT_GT(paired, 30);
}

} // namespace
