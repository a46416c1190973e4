#pragma once
// Geometry rules of content frames and window frames that need no widgets. Client rectangles are given as
// (left, top, right, bottom) with right and bottom exclusive, as a window's client area is measured.
#include <QPoint>
#include <QSize>

struct TClientRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Per axis the smaller of desired and maximum size.
QSize clampedFrameSize(int desiredWidth, int desiredHeight, int maxWidth, int maxHeight);

// Top-left corner that centres a box of that size in the client rectangle, never left of or above 0.
QPoint centredTopLeft(const TClientRect& client, int width, int height);

// Where a dragged window must go so that at least 70 pixels of it stay reachable on every side; answers false
// (and leaves pos alone) when it may stay.
bool keepInsideClient(const TClientRect& client, QPoint& pos, int width);

// A window frame's outer size for content of that size: 8 pixels of border plus the visible bars.
QSize windowFrameSizeFor(int contentWidth, int contentHeight, int barHeight, int footHeight);

// The bounds of SetSizeWithinParent: at most the parent's client size less 40 pixels.
QSize sizeWithinParent(int width, int height, int clientWidth, int clientHeight);
