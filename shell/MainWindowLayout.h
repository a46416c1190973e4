#pragma once
// The arithmetic of the main window that needs no widgets: where the tab strip, the page area and the colour
// strips go for a client size, the colour that marks the mode of the run, and the stored window placement.
#include <QRect>
#include <QSize>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The content is never smaller than the pages were designed for, nor wider than they can use.
inline constexpr int kMinContentWidth = 789;
inline constexpr int kMaxContentWidth = 1289;
inline constexpr int kMinContentHeight = 533;
inline constexpr int kMaxContentHeight = 1033;
inline constexpr int kTabStripHeight = 42;

struct TMainLayout {
    QRect tabStrip;
    QRect pageArea;
    QRect bevel;
    int bottomPanelHeight = 0;
    QRect leftColorImage;
};

// Layout for a client area of width x height; a window smaller than the content shows it from its top left.
TMainLayout ArrangeMainContentRects(int width, int height);

// Windows colour values (red in the low byte).
inline constexpr std::uint32_t kTimeTravelColour = 0x12CFDE;
inline constexpr std::uint32_t kSandboxColour = 0x0000FF;
inline constexpr std::uint32_t kNormalColour = 0xC0C0B8;
inline constexpr std::uint32_t kBottomPanelColour = 0xD8E9EC;
inline constexpr int kGradientRows = 256;

std::uint32_t ModeColour(bool timeTravel, bool sandbox);
// One colour per row from top to bottom, each channel interpolated linearly.
std::vector<std::uint32_t> VerticalGradient(std::uint32_t top, std::uint32_t bottom, int rows);

// The help file of a page (the handover page has its own help and gets none here).
std::string HelpFileOfPage(int page);

// ---- window placement ----
inline constexpr int kMinPlacedWidth = 789;
inline constexpr int kMinPlacedHeight = 533;
inline constexpr std::size_t kStoredWindowStateLength = 31;

struct TWindowPlacement {
    enum Kind { Maximise, Centre, Bounds } kind = Maximise;
    QRect bounds; // Bounds: the window's rectangle
};

// "1" or empty: maximised; "left;top;width" only: centred at the present size; four items: these bounds, raised
// to the minimum size and moved back onto a screen of that size. Unreadable numbers count as 0.
TWindowPlacement ParseWindowState(std::string_view text, QSize screen);
// "1" for a maximised window, else "left;top;width;height".
std::string WindowStateText(bool maximised, const QRect& bounds);
// The normal bounds of a window maximised in the work area: the area inset by 100 pixels on every side.
QRect MaximisedNormalBounds(const QRect& workArea);
