#pragma once
// The handover's share of the program run: the memorised returns the basket offers again, and what the run noticed
// about backdated handovers. One object with one reset, so that tests stay independent.
#include "foundation/DateUnit.h"

#include <memory>

class TDoneTransfersList;

struct THandoverSession {
    THandoverSession();
    ~THandoverSession();
    THandoverSession(const THandoverSession&) = delete;
    THandoverSession& operator=(const THandoverSession&) = delete;

    // Copies of returned transfers (key, marking, cabinet, quantity); made on first use.
    std::unique_ptr<TDoneTransfersList> MemorisedReturns;
    // The earliest handover date before today written in this run (0: none yet).
    TPackedDate EarliestBackdate = 0;
    // Raised (once per run) when a second, still earlier backdated handover was written; the handover page then
    // shows its one-time notice.
    int BackdateNoticeFlag = 0;
    // The receipt and overview choices of the handover page's last apply: the defaults of its next start.
    bool LastReceiptChoice = true;
    bool LastOverviewChoice = false;

    TDoneTransfersList& memorisedReturns();
};

THandoverSession& handoverSession();
void resetHandoverSession();
