#include "shell/ui/WindowPlacement.h"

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
