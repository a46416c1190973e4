#include "foundation/BoxesAfterAccess.h"

#include <iostream>

TBoxesAfterAccess::TBoxesAfterAccess() : m_previous(dialogHost())
{
    setDialogHost(this);
}

TBoxesAfterAccess::~TBoxesAfterAccess()
{
    setDialogHost(m_previous);
    for (const TDialogRequest& request : m_waiting)
        if (m_previous)
            (void)m_previous->execute(request);
        else
            std::cerr << request.text << "\n";
}

TDialogAnswer TBoxesAfterAccess::execute(const TDialogRequest& request)
{
    const bool onlyInforms = request.buttons.size() <= 1 && !request.hasEdit && request.checkBoxCaption.empty();
    if (!onlyInforms)
        return m_previous ? m_previous->execute(request) : TDialogAnswer{};
    m_waiting.push_back(request);
    return {request.buttons.empty() ? mrOk : request.buttons.front().modalResult, {}, false};
}
