/*
 * Shows one page frame at a time by hiding the last one and giving the new one the stored parent,
 * bounds and visibility. Bounds and visibility may be set before a frame exists; ShowFrame applies
 * them later.
 */
#include "shell/ui/FrameSwitcher.h"

#include "shell/ui/ContentFormUnit.h"

namespace
{

// On a content form the pages live in its client area.
QWidget* pageParent(QWidget* host)
{
    TContentForm* form = TContentForm::formOf(host);
    return form ? form->clientArea() : host;
}

} // namespace

void TFrameSwitcher::ShowFrame(QWidget* frame)
{
    if (!frame)
        return;
    if (frame != m_current.data()) {
        if (m_current)
            m_current->hide();
        m_current = frame;
    }
    // Changing the parent hides a widget in Qt, so setVisible has to come after this.
    if (QWidget* parent = pageParent(m_host.data()); parent && frame->parentWidget() != parent)
        frame->setParent(parent);
    frame->setGeometry(m_bounds);
    frame->setVisible(m_frameVisible);
}

void TFrameSwitcher::SetBounds(int left, int top, int width, int height)
{
    m_bounds = QRect(left, top, width, height);
    if (m_current)
        m_current->setGeometry(m_bounds);
}

void TFrameSwitcher::SetVisible(bool visible)
{
    m_frameVisible = visible;
    if (m_current)
        m_current->setVisible(visible);
}

TFrameSwitcher& frameSwitcher()
{
    static TFrameSwitcher instance;
    return instance;
}
