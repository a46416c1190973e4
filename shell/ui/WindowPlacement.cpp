#include "shell/ui/WindowPlacement.h"

#include "shell/MainWindowLayout.h"
#include "shell/WinHelpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace
{

// The frame last seen on a shown window: a window not shown yet gets the same decoration from the same window
// manager.
QMargins& lastSeenFrameMargins()
{
    static QMargins margins;
    return margins;
}

QMargins platformFrameMargins(const QWidget* form)
{
    if (!form || form->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (const QWindow* window = form->windowHandle(); window && window->isVisible()) {
        const QMargins margins = window->frameMargins();
        if (!margins.isNull()) {
            lastSeenFrameMargins() = margins;
            return margins;
        }
    }
    return lastSeenFrameMargins();
}

// The work area of the screen the frame stands on, or of the window's own screen when it stands on none.
QRect workAreaFor(const QWidget* form, const QRect& frame)
{
    if (const TWorkAreaFn& source = workAreaSource())
        return source(form);
    if (QScreen* screen = QGuiApplication::screenAt(frame.center()))
        return screen->availableGeometry();
    return workAreaOf(form);
}

QRect fittedInto(QRect frame, const QRect& area)
{
    if (!area.isValid())
        return frame;
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.left() + area.width() - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.top() + area.height() - frame.height()));
    return frame;
}

// A maximised window's frame covers the work area of its screen. Without a window manager nobody grants the
// state: the window keeps the flag it asked for but stands at its normal bounds.
bool fillsWorkArea(const QWidget* form)
{
    const QRect frame = FrameRectOf(form);
    return frame.contains(workAreaFor(form, frame));
}

// The window manager decorates a window only once it is mapped: the placement is made again with the frame that
// then stands around the window, once. A window that keeps its normal state gets the frame asked for; one that asked
// to be maximised and is not gets the optimal size, as the Window menu gives it.
class TFrameFitter : public QObject
{
public:
    TFrameFitter(QWidget* form, const QRect& frame) : QObject(form), m_form(form), m_frame(frame)
    {
        form->installEventFilter(this);
        watchWindow();
    }
    void setFrame(const QRect& frame) { m_frame = frame; }
    void setMaximiseAsked() { m_maximiseAsked = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_form && event->type() == QEvent::Show)
            watchWindow();
        else if (m_form && watched == m_form->windowHandle() && event->type() == QEvent::Expose &&
                 m_form->windowHandle()->isExposed()) {
            QWidget* form = m_form;
            deleteLater();
            m_form = nullptr;
            if (form->isFullScreen() || form->isMinimized())
                return false;
            if (m_maximiseAsked) {
                if (!form->isMaximized() || !fillsWorkArea(form))
                    SmallWindowSize(form);
            } else if (!form->isMaximized()) {
                form->setGeometry(fittedInto(m_frame, workAreaFor(form, m_frame)).marginsRemoved(FrameMarginsOf(form)));
            }
        }
        return false;
    }

private:
    void watchWindow()
    {
        if (QWindow* window = m_form ? m_form->windowHandle() : nullptr; window && window != m_watched) {
            window->installEventFilter(this);
            m_watched = window;
        }
    }

    QPointer<QWidget> m_form;
    QPointer<QWindow> m_watched;
    QRect m_frame;
    bool m_maximiseAsked = false;
};

// A window whose opening is fitted to the screen: one the user works in, not a popup, tooltip or splash.
bool fitsOnOpening(const QWidget* widget)
{
    if (!widget->isWindow() || widget->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

// Fits a window into the work area as it opens: the show event comes before the window is mapped, so it never
// stands beyond the screen, not even for a moment. A window that is maximised or full screen covers the area once
// its window manager grants that; without one it keeps its normal bounds, which are fitted too.
class TScreenFitOnShow : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (fitsOnOpening(window))
                fitIntoWorkArea(window);
        }
        return false;
    }

private:
    static void fitIntoWorkArea(QWidget* window)
    {
        const QRect frame = FrameRectOf(window);
        const QRect fitted = fittedInto(frame, workAreaFor(window, frame));
        if (fitted != frame)
            window->setGeometry(fitted.marginsRemoved(FrameMarginsOf(window)));
    }
};

TFrameFitter* frameFitterOf(const QWidget* form)
{
    for (QObject* child : form->children())
        if (auto* fitter = dynamic_cast<TFrameFitter*>(child))
            return fitter;
    return nullptr;
}

} // namespace

TFrameMarginsFn& frameMarginsSource()
{
    static TFrameMarginsFn source = platformFrameMargins;
    return source;
}

QMargins FrameMarginsOf(const QWidget* form)
{
    const TFrameMarginsFn& source = frameMarginsSource();
    return source ? source(form) : platformFrameMargins(form);
}

QRect FrameRectOf(const QWidget* form)
{
    return form ? form->geometry().marginsAdded(FrameMarginsOf(form)) : QRect();
}

void PlaceFrameOnWorkArea(QWidget* form, const QRect& frame)
{
    if (!form)
        return;
    const QRect placed = fittedInto(frame, workAreaFor(form, frame));
    form->setGeometry(placed.marginsRemoved(FrameMarginsOf(form)));
    if (form->isVisible())
        return;
    if (TFrameFitter* fitter = frameFitterOf(form))
        fitter->setFrame(placed);
    else
        new TFrameFitter(form, placed);
}

void installWindowScreenFit()
{
    static TScreenFitOnShow rule;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(&rule);
        app->installEventFilter(&rule);
    }
}

TWorkAreaFn& workAreaSource()
{
    static TWorkAreaFn source;
    return source;
}

QRect workAreaOf(const QWidget* form)
{
    if (const TWorkAreaFn& source = workAreaSource())
        return source(form);
    QScreen* screen = form ? form->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void FitSizeToScreen(QWidget* form)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form->resize(form->size().boundedTo(screen->availableGeometry().size() - QSize(10, 40)));
}

void CenterOnWorkArea(QWidget* form, int width, int height, int leftReserve)
{
    if (!form)
        return;
    if (form->isMaximized())
        form->showNormal();
    PlaceFrameOnWorkArea(form, centeredOnWorkArea(workAreaOf(form), width, height, leftReserve));
}

void WorkAreaBesideForm(const QWidget* form, QRect& left, QRect& right)
{
    const QRect area = workAreaOf(form);
    left = area;
    right = area;
    if (!form)
        return;
    const QRect frame = form->frameGeometry();
    left.setRight(frame.left() - 1);
    right.setLeft(frame.right() + 1);
}

void CenterControlOver(QWidget* control, const QWidget* other)
{
    if (!control || !other)
        return;
    const QRect client = other->contentsRect();
    const QPoint origin = other->mapToParent(client.topLeft());
    control->move(origin.x() + (client.width() - control->width()) / 2,
                  origin.y() + (client.height() - control->height()) / 2);
}

std::string SaveWindowState(const QWidget* form)
{
    return form ? WindowStateText(form->isMaximized(), FrameRectOf(form)) : std::string();
}

void RestoreWindowState(QWidget* form, std::string_view text)
{
    if (!form)
        return;
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    const TWindowPlacement placement = ParseWindowState(text, screenRect.size());
    switch (placement.kind) {
    case TWindowPlacement::Maximise:
        MaximiseInWorkArea(form);
        break;
    case TWindowPlacement::Centre: {
        QRect frame = FrameRectOf(form);
        frame.moveCenter(screenRect.center());
        PlaceFrameOnWorkArea(form, frame);
        break;
    }
    case TWindowPlacement::Bounds:
        if (form->isMaximized())
            form->setWindowState(form->windowState() & ~Qt::WindowMaximized);
        // A placement stored on a screen that is no longer there, or under a panel, comes back onto the work area.
        PlaceFrameOnWorkArea(form, placement.bounds);
        break;
    }
}

void SmallWindowSize(QWidget* form)
{
    CenterOnWorkArea(form, 1350, 1130, 0);
}

void MaximiseInWorkArea(QWidget* form)
{
    if (!form)
        return;
    PlaceFrameOnWorkArea(form, MaximisedNormalBounds(workAreaOf(form)));
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    if (TFrameFitter* fitter = frameFitterOf(form))
        fitter->setMaximiseAsked();
}
