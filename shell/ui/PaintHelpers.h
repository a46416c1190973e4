#pragma once
// Painting a window or a control into a picture, the row metrics of lists, and the owner drawing of check lists
// and list boxes (alternating rows, a navy selection, a TAB splitting left- and right-aligned text).
#include <QStyledItemDelegate>

class QFontMetrics;
class QImage;
class QListWidget;
class QPainter;
class QRect;
class QWidget;

bool PaintFormInto(QWidget* form, QImage& bitmap);
bool PaintControlInto(QWidget* form, QWidget* control, QImage& bitmap);

// Sets the shared row metrics from the font and answers the row height.
int MeasureRowHeight(const QFontMetrics& metrics);

// A list drawn in its own colour with no selection highlight (the design's "parent colour" lists).
void setListParentColor(QListWidget* list, bool on);
bool listParentColor(const QListWidget* list);

void DrawCheckBoxCell(QListWidget* list, int index, QPainter* painter, const QRect& rect);
void DrawCheckListItem(QListWidget* list, int index, QPainter* painter, const QRect& rect, bool selected);

// Installs DrawCheckListItem as the list's row drawing.
class TCheckListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TCheckListDelegate(QListWidget* list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QListWidget* m_list;
};
