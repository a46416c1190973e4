#include "shell/ui/FramesSizingUnit.h"

#include "shell/ui/StringGrid.h"

#include <QCursor>
#include <QFontMetrics>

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
    entry.Done = true;
    QWidget* control = entry.Control.data();
    if (!control)
        return;
    if (QWidget* below = entry.Below.data()) {
        if (ComponentSizingRec* other = findEntry(rec, below))
            layOut(rec, *other);
        control->move(control->x(), below->y() + below->height() + entry.BelowGap);
    }
    if (QWidget* rightOf = entry.RightOf.data()) {
        if (ComponentSizingRec* other = findEntry(rec, rightOf))
            layOut(rec, *other);
        control->move(rightOf->x() + rightOf->width() + entry.RightGap, control->y());
    }
    if (entry.WidthPercent > 0)
        control->resize(static_cast<int>(static_cast<std::int64_t>(rec.DeltaWidth) * entry.WidthPercent / 100) +
                            entry.DesignWidth,
                        control->height());
    if (entry.HeightPercent > 0)
        control->resize(control->width(),
                        static_cast<int>(static_cast<std::int64_t>(rec.DeltaHeight) * entry.HeightPercent / 100) +
                            entry.DesignHeight);
}

TStringGrid* gridOf(QObject* sender)
{
    return qobject_cast<TStringGrid*>(sender);
}

} // namespace

void GridMouseDownSelect(TStringGrid* grid, int, int y)
{
    if (grid)
        GridRowPressSelect(grid->cells(), grid->rowAtY(y));
}

void GridMouseDownSortOrSelect(TStringGrid* grid, Qt::MouseButton button, int x, int y)
{
    if (!grid || !GridSelectionIsOneRow(grid->cells()))
        return;
    const int row = grid->rowAtY(y);
    if (button == Qt::LeftButton && row == 0)
        GridSortByColumn(grid->cells(), grid->colAtX(x), true);
    else if (button == Qt::RightButton)
        GridRowPressSelect(grid->cells(), row);
}

bool GridMouseOnHeader(QObject* sender)
{
    TStringGrid* grid = gridOf(sender);
    if (!grid)
        return false;
    const QPoint p = grid->viewport()->mapFromGlobal(QCursor::pos());
    return grid->viewport()->rect().contains(p) && grid->rowAtY(p.y()) == 0;
}

void GridWheelHandled(QObject* sender, bool& handled)
{
    if (TStringGrid* grid = gridOf(sender); grid && grid->cells().row() < grid->cells().fixedRows())
        handled = true;
}

void AutoSizeGridColumns(TStringGrid* grid, bool fillLast, int maxWidth)
{
    if (!grid || !grid->parentWidget())
        return;
    const TGridCells& cells = grid->cells();
    const QFontMetrics metrics(grid->font());
    int sum = 0;
    for (int c = 0; c < cells.colCount(); ++c) {
        int widest = 0;
        for (int r = 0; r < cells.rowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(cells.cell(c, r))));
        const int width = std::min(widest, maxWidth) + 8;
        grid->setColumnWidth(c, width);
        sum += width;
    }
    if (fillLast && cells.colCount() > 0) {
        const int room = grid->width() - (sum + 2 * cells.colCount() + 20);
        if (room > 0)
            grid->setColumnWidth(cells.colCount() - 1, grid->columnWidth(cells.colCount() - 1) + room);
    }
}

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
    for (ComponentSizingRec& entry : rec.Items)
        entry.Done = false;
    for (ComponentSizingRec& entry : rec.Items)
        layOut(rec, entry);
}
