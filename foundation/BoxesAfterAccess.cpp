#include "foundation/BoxesAfterAccess.h"

#include "foundation/LoopRun.h"

#include <iostream>

TBoxesAfterAccess::TBoxesAfterAccess() : m_previous(dialogHost())
{
    setDialogHost(this);
}

TBoxesAfterAccess::~TBoxesAfterAccess()
{
    setDialogHost(m_previous);
    if (!m_previous) {
        for (const TDialogRequest& request : m_waiting)
            std::cerr << request.text << "\n";
        return;
    }
    // The notices of a long step (one per new door or cylinder) are a loop of their own: left on one (Escape, its
    // close button), none of the rest is shown, and that is said once; left in an earlier step of the same work,
    // none is shown. The work goes on.
    const TLoopRun notices;
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        if (notices.stopped() || notices.noticesLeft()) {
            tellBoxesLeft(i, m_waiting.size());
            break;
        }
        (void)showDialogRequest(m_waiting[i]);
    }
}

TDialogAnswer TBoxesAfterAccess::execute(const TDialogRequest& request)
{
    const bool onlyInforms = request.buttons.size() <= 1 && !request.hasEdit && request.checkBoxCaption.empty();
    if (!onlyInforms)
        return m_previous ? m_previous->execute(request) : TDialogAnswer{};
    m_waiting.push_back(request);
    return {request.buttons.empty() ? mrOk : request.buttons.front().modalResult, {}, false};
}
