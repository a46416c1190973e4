#pragma once
// Where the basket window opens beside the main window: in a free strip of the work area right or left of it, after
// moving the main window aside or centring a large one when that makes room, else over the main window's right
// edge. A pure function of the main window's frame and the work area; the window system may treat the result as a
// request only.
#include <QRect>

struct TBasketPlacement {
    QRect Basket;           // the basket window's frame
    QRect Main;             // the main window's frame afterwards
    bool MainMoved = false; // the main window is to be moved or resized to Main
};

TBasketPlacement PlaceBasketWindow(const QRect& mainWindow, const QRect& workArea, int basketWidth, int basketHeight);
