#pragma once
// Window placement on the work area of the window's screen.
#include <QRect>

#include <string>
#include <string_view>

class QWidget;

// Size cut to the work area, centred (keeping leftReserve free on the left); a maximised window is made normal.
void CenterOnWorkArea(QWidget* form, int width, int height, int leftReserve);
// The work area left of the window and right of it.
void WorkAreaBesideForm(const QWidget* form, QRect& left, QRect& right);
// Places the control, at its size, centred over the other control's client area (in the other's parent coordinates).
void CenterControlOver(QWidget* control, const QWidget* other);
QRect workAreaOf(const QWidget* form);

// The placement text of the window: "1" when maximised, else "left;top;width;height".
std::string SaveWindowState(const QWidget* form);
// Places the window from a placement text (see ParseWindowState); the screen is the window's.
void RestoreWindowState(QWidget* form, std::string_view text);
// 1350 x 1130 centred on the work area.
void SmallWindowSize(QWidget* form);
// Normal bounds inset by 100 pixels in the work area, then maximised.
void MaximiseInWorkArea(QWidget* form);
