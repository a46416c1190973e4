/*
 * Works out pixel rectangles, colours, help file names and the stored window placement from plain
 * arguments, without touching a window or keeping state between calls. The layout function fits a
 * content block into the client area and derives each rectangle from that block's origin and size.
 * WindowStateText and ParseWindowState are a pair: the text one writes is what the other reads
 * back, corrected for the present screen.
 */
#include "shell/MainWindowLayout.h"

#include "shell/ShellPages.h"

#include <algorithm>
#include <charconv>

// The block is 20 pixels narrower and 30 lower than the client area, within the limits, and
// centred. A client area of 1000 x 700 gives 980 x 670 at (10, 15) and a bottom panel of 15.
TMainLayout ArrangeMainContentRects(int width, int height)
{
    const int contentWidth = std::clamp(width - 20, kMinContentWidth, kMaxContentWidth);
    const int contentHeight = std::clamp(height - 30, kMinContentHeight, kMaxContentHeight);
    const int x = std::max((width - contentWidth) / 2, 0);
    const int y = std::max((height - contentHeight) / 2, 0);
    TMainLayout layout;
    layout.tabStrip = QRect(x, y, contentWidth, kTabStripHeight);
    // The page area starts at y + 42 and ends one pixel above the block's bottom; with the pixel
    // left free at each side, the bevel stays visible around it.
    layout.pageArea = QRect(x + 1, y + kTabStripHeight, contentWidth - 2, contentHeight - 43);
    layout.bevel = QRect(x, y + 40, contentWidth, contentHeight - 40);
    layout.bottomPanelHeight = height - y - contentHeight;
    const int imageTop = y + 48;
    layout.leftColorImage = QRect(0, imageTop, width, height - layout.bottomPanelHeight - imageTop);
    return layout;
}

// Time travel wins when both modes are on.
std::uint32_t ModeColour(bool timeTravel, bool sandbox)
{
    if (timeTravel)
        return kTimeTravelColour;
    return sandbox ? kSandboxColour : kNormalColour;
}

std::vector<std::uint32_t> VerticalGradient(std::uint32_t top, std::uint32_t bottom, int rows)
{
    std::vector<std::uint32_t> colours;
    if (rows <= 0)
        return colours;
    colours.reserve(static_cast<std::size_t>(rows));
    // Dividing by rows - 1 makes the last row exactly the bottom colour; the minimum of 1 keeps a
    // single row, which gets the top colour, from dividing by zero. From 200 to 100 in 5 rows, row
    // 1 is 200 - 100 * 1 / 4 = 175.
    const int span = std::max(rows - 1, 1);
    for (int row = 0; row < rows; ++row) {
        std::uint32_t colour = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int from = static_cast<int>((top >> shift) & 0xFF);
            const int to = static_cast<int>((bottom >> shift) & 0xFF);
            const int channel = from + (to - from) * row / span;
            colour |= static_cast<std::uint32_t>(channel) << shift;
        }
        colours.push_back(colour);
    }
    return colours;
}

std::string HelpFileOfPage(int page)
{
    switch (page) {
    case pgLogin:
        return "login.html";
    case pgBuildings:
        return "building.html";
    case pgDoors:
        return "door.html";
    case pgCylinders:
        return "cylinder.html";
    case pgGroups:
        return "group.html";
    case pgKeys:
        return "key.html";
    case pgCabinets:
        return "cabinet.html";
    case pgPersons:
        return "person.html";
    case pgTransfer:
        return {};
    case pgLimits:
        return "deadlines.html";
    case pgHistory:
        return "logfile.html";
    case pgUsers:
        return "user.html";
    default:
        return "index.html";
    }
}

namespace
{

// A whole number, 0 when the item is not one.
int itemNumber(std::string_view item)
{
    while (!item.empty() && item.front() == ' ')
        item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ')
        item.remove_suffix(1);
    int value = 0;
    // The number must fill the whole item: "12px", an empty item and a value too large for int all
    // give 0, while "-5" is read as -5.
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (error != std::errc() || end != item.data() + item.size())
        return 0;
    return value;
}

// Gives at least one item, an empty one for an empty text, so items[0] exists for the caller. The
// views point into the text and are valid no longer than it is.
std::vector<std::string_view> splitItems(std::string_view text)
{
    std::vector<std::string_view> items;
    for (;;) {
        const std::size_t at = text.find(';');
        items.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return items;
        text.remove_prefix(at + 1);
    }
}

} // namespace

TWindowPlacement ParseWindowState(std::string_view text, QSize screen)
{
    TWindowPlacement placement;
    if (text.empty() || text == "1")
        return placement;
    const std::vector<std::string_view> items = splitItems(text);
    int left = std::max(itemNumber(items[0]), 0);
    int top = items.size() > 1 ? std::max(itemNumber(items[1]), 0) : 0;
    const int width = std::max(items.size() > 2 ? itemNumber(items[2]) : 0, kMinPlacedWidth);
    if (items.size() < 4) {
        placement.kind = TWindowPlacement::Centre;
        return placement;
    }
    const int height = std::max(itemNumber(items[3]), kMinPlacedHeight);
    // The position gives way, not the size: left 1500 with width 900 on a 1920 screen becomes
    // 1020. A window wider than the screen starts at 0 and keeps its width.
    if (left + width > screen.width())
        left = std::max(screen.width() - width, 0);
    if (top + height > screen.height())
        top = std::max(screen.height() - height, 0);
    placement.kind = TWindowPlacement::Bounds;
    placement.bounds = QRect(left, top, width, height);
    return placement;
}

std::string WindowStateText(bool maximised, const QRect& bounds)
{
    if (maximised)
        return "1";
    return std::to_string(bounds.left()) + ";" + std::to_string(bounds.top()) + ";" + std::to_string(bounds.width()) +
           ";" + std::to_string(bounds.height());
}

QRect MaximisedNormalBounds(const QRect& workArea)
{
    return QRect(workArea.left() + 100, workArea.top() + 100, workArea.width() - 200, workArea.height() - 200);
}
