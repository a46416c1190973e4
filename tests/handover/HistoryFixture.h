#pragma once
// The history log of the history page's tests, written through the store's history writers on top of the handover
// scenario (TransferFixture): the key K, the persons P and P2 and the user U as clerk. Lines of 2025, in order:
//   0 New K            1 Ren K ("Erst")     2 Ren K ("Zweit")   3 Del K3           4 Inv K 4/5 "Zählung"
//   5 Total K cnt 3    6 Trans1 K cnt 2     7 Trans2 K -> P, marking A1 (02-11 08:00)
//   8 Trans2 K -> P2 cnt 2, marking B2      9 Trans3 K P -> stock, no marking (02-13 10:00)
//  10 Trans4 K         11 Trans5 K from P2  12 Trans6 K         13 Trans7 K        14 Login U
//  15 Pdf (no date)    16 Trans9 K to P     17 New of person Q, anonymised and purged afterwards
#include "TransferFixture.h"

#include "foundation/MsgDlgUnit.h"
#include "handover/FrameHistoryUnit.h"
#include "store/ReceiptIndex.h"
#include "support/FixtureLines.h"

#include <string>
#include <vector>

namespace historytest
{

using namespace handovertest;

class HistoryFixture : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        SetHistoryUser(U, "U");
        HistoryLogNew(fixtureLines(), 4, K, "K", "3/5");
        HistoryLogRename(fixtureLines(), 4, K, "Erst", "Zweit");
        HistoryLogRename(fixtureLines(), 4, K, "Zweit", "K");
        HistoryLogDelete(fixtureLines(), 4, K3, "K3");
        HistoryLogInventory(fixtureLines(), 4, K, "K", "4/5", "Z\xC3\xA4hlung");
        HistoryLogTotal(fixtureLines(), 4, K, "K", 3, "3/5");
        trans(1, "2025-02-10 07:00", 0, 0, 2);
        trans(2, "2025-02-11 08:00", 0, P, 1, "A1");
        trans(2, "2025-02-12 09:00", 0, P2, 2, "B2");
        trans(3, "2025-02-13 10:00", P, 0, 1);
        trans(4, "2025-02-14 11:00", 0, 0, 1);
        trans(5, "2025-02-15 12:00", P2, 0, 1);
        trans(6, "2025-02-16 13:00", 0, 0, 1);
        trans(7, "2025-02-17 14:00", 0, 0, 1);
        HistoryLogLogin(1, U, "U");
        HistoryLogPdf(fixtureLines(), "{00000000-0000-4000-8000-000000000001}",
                      "{00000000-0000-4000-8000-000000000002}", "2025-02-18", "17", 2);
        trans(9, "2025-02-18 15:00", 0, P, 1);
        Q = named(5, "Quentin");
        HistoryLogNew(fixtureLines(), 5, Q, "Quentin", "");
        EXPECT_TRUE(AnonymizeInHistory(Q));
        EXPECT_TRUE(db.purgeRecord(Q));
    }

    // A handover line as the transfer engine writes it: the key K, a person as source or destination, clerk U.
    void trans(int kind, const std::string& when, std::int32_t source, std::int32_t dest, int count,
               const std::string& marking = {})
    {
        std::string line;
        std::string head;
        AppendHistoryItem(line, "a", "Trans" + std::to_string(kind));
        AppendHistoryItem(line, "d", when.substr(0, 10) + kNbsp + when.substr(11));
        HistoryHead(head, 4, K, "K");
        AppendHistoryItem(line, "o", head);
        if (source != 0) {
            HistoryHeadOfItem(head, source);
            AppendHistoryItem(line, "src", head);
        }
        if (dest != 0) {
            HistoryHeadOfItem(head, dest);
            AppendHistoryItem(line, "dest", head);
        }
        HistoryHead(head, 1, U, "U");
        AppendHistoryItem(line, "u2", head);
        AppendOptionalHistoryItem(line, "u", storeSession().gHistoryUser);
        AppendHistoryItem(line, "cnt", std::to_string(count));
        AppendHistoryItem(line, "stock", "3/5");
        AppendOptionalHistoryItem(line, "emb", marking);
        ASSERT_TRUE(AddHistoryLineOfNoChange(when.substr(0, 4), line, true));
    }

    // The rows the page shows for the record with the filter.
    std::vector<history::THistoryRow> rows(std::int64_t cls, std::int32_t id,
                                           const history::THistoryFilter& filter = {})
    {
        TStringList lines;
        ListHistory(cls, id, lines);
        return history::BuildHistoryRows(cls, lines, filter);
    }
    static std::vector<std::string> column(const std::vector<history::THistoryRow>& rows, int col)
    {
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(row.cells[static_cast<std::size_t>(col)]);
        return texts;
    }
    // The reference of line n of the 2025 log (the file's head line is line 0).
    static std::int32_t ref(int n) { return HistoryReference(2025, n + 1); }

    std::vector<std::string> infos() const { return boxes(TMsgDlgType::Information); }
    std::vector<std::string> errorTexts() const { return boxes(TMsgDlgType::Error); }
    std::vector<std::string> boxes(TMsgDlgType kind) const
    {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            if (r.kind == kind)
                texts.push_back(r.text);
        return texts;
    }

    std::int32_t Q = 0;
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
};

} // namespace historytest
