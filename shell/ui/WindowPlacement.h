#pragma once
// Window placement on the work area of the window's screen.
#include <QRect>

class QWidget;

// Size cut to the work area, centred (keeping leftReserve free on the left); a maximised window is made normal.
void CenterOnWorkArea(QWidget* form, int width, int height, int leftReserve);
// The work area left of the window and right of it.
void WorkAreaBesideForm(const QWidget* form, QRect& left, QRect& right);
// Places the control, at its size, centred over the other control's client area (in the other's parent coordinates).
void CenterControlOver(QWidget* control, const QWidget* other);
QRect workAreaOf(const QWidget* form);
