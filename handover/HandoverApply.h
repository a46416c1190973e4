#pragma once
// Applying the handover page's pending order: the checks of the panel's inputs in their fixed order, the execution
// for every key of the panel in one write access, and what follows it (memorised returns, receipt and overview,
// the one-time backdating notice). Kept free of widgets: the page passes what its controls show as
// THandoverInputs and is called back through THandoverPageHooks.
#include "foundation/WaitPanelUnit.h"
#include "handover/TransferOrders.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the handover panel shows when "Ausführen" is clicked.
struct THandoverInputs {
    std::vector<std::int64_t> Keys; // the panel's keys in list order
    TTransferEndpoint Source;       // the entry chosen in the old-owner combo (Id 0: none)
    TTransferEndpoint Dest;         // the entry chosen in the new-owner combo (Id 0: none)
    std::string MarkingText;        // "Kennung"
    std::string RemarkText;         // "Bemerkung"
    std::string DateText;           // "jetzt", "dd.mm.yyyy [hh:nn]"
    std::string DeadlineText;       // empty: no deadline
    std::string QuantityText;
    bool DateInvalid = false;               // the date field shows the invalid colour
    bool DeadlineInvalid = false;           // the deadline field shows the invalid colour
    bool NewStockNegative = false;          // the new-stock preview shows the invalid colour
    std::optional<std::int64_t> ShownStock; // the stock count shown for the panel's one key; none with several
    bool ReceiptChecked = false;
    bool OverviewChecked = false;
    bool SignatureChecked = false;
};

// The page's share of an apply; each may stay empty.
struct THandoverPageHooks {
    std::function<void()> RememberChoices;          // the receipt and overview choices as the last ones
    std::function<void(std::int64_t)> BeforeKey;    // a key is about to be carried out (history page clearing)
    std::function<void()> ResetPanel;               // after the execution, before the views are refreshed
    std::function<void(std::int64_t)> AfterApplied; // the single key to show (0 with several), views, page back
    // The stock count of a key as read under the write access, shown before the question about it is asked.
    std::function<void(std::int64_t key, std::int64_t stock)> ShowStock;
    // The wait panel the execution runs under (null: none); its bar moves with the keys and follows their save.
    std::function<IWaitPanel*()> Waiting;
};

enum class THandoverApplyResult {
    Nothing,       // no keys or no order pending: silent
    Refused,       // a check refused or the user answered No/Cancel: nothing written, the order stays pending
    AccessBlocked, // the write access was refused: nothing written, the panel stays filled
    Declined,      // the user declined the question about the stock read under the write access: as AccessBlocked
    Applied,       // every key was carried out
    Stopped,       // the execution stopped at a key; the keys before it are done and saved
    NotSaved,      // the file could not be saved (its message was shown): nothing done, the order stays pending
};

// Runs the checks on the order and the inputs; on true the order carries the date, deadline, quantity, marking,
// remark, endpoints and cabinet of the inputs. Every refusal shows its message and leaves the order as it was.
[[nodiscard]] bool PrepareHandover(TTransferOrder& order, const THandoverInputs& inputs);

// The whole click: PrepareHandover, then the execution for every key, the "ReceiptType" setting of the logged-in
// user, the memorised returns, receipt and overview, and the order's kind set to 0 once anything was executed.
THandoverApplyResult ApplyHandover(TTransferOrder& order, const THandoverInputs& inputs,
                                   const THandoverPageHooks& hooks = {});

// The "ReceiptType" value: 1 receipt, + 2 overview, + 4 signature.
int ReceiptTypeOf(const THandoverInputs& inputs);
