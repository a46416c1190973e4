#pragma once
// Window placement on the work area of the window's screen.
#include <QMargins>
#include <QRect>

#include <functional>
#include <string>
#include <string_view>

class QWidget;

// Sizes and positions given to the functions below are those of the window's frame, title bar included, as a
// desktop shows it.

// The frame a window manager draws around a window; before the window is first shown it is not known yet and the
// last frame seen on another window of the program stands in. Tests simulate a frame where their platform has none.
using TFrameMarginsFn = std::function<QMargins(const QWidget*)>;
TFrameMarginsFn& frameMarginsSource();
QMargins FrameMarginsOf(const QWidget* form);
// The work area windows are placed on; unset: that of the screen a window stands on. Tests give a screen of the size
// they try where their platform has another.
using TWorkAreaFn = std::function<QRect(const QWidget*)>;
TWorkAreaFn& workAreaSource();
// The window's frame rectangle on the desktop: its client area with the frame around it.
QRect FrameRectOf(const QWidget* form);
// Gives the window the frame rectangle, cut to the work area and moved onto it where it stands out; a window that
// is not shown yet is fitted again once its window manager's frame is known.
void PlaceFrameOnWorkArea(QWidget* form, const QRect& frame);

// From now on every window of the program (a window, dialog or tool window; no popup or tooltip) opens within the
// work area of its screen, its frame included: one larger than the area is cut to it, one standing out is moved onto
// it, whatever size and place its own code gave it; a window manager's maximising goes on as before.
void installWindowScreenFit();
// Cuts the window's size to the primary screen's available area, with room for a window manager's frame around it.
void FitSizeToScreen(QWidget* form);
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
