/*
 * Computes sizes and positions of frames by integer arithmetic on the arguments alone, with no
 * state kept between calls.
 */
#include "shell/FrameGeometry.h"

#include <algorithm>

QSize clampedFrameSize(int desiredWidth, int desiredHeight, int maxWidth, int maxHeight)
{
    return {std::min(desiredWidth, maxWidth), std::min(desiredHeight, maxHeight)};
}

QPoint centredTopLeft(const TClientRect& client, int width, int height)
{
    // A box wider than the client gives a negative margin, such as (300 - 500) / 2 = -100, which
    // becomes 0.
    return {std::max(0, (client.right - width) / 2), std::max(0, (client.bottom - height) / 2)};
}

bool keepInsideClient(const TClientRect& client, QPoint& pos, int width)
{
    int left = pos.x();
    int top = pos.y();
    bool moved = false;
    // Later rules win for the same coordinate.
    if (top < -10) {
        top = 0;
        moved = true;
    }
    if (client.bottom - 70 < top) {
        top = client.bottom - 70;
        moved = true;
    }
    if (client.right - 70 < left) {
        left = client.right - 70;
        moved = true;
    }
    // For width 200 the limit is 70 - 200 = -130, so left -150 becomes -130. Frames narrower than
    // 70 have a positive limit; the test for left < 0 leaves them alone at 0 or beyond.
    if (left < 0 && left < 70 - width) {
        left = 70 - width;
        moved = true;
    }
    if (moved)
        pos = QPoint(left, top);
    return moved;
}

QSize windowFrameSizeFor(int contentWidth, int contentHeight, int barHeight, int footHeight)
{
    return {contentWidth + 8, contentHeight + 8 + barHeight + footHeight};
}

QSize sizeWithinParent(int width, int height, int clientWidth, int clientHeight)
{
    return {std::min(width, clientWidth - 40), std::min(height, clientHeight - 40)};
}
