#pragma once
// Painting a window or a control into a picture, the row metrics of lists, and the owner drawing of check lists
// and list boxes (alternating rows, a navy selection, a TAB splitting left- and right-aligned text).
#include "foundation/WaitPanelUnit.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

class QFontMetrics;
class QImage;
class QListWidget;
class QPainter;
class QRect;
class QStyle;
class QWidget;
class TLetterAdvances;

bool PaintFormInto(QWidget* form, QImage& bitmap);
bool PaintControlInto(QWidget* form, QWidget* control, QImage& bitmap);

// Sets the shared row metrics from the font and answers the row height.
int MeasureRowHeight(const QFontMetrics& metrics);

// A list drawn in its own colour with no selection highlight (the design's "parent colour" lists).
void setListParentColor(QListWidget* list, bool on);
bool listParentColor(const QListWidget* list);

void DrawCheckBoxCell(QListWidget* list, int index, QPainter* painter, const QRect& rect);
void DrawCheckListItem(QListWidget* list, int index, QPainter* painter, const QRect& rect, bool selected);

// Installs DrawCheckListItem as the list's row drawing. Its rows are one line each, so their size comes from the
// style once per font, style and kind of row, plus the text's advance: laying out every text through the style
// made filling a long list slow.
class TCheckListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TCheckListDelegate(QListWidget* list);
    ~TCheckListDelegate() override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Measures the texts of the lines about to be listed, reporting how far it got: the view's layout, which cannot
    // report, then finds them measured.
    void measureTexts(const std::vector<QString>& texts, const TWorkProgress& progress) const;
    // How many texts the delegate worked out the advance of, and how many texts (parts between TABs) it shaped
    // whole, since it was made.
    int measuredTexts() const { return m_measured; }
    int shapedTexts() const { return m_shaped; }

private:
    void useFont(const QFont& font) const;
    int advanceOf(const QString& text, const QFontMetrics& metrics) const;
    int partAdvance(QStringView part, const QFontMetrics& metrics, bool keep) const;

    // The style's size for a one-letter row of a kind (with or without check box and icon), less that letter.
    struct TRowFrame {
        bool known = false;
        QSize size;
    };
    QListWidget* m_list;
    mutable QFont m_frameFont;
    mutable const QStyle* m_style = nullptr;
    mutable TRowFrame m_frames[4];
    mutable QFont m_font;
    // Each text's advance in m_font: a refill lists mostly the texts it listed before, and shaping every
    // text again was the larger part of laying out a long list.
    mutable QHash<QString, int> m_advances;
    // Most texts' advances come from their letters' and letter pairs' advances, learnt once per font.
    mutable std::unique_ptr<TLetterAdvances> m_letters;
    // The advances of the other parts between TABs: the part after the TAB (a building, a floor, a locking system)
    // is shared by many lines, so a first fill shapes it once.
    mutable QHash<QString, int> m_parts;
    // How many lines a fill measuring ahead lists: the caches keep that many texts before the list holds them.
    mutable qsizetype m_expected = 0;
    mutable int m_measured = 0;
    mutable int m_shaped = 0;
};
