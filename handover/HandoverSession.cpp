/*
 * Keeps the program run's handover state in one object that handoverSession() creates on first
 * use, and puts it back to its starting values on reset.
 */
#include "handover/HandoverSession.h"

#include "shell/DoneTransfers.h"

THandoverSession::THandoverSession() = default;
// Defined here because deleting the list needs its complete type, which the header only
// forward-declares.
THandoverSession::~THandoverSession() = default;

TDoneTransfersList& THandoverSession::memorisedReturns()
{
    if (!MemorisedReturns)
        MemorisedReturns = std::make_unique<TDoneTransfersList>();
    return *MemorisedReturns;
}

namespace
{
THandoverSession*& sessionSlot()
{
    static THandoverSession* session = new THandoverSession; // lives for the program run
    return session;
}
} // namespace

THandoverSession& handoverSession()
{
    return *sessionSlot();
}

void resetHandoverSession()
{
    THandoverSession& session = handoverSession();
    // Ends references obtained from memorisedReturns(); its next call makes a new list.
    session.MemorisedReturns.reset();
    session.EarliestBackdate = 0;
    session.BackdateNoticeFlag = 0;
    session.LastReceiptChoice = true;
    session.LastOverviewChoice = false;
}
