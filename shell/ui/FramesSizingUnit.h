#pragma once
// A small proportional layout every view uses: a frame records the design geometry of some child controls once and
// then moves and stretches them when it is resized.

#include <QPointer>
#include <QWidget>

#include <deque>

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
