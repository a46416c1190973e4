#pragma once
// Helpers every view uses: the string-grid routines that need the widget (mouse, wheel, column widths) on top of
// those of GridHelpers.h, and a small proportional layout: a frame records the design geometry of some child
// controls once and then moves and stretches them when it is resized.
#include "shell/GridHelpers.h"

#include <QPointer>
#include <QWidget>

#include <deque>

class QObject;
class TStringGrid;

// With a one-row selection the data row under the mouse becomes the current row.
void GridMouseDownSelect(TStringGrid* grid, int x, int y);
// Left button on the heading sorts by the clicked column (a second click reverses); right button on a data row
// makes it current.
void GridMouseDownSortOrSelect(TStringGrid* grid, Qt::MouseButton button, int x, int y);
// The mouse cursor is over row 0 of a string grid.
bool GridMouseOnHeader(QObject* sender);
// On a grid whose current row is no data row the wheel does nothing.
void GridWheelHandled(QObject* sender, bool& handled);
// Each column as wide as its widest text (at most maxWidth) plus 8; with fillLast the last takes the room left.
void AutoSizeGridColumns(TStringGrid* grid, bool fillLast, int maxWidth);

struct ComponentSizingRec {
    QPointer<QWidget> Control;
    int DesignWidth = 0;
    int DesignHeight = 0;
    QPointer<QWidget> Below;
    int BelowGap = 0;
    QPointer<QWidget> RightOf;
    int RightGap = 0;
    int WidthPercent = 0;  // share of the frame's width change added to the width (0 = fixed)
    int HeightPercent = 0; // share of the frame's height change added to the height (0 = fixed)
    bool Done = false;
};

struct FrameSizingRec {
    int RefWidth = 0;
    int RefHeight = 0;
    int CurWidth = 0;
    int CurHeight = 0;
    int DeltaWidth = 0;
    int DeltaHeight = 0;
    std::deque<ComponentSizingRec> Items; // entries keep their address as others are added
};

// The control's entry, added with its current size when missing; nullptr for no control.
ComponentSizingRec* FindOrAddComponentSizing(FrameSizingRec& rec, QWidget* control);
void SizingAnchorRight(ComponentSizingRec* entry, QWidget* other);
void SizingAnchorBottom(ComponentSizingRec* entry, QWidget* other);
// Lays every entry out for the new frame size; nothing at exactly the reference size.
void ResizeByPercent(FrameSizingRec& rec, int width, int height);
