#pragma once
// How the doors page's grid of the keys that open the door is drawn and sized: alternating row colours, the key's
// list text split at a tab with its second part flush right, the stock ("cnt / total") right-aligned, the holders
// left-aligned; the first two columns as wide as their texts, the holders the rest.
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <vector>

class TStringGrid;

// One piece of a data cell's text and where it is drawn.
struct TKeysCellPiece {
    QRect rect;
    Qt::Alignment align;
    QString text;
};

// The pieces of a data cell, 2 pixels below the cell's top. Column 0: the part before a tab left-aligned, the part
// after it (at most 126 characters) right-aligned from 8 pixels after the left part to 4 pixels before the right
// edge. Column 1: right-aligned, 8 pixels from the right edge. Other columns: left-aligned, 2 pixels in.
std::vector<TKeysCellPiece> DoorKeysCellPieces(int col, const QRect& cell, const QString& text,
                                               const QFontMetrics& metrics);

// Columns 0 and 1 as wide as their widest text plus "X ", column 2 the rest of the client width less 26.
void SizeDoorKeysColumns(TStringGrid* grid);

// Data rows: white on odd rows, light green on even rows; a selected cell of a row with text dark blue with white
// text. The heading row is drawn by the grid.
class TDoorKeysDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
