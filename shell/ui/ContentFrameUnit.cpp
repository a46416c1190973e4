/*
 * Gives frames on a content form their size, position and orderly end. Size wishes and limits are
 * stored apart and meet in applyClampedSize. Placement is a stored mode that ApplyPlacement turns
 * into a move or a resize. Teardown runs once through beginDestruction, which tells the forms by
 * way of FrameClosed, cuts the links between a host frame and its content, and drops the
 * translation registration.
 */
#include "shell/ui/ContentFrameUnit.h"

#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/ParentLookup.h"
#include "foundation/ui/WinColor.h"
#include "shell/FrameGeometry.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/PictureWidgets.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace
{

constexpr std::uint32_t kContentFrameColour = 0xD0D0D0;

// On a content form the parent becomes the client area, while m_owner still remembers the widget
// passed in. FrameClosed looks at both.
QWidget* placeOn(QWidget* owner)
{
    if (TContentForm* form = TContentForm::formOf(owner))
        return form->clientArea();
    return owner;
}

TClientRect clientOf(const QWidget* parent)
{
    return {0, 0, parent->width(), parent->height()};
}

} // namespace

TContentFrame::TContentFrame(QWidget* owner, QSize designSize) : QFrame(placeOn(owner)), m_owner(owner)
{
    markAsFrame(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, winColorToQColor(kContentFrameColour));
    setPalette(pal);
    if (designSize.isValid())
        resize(designSize);
    // Read back from the widget, so an invalid design size (the default argument) records whatever
    // size the widget has now.
    m_desiredWidth = width();
    m_desiredHeight = height();
}

TContentFrame::~TContentFrame()
{
    beginDestruction();
}

// FrameClosed is virtual, so an override is reached only while the derived part still exists. That
// is why the derived destructor calls this first; the base destructor's later call then ends at
// the guard.
void TContentFrame::beginDestruction()
{
    if (m_destructionBegun)
        return;
    m_destructionBegun = true;
    // Must precede FrameClosed, which passes the flag on to ForgetFrame.
    m_closing = true;
    FrameClosed();
    // A link is cut only when the partner still points back here; a partner that has been given
    // another frame keeps it.
    if (m_content && m_content->m_hostFrame.data() == static_cast<QObject*>(this))
        m_content->m_hostFrame = nullptr;
    if (m_hostFrame && m_hostFrame->m_content.data() == this)
        m_hostFrame->m_content = nullptr;
    lngUnregisterForm(this);
}

TWindowFrame* TContentFrame::hostFrame() const
{
    return m_hostFrame.data();
}

void TContentFrame::applyClampedSize()
{
    const QSize size = clampedFrameSize(m_desiredWidth, m_desiredHeight, m_maxWidth, m_maxHeight);
    // The two sides are set one after the other, so the second resize already sees the new width.
    // A side that fits is not touched.
    if (size.width() != width())
        resize(size.width(), height());
    if (size.height() != height())
        resize(width(), size.height());
}

// The wish is stored unclamped, so a later SetMaxSize starts again from the full wish. Repeating
// the same values returns early, even if the widget was resized by other means since.
void TContentFrame::SetDesiredSize(int width, int height)
{
    if (width == m_desiredWidth && height == m_desiredHeight)
        return;
    m_desiredWidth = width;
    m_desiredHeight = height;
    applyClampedSize();
}

void TContentFrame::SetMaxSize(int width, int height)
{
    if (width == m_maxWidth && height == m_maxHeight)
        return;
    m_maxWidth = width;
    m_maxHeight = height;
    applyClampedSize();
}

void TContentFrame::Relayout(bool recursive)
{
    if (!recursive)
        return;
    // Children are laid out first because their heights may change, and the stacking below adds up
    // those heights.
    const QObjectList kids = children();
    for (QObject* child : kids)
        if (auto* frame = qobject_cast<TContentFrame*>(child))
            frame->Relayout(true);
    // Frames and plain panels (not labels, which are frames to Qt too) stack in child order, each below the ones before
    // it.
    int top = 0;
    for (QObject* child : kids) {
        auto* w = qobject_cast<QWidget*>(child);
        // The exact class test admits only plain QFrame objects. Visibility is not checked, so
        // hidden panels take up room too: heights 30 and 50 put the third panel at 80.
        if (!w || w == m_logoImage.data() || !(isFrame(w) || w->metaObject() == &QFrame::staticMetaObject))
            continue;
        w->move(w->x(), top);
        top += w->height();
    }
}

void TContentFrame::FrameClosed()
{
    TContentForm* ownerForm = TContentForm::formOf(m_owner.data());
    if (ownerForm)
        ownerForm->ForgetFrame(this, m_closing, 0);
    TContentForm* parentForm = TContentForm::formOf(parentWidget());
    // Owner and parent often lead to the same form, which must be told only once.
    if (parentForm && parentForm != ownerForm)
        parentForm->ForgetFrame(this, m_closing, 0);
}

void TContentFrame::ApplyPlacement()
{
    if (m_placement == PlacementCentre)
        CentreInParent();
    else if (m_placement == PlacementFill)
        FillParent();
}

void TContentFrame::Centre()
{
    m_placement = PlacementCentre;
    CentreInParent();
}

void TContentFrame::CentreInParent()
{
    // On a content form the form decides the position; the plain calculation serves other parents.
    if (TContentForm* form = ParentContentForm()) {
        form->CentreFrame(this);
        return;
    }
    if (QWidget* parent = parentWidget())
        move(centredTopLeft(clientOf(parent), width(), height()));
}

void TContentFrame::FillParent()
{
    if (QWidget* parent = parentWidget())
        setGeometry(0, 0, parent->width(), parent->height());
}

TContentForm* TContentFrame::ParentContentForm() const
{
    return TContentForm::formOf(parentWidget());
}

void TContentFrame::EnsureLogo()
{
    // The guarded pointer turns null when the image is deleted, so the next call makes a new one.
    if (!m_logoImage)
        m_logoImage = CreateLogoImage(this, 100, 0xE8F9FC, 0xBADAE2);
}

void TContentFrame::wheelEvent(QWheelEvent* event)
{
    scrollParentByWheel(parentWidget(), event->angleDelta().y());
    // Accepting stops Qt from passing the event on to the parent, which would scroll a second
    // time.
    event->accept();
}

void scrollParentByWheel(QWidget* widget, int delta)
{
    if (delta == 0)
        return;
    // The search begins with the widget itself and stops at the first scroll area. The size of
    // delta does not count: 120 and 240 both give one step.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            area->verticalScrollBar()->triggerAction(delta > 0 ? QAbstractSlider::SliderSingleStepSub
                                                               : QAbstractSlider::SliderSingleStepAdd);
            return;
        }
    }
}
