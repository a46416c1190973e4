/*
 * Tries placements in a fixed order and restarts the loop whenever the main window's frame was
 * changed, so both strips are measured afresh against the new frame. The tries counter bounds
 * these restarts, and the overlapping position at the end of the loop is the fallback. Nothing is
 * moved here; the caller applies Main when MainMoved is set.
 */
#include "handover/BasketPlacement.h"

#include "shell/WinHelpers.h"

#include <algorithm>

namespace
{

constexpr int kMinStrip = 600;
constexpr int kMaxWidth = 830;
constexpr int kMaxTries = 3;
constexpr int kLargeMainWidth = 1350;
constexpr int kLargeMainHeight = 1130;
constexpr int kLargeWorkArea = 1950;
constexpr int kTopOffset = 60;

} // namespace

TBasketPlacement PlaceBasketWindow(const QRect& mainWindow, const QRect& workArea, int basketWidth, int basketHeight)
{
    TBasketPlacement p;
    p.Main = mainWindow;
    int width = basketWidth;
    int left = 0;
    for (int tries = 1;; ++tries) {
        const int rightStrip = workArea.right() - p.Main.right();
        const int leftStrip = p.Main.left() - workArea.left();
        if (rightStrip > kMinStrip) {
            width = std::min(rightStrip - 10, kMaxWidth);
            left = p.Main.right() + 1 + 1;
            break;
        }
        if (leftStrip > kMinStrip) {
            width = std::min(leftStrip, kMaxWidth);
            left = p.Main.left() - 1 - width - 1;
            break;
        }
        if (rightStrip + leftStrip > kMinStrip && tries < kMaxTries) {
            // With a 1920 wide work area from 0 and a 1000 wide main window at 460, both strips
            // are 460. The new left is 1920 - 1000 - 832 = 88, which leaves 832 on the right, and
            // the next pass takes a width of 822.
            const int newLeft = std::max(workArea.right() + 1 - p.Main.width() - (kMaxWidth + 2), workArea.left());
            if (newLeft != p.Main.left()) {
                p.Main.moveLeft(newLeft);
                p.MainMoved = true;
                continue;
            }
        }
        if (tries == 1 && p.Main.width() > kLargeMainWidth && workArea.width() > kLargeWorkArea) {
            p.Main = centeredOnWorkArea(workArea, kLargeMainWidth, kLargeMainHeight, kMaxWidth);
            p.MainMoved = true;
            continue;
        }
        left = p.Main.left() + p.Main.width() - width - 12;
        break;
    }
    p.Basket = QRect(left, p.Main.top() + kTopOffset, width, basketHeight);
    return p;
}
