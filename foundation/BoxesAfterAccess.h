#pragma once
// Holds back the boxes of a step that runs under the write access or a whole-database lock.
#include "foundation/MsgDlgUnit.h"

#include <vector>

// While it lives, the boxes that only inform (one button, nothing to type or tick) wait, answered OK, and are shown
// in their order once it ends; questions go through at once. Made before the write access, so that a message the
// clerk leaves open does not keep the other workstations out: it shows after the access and the record locks were
// given back.
class TBoxesAfterAccess : public IDialogHost
{
public:
    TBoxesAfterAccess();
    ~TBoxesAfterAccess() override;
    TBoxesAfterAccess(const TBoxesAfterAccess&) = delete;
    TBoxesAfterAccess& operator=(const TBoxesAfterAccess&) = delete;
    TDialogAnswer execute(const TDialogRequest& request) override;
    // Forgets the boxes held so far: what they tell did not come about (the step's save was refused).
    void forget() { m_waiting.clear(); }

private:
    IDialogHost* m_previous;
    std::vector<TDialogRequest> m_waiting;
};
