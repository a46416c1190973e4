/*
 * Manages the frames shown over a main window's client area, together with the one backdrop
 * picture they share. NewWindowFrame enters a frame in the window list, AddModalFrame puts it on
 * top of the modal stack, and ForgetFrame takes it out and drops the backdrop once no other frame
 * needs it. Both lists hold QPointers, so a frame deleted elsewhere turns null and is skipped; a
 * missing list means an empty one. Once destruction has begun, no new frames are made.
 */
#include "shell/ui/ContentFormUnit.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/FrameGeometry.h"
#include "shell/ui/PaintHelpers.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QApplication>
#include <QImage>

#include <algorithm>

namespace
{

using TFrameList = std::vector<QPointer<TWindowFrame>>;

// The client area tells its form of every resize, as the form's own resize handler would hear it.
class TContentFormClient : public QWidget
{
public:
    TContentFormClient(TContentForm* form) : QWidget(form), m_form(form) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_form->FormResize();
    }

private:
    TContentForm* m_form;
};

// Entries whose frame is already gone are dropped in the same pass.
void removeFrom(TFrameList* list, const QObject* frame)
{
    if (list)
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [frame](const QPointer<TWindowFrame>& p) { return !p || p.data() == frame; }),
                    list->end());
}

bool holdsFrame(const TFrameList* list, const QObject* frame)
{
    return list && std::any_of(list->begin(), list->end(),
                               [frame](const QPointer<TWindowFrame>& p) { return p && p.data() == frame; });
}

// The result is a copy, so a caller can loop over it while the list changes; its plain pointers do
// not notice a deleted frame.
std::vector<TWindowFrame*> live(const TFrameList* list)
{
    std::vector<TWindowFrame*> result;
    if (list)
        for (const QPointer<TWindowFrame>& p : *list)
            if (p)
                result.push_back(p.data());
    return result;
}

} // namespace

TContentForm::TContentForm(QWidget* parent) : QMainWindow(parent)
{
    m_client = new TContentFormClient(this);
    setCentralWidget(m_client);
}

// m_closing is set first, so a close handler that asks for a new frame gets null. The frames are
// closed while the lists and the backdrop still exist.
TContentForm::~TContentForm()
{
    m_closing = true;
    CloseModalFrames(true);
    // Loops still running return 11 without touching their frame.
    for (TWindowFrame* frame : live(m_modalFrames.get()))
        frame->markLoop(kLoopFormDestroyed);
    m_modalFrames.reset();
    m_windowFrames.reset();
    delete m_backdrop.data();
    lngUnregisterForm(this);
}

// Accepts the form itself or its client area; a widget deeper inside gives null.
TContentForm* TContentForm::formOf(QWidget* widget)
{
    if (!widget)
        return nullptr;
    if (auto* form = qobject_cast<TContentForm*>(widget))
        return form;
    auto* form = qobject_cast<TContentForm*>(widget->parentWidget());
    return form && form->m_client == widget ? form : nullptr;
}

std::vector<TWindowFrame*> TContentForm::windowFrames() const
{
    return live(m_windowFrames.get());
}

std::vector<TWindowFrame*> TContentForm::modalFrames() const
{
    return live(m_modalFrames.get());
}

TWindowFrame* TContentForm::NewWindowFrame(bool withBackdrop)
{
    if (m_closing)
        return nullptr;
    PurgeWindowFrames();
    // The backdrop hides the control that has the focus: the frame gives it back when it ends.
    QPointer<QWidget> focus = QApplication::focusWidget();
    // A focus in another window is not this form's to give back.
    if (focus && focus->window() != this)
        focus = nullptr;
    int level = 0;
    if (withBackdrop) {
        level = ShowBackdrop();
        ProcessMessagesCounted();
        if (m_closing)
            return nullptr;
    }
    // The frame starts hidden. Its level ties it to the backdrop it was opened with, and 0 means
    // none.
    auto* frame = new TWindowFrame(this);
    frame->hide();
    frame->setBackdropLevel(level);
    frame->setReturnFocus(focus.data());
    if (!m_windowFrames)
        m_windowFrames = std::make_unique<TFrameList>();
    if (!holdsFrame(m_windowFrames.get(), frame))
        m_windowFrames->push_back(frame);
    return frame;
}

void TContentForm::PurgeWindowFrames()
{
    if (!m_windowFrames)
        return;
    // Going backwards, an erase moves only entries already visited. The size test covers a
    // deletion that removes further entries: with three entries, if deleting number 2 also takes
    // another away, one is left, so 1 is skipped and 0 follows.
    for (std::size_t i = m_windowFrames->size(); i-- > 0;) {
        if (i >= m_windowFrames->size())
            continue;
        TWindowFrame* frame = (*m_windowFrames)[i].data();
        if (frame && frame->freeOnPurge()) {
            // The entry goes before the frame, so the list does not name a frame under
            // destruction.
            m_windowFrames->erase(m_windowFrames->begin() + static_cast<std::ptrdiff_t>(i));
            delete frame;
        }
    }
    if (m_windowFrames && m_windowFrames->empty())
        m_windowFrames.reset();
}

// Only one backdrop exists at a time; a dialog opened over another gets the level of the picture
// already up, which is how the two are known to share it.
int TContentForm::ShowBackdrop()
{
    if (!m_backdrop) {
        auto* backdrop = new TUnsharpImage(this);
        m_backdrop = backdrop;
        backdrop->TakeSnapshot();
    }
    return m_backdrop->level();
}

// Only the level that is up can free the picture: with level 3 showing, a call with 2 changes
// nothing. The caller's level becomes 0 only when the picture was freed.
void TContentForm::FreeBackdrop(int& level)
{
    if (!m_backdrop || level == 0 || m_backdrop->level() != level)
        return;
    delete m_backdrop.data();
    m_backdrop = nullptr;
    level = 0;
}

int TContentForm::BackdropLevel() const
{
    return m_backdrop ? m_backdrop->level() : 0;
}

// Adding a frame again moves it to the top: A, B plus A gives B, A, and TopModalFrame then answers
// A.
void TContentForm::AddModalFrame(TWindowFrame* frame)
{
    if (!frame)
        return;
    if (!m_modalFrames)
        m_modalFrames = std::make_unique<TFrameList>();
    removeFrom(m_modalFrames.get(), frame);
    m_modalFrames->push_back(frame);
}

void TContentForm::RemoveModalFrame(TWindowFrame* frame)
{
    removeFrom(m_modalFrames.get(), frame);
    if (m_modalFrames && m_modalFrames->empty())
        m_modalFrames.reset();
}

TWindowFrame* TContentForm::TopModalFrame() const
{
    const std::vector<TWindowFrame*> frames = modalFrames();
    return frames.empty() ? nullptr : frames.back();
}

bool TContentForm::CloseModalFrames(bool)
{
    PurgeWindowFrames();
    // The frames are wrapped in QPointers again, because SetModalResult may delete frames or
    // change the modal list during the loop.
    std::vector<QPointer<TWindowFrame>> frames;
    for (TWindowFrame* frame : modalFrames())
        frames.emplace_back(frame);
    // Top first; a close handler may free frames further down.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (TWindowFrame* frame = it->data())
            frame->SetModalResult(kModalClose);
    return true;
}

// The frame leaves the modal stack in any case, but the window list only when it is closing. A
// frame the window list does not hold leaves the backdrop untouched.
void TContentForm::ForgetFrame(TContentFrame* frame, bool closing, int level)
{
    if (!frame)
        return;
    removeFrom(m_modalFrames.get(), frame);
    if (m_modalFrames && m_modalFrames->empty())
        m_modalFrames.reset();
    if (!holdsFrame(m_windowFrames.get(), frame))
        return;
    if (closing) {
        removeFrom(m_windowFrames.get(), frame);
        if (m_windowFrames && m_windowFrames->empty())
            m_windowFrames.reset();
    }
    // A dialog opened from a dialog shares its backdrop: the picture stays while the outer one is still up (hidden
    // while the inner one runs), or the window behind would take clicks and shortcuts beside the open dialog.
    if (level != 0 && backdropStillNeeded(frame, level))
        return;
    int copy = level;
    FreeBackdrop(copy);
}

// A frame on the modal stack counts even when hidden; one on the window list must be visible or
// have its loop running. Example: A and B share level 4 and B closes: A, though hidden, keeps the
// picture. When A closes too, nobody holds level 4 and it is freed.
bool TContentForm::backdropStillNeeded(const QObject* closing, int level) const
{
    const auto holds = [closing, level](const TWindowFrame* other, bool running) {
        return other && other != closing && !other->isClosing() && other->backdropLevel() == level &&
               (running || other->isVisible());
    };
    for (TWindowFrame* other : modalFrames())
        if (holds(other, true))
            return true;
    for (TWindowFrame* other : windowFrames())
        if (holds(other, other->modalLoopRunning()))
            return true;
    return false;
}

void TContentForm::CentreFrame(QWidget* frame)
{
    if (frame)
        frame->move(centredTopLeft({0, 0, m_client->width(), m_client->height()}, frame->width(), frame->height()));
}

// Only the client area is painted, without the main window's own bars.
void TContentForm::PaintToBitmap(QImage& bitmap)
{
    PaintFormInto(m_client, bitmap);
}

void TContentForm::FormResize()
{
    if (m_backdrop)
        m_backdrop->CheckCoverage();
    if (!m_client)
        return;
    // The child list is copied, because placing a frame may restack the children and so reorder
    // the original during the loop. Only direct children of the client area are placed.
    const QObjectList kids = m_client->children();
    for (QObject* child : kids)
        if (auto* frame = qobject_cast<TContentFrame*>(child))
            frame->ApplyPlacement();
}
