#include "shell/ui/WindowPlacement.h"

#include "shell/MainWindowLayout.h"
#include "shell/WinHelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect workAreaOf(const QWidget* form)
{
    QScreen* screen = form ? form->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void CenterOnWorkArea(QWidget* form, int width, int height, int leftReserve)
{
    if (!form)
        return;
    if (form->isMaximized())
        form->showNormal();
    form->setGeometry(centeredOnWorkArea(workAreaOf(form), width, height, leftReserve));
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
    return form ? WindowStateText(form->isMaximized(), form->geometry()) : std::string();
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
    case TWindowPlacement::Centre:
        form->move(screenRect.left() + (screenRect.width() - form->width()) / 2,
                   screenRect.top() + (screenRect.height() - form->height()) / 2);
        break;
    case TWindowPlacement::Bounds:
        if (form->isMaximized())
            form->setWindowState(form->windowState() & ~Qt::WindowMaximized);
        form->setGeometry(placement.bounds);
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
    form->setGeometry(MaximisedNormalBounds(workAreaOf(form)));
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
}
