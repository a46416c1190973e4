/*
 * Moves and stretches the recorded controls of a frame when its size changes. Entries are made
 * first, while the controls still have their design geometry, then get their anchors and
 * percentages; ResizeByPercent later works from those values. A control anchored to another one is
 * placed after it, whatever the order of the list.
 */
#include "shell/ui/FramesSizingUnit.h"

#include <cstdint>

namespace
{

ComponentSizingRec* findEntry(FrameSizingRec& rec, const QWidget* control)
{
    for (ComponentSizingRec& entry : rec.Items)
        if (entry.Control.data() == control)
            return &entry;
    return nullptr;
}

void layOut(FrameSizingRec& rec, ComponentSizingRec& entry)
{
    if (entry.Done)
        return;
    // Set before the anchors are followed, so that two entries anchored to each other end the
    // recursion instead of looping.
    entry.Done = true;
    QWidget* control = entry.Control.data();
    if (!control)
        return;
    if (QWidget* below = entry.Below.data()) {
        // The neighbour must have its new place and size before they are read here; one without an
        // entry is taken as it stands.
        if (ComponentSizingRec* other = findEntry(rec, below))
            layOut(rec, *other);
        control->move(control->x(), below->y() + below->height() + entry.BelowGap);
    }
    if (QWidget* rightOf = entry.RightOf.data()) {
        if (ComponentSizingRec* other = findEntry(rec, rightOf))
            layOut(rec, *other);
        control->move(rightOf->x() + rightOf->width() + entry.RightGap, control->y());
    }
    // The share is added to the design width, not the current one, so repeated resizing does not
    // add up. With DeltaWidth 200, 50 percent and a design width of 120 the control becomes 220
    // wide. The product is formed in 64 bits to avoid overflow.
    if (entry.WidthPercent > 0)
        control->resize(static_cast<int>(static_cast<std::int64_t>(rec.DeltaWidth) * entry.WidthPercent / 100) +
                            entry.DesignWidth,
                        control->height());
    if (entry.HeightPercent > 0)
        control->resize(control->width(),
                        static_cast<int>(static_cast<std::int64_t>(rec.DeltaHeight) * entry.HeightPercent / 100) +
                            entry.DesignHeight);
}

} // namespace

ComponentSizingRec* FindOrAddComponentSizing(FrameSizingRec& rec, QWidget* control)
{
    if (!control)
        return nullptr;
    if (ComponentSizingRec* entry = findEntry(rec, control))
        return entry;
    ComponentSizingRec& entry = rec.Items.emplace_back();
    entry.Control = control;
    entry.DesignWidth = control->width();
    entry.DesignHeight = control->height();
    return &entry;
}

void SizingAnchorRight(ComponentSizingRec* entry, QWidget* other)
{
    if (!entry || !entry->Control || !other)
        return;
    entry->RightOf = other;
    // A control at x 130 beside one at x 10 with width 100 gives a gap of 20; overlapping controls
    // give a negative gap.
    entry->RightGap = entry->Control->x() - other->x() - other->width();
}

void SizingAnchorBottom(ComponentSizingRec* entry, QWidget* other)
{
    if (!entry || !entry->Control || !other)
        return;
    entry->Below = other;
    entry->BelowGap = entry->Control->y() - other->y() - other->height();
}

void ResizeByPercent(FrameSizingRec& rec, int width, int height)
{
    if (width == rec.RefWidth && height == rec.RefHeight)
        return;
    rec.CurWidth = width;
    rec.CurHeight = height;
    rec.DeltaWidth = width - rec.RefWidth;
    rec.DeltaHeight = height - rec.RefHeight;
    // Cleared for the whole list first, because layOut may reach later entries through their
    // anchors.
    for (ComponentSizingRec& entry : rec.Items)
        entry.Done = false;
    for (ComponentSizingRec& entry : rec.Items)
        layOut(rec, entry);
}
