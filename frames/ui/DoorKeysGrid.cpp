/*
 * Lays out and paints the cells of a three-column key grid. The delegate's paint fills the
 * background and then draws the pieces that DoorKeysCellPieces computes from the cell rectangle
 * and the font. SizeDoorKeysColumns is separate: it measures the texts in the grid and must be
 * called again when they change.
 */
#include "frames/ui/DoorKeysGrid.h"

#include "frames/ListingGridUnit.h"
#include "tables/ui/StringGrid.h"

#include <QPainter>

#include <algorithm>

namespace
{

const QColor kEvenRowColour(0xE8, 0xFF, 0xF0);  // $00F0FFE8
const QColor kSelectedColour(0x08, 0x24, 0x6B); // $006B2408
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;

} // namespace

std::vector<TKeysCellPiece> DoorKeysCellPieces(int col, const QRect& cell, const QString& text,
                                               const QFontMetrics& metrics)
{
    const int top = cell.top() + 2;
    const QRect inner(QPoint(cell.left() + 2, top), cell.bottomRight());
    // QRect::right() is the last pixel inside the cell: a cell at x 100 that is 60 wide has
    // right() 159, so the text ends at 151.
    if (col == 1)
        return {{QRect(QPoint(cell.left(), top), QPoint(cell.right() - 8, cell.bottom())), kRight, text}};
    if (col != 0)
        return {{inner, kLeft, text}};
    const auto [left, right] = SplitTabbedCell(text.toStdString());
    const QString leftText = QString::fromStdString(left);
    std::vector<TKeysCellPiece> pieces{{inner, kLeft, leftText}};
    if (!right.empty()) {
        // With the cell at x 0 and a left part 50 pixels wide, the second part's area starts at 2
        // + 50 + 8 = 60.
        const int start = inner.left() + metrics.horizontalAdvance(leftText) + 8;
        pieces.push_back({QRect(QPoint(start, top), QPoint(cell.right() - 4, cell.bottom())), kRight,
                          QString::fromStdString(right)});
    }
    return pieces;
}

void SizeDoorKeysColumns(TStringGrid* grid)
{
    const QFontMetrics metrics(grid->font());
    const TGridCells& cells = grid->cells();
    const int extra = metrics.horizontalAdvance(QStringLiteral("X "));
    int used = 0;
    for (int col = 0; col < 2; ++col) {
        int widest = 0;
        // Row 0 is measured too, so a heading longer than its data still fits.
        for (int row = 0; row < cells.rowCount(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(cells.cell(col, row))));
        grid->setColumnWidth(col, widest + extra);
        used += widest + extra;
    }
    // With 600 pixels of width and 180 used, the last column gets 600 - 180 - 26 = 394; a grid too
    // narrow gets 0, not a negative width.
    grid->setColumnWidth(2, std::max(0, grid->contentsRect().width() - used - 26));
}

void TDoorKeysDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.row() == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QAbstractItemModel* model = index.model();
    // Column 0 decides for the whole row, so an empty stock or holder cell is still highlighted
    // when its row has a key text.
    const bool rowHasText = !model->data(model->index(index.row(), 0), Qt::DisplayRole).toString().isEmpty();
    const bool selected = (option.state & QStyle::State_Selected) && rowHasText;
    // The view uses the same painter for other cells, so pen and font are put back by restore()
    // below.
    painter->save();
    painter->fillRect(option.rect,
                      selected ? kSelectedColour : (index.row() % 2 == 1 ? QColor(Qt::white) : kEvenRowColour));
    painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    const QString text = model->data(index, Qt::DisplayRole).toString();
    for (const TKeysCellPiece& piece : DoorKeysCellPieces(index.column(), option.rect, text, painter->fontMetrics()))
        painter->drawText(piece.rect, int(piece.align | Qt::TextSingleLine), piece.text);
    painter->restore();
}
