#include "shell/ui/PaintHelpers.h"

#include "foundation/ui/WinColor.h"
#include "shell/WinHelpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace
{

constexpr const char* kParentColorProperty = "clavoraParentColor";

} // namespace

bool PaintFormInto(QWidget* form, QImage& bitmap)
{
    if (!form)
        return false;
    bitmap = QImage(form->size(), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    form->render(&bitmap);
    return true;
}

bool PaintControlInto(QWidget* form, QWidget* control, QImage& bitmap)
{
    if (!form || !control || bitmap.isNull() || !form->isAncestorOf(control))
        return false;
    control->render(&bitmap, control->mapTo(form, QPoint(0, 0)));
    return true;
}

int MeasureRowHeight(const QFontMetrics& metrics)
{
    return setRowMetrics(metrics.boundingRect(QStringLiteral("X,")).height());
}

void setListParentColor(QListWidget* list, bool on)
{
    if (list)
        list->setProperty(kParentColorProperty, on);
}

bool listParentColor(const QListWidget* list)
{
    return list && list->property(kParentColorProperty).toBool();
}

void DrawCheckBoxCell(QListWidget* list, int index, QPainter* painter, const QRect& rect)
{
    const QListWidgetItem* item = list ? list->item(index) : nullptr;
    if (!item || !painter)
        return;
    QStyleOptionButton box;
    const int side = rect.height() - 3;
    box.rect = QRect(rect.left() + 2, rect.top() + 2, side, side);
    box.state = item->checkState() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    if (item->flags() & Qt::ItemIsEnabled)
        box.state |= QStyle::State_Enabled;
    QStyle* style = list->style() ? list->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, list);
}

void DrawCheckListItem(QListWidget* list, int index, QPainter* painter, const QRect& rect, bool selected)
{
    const QListWidgetItem* item = list ? list->item(index) : nullptr;
    if (!item || !painter)
        return;
    painter->save();
    QColor background;
    QColor textColour = list->palette().color(QPalette::Text);
    if (listParentColor(list)) {
        background = list->palette().color(QPalette::Base);
    } else {
        background = winColorToQColor(index % 2 == 1 ? kOddRowColour : kReadOnlyColour);
        if (selected) {
            background = winColorToQColor(kSelectedRowColour);
            textColour = Qt::white;
        }
    }
    painter->fillRect(rect, background);

    QRect textRect = rect;
    if (item->flags() & Qt::ItemIsUserCheckable) {
        DrawCheckBoxCell(list, index, painter, rect);
        textRect.setLeft(textRect.left() + 20);
    }
    textRect.translate(2, gRowMetrics.textTop);

    painter->setPen(textColour);
    painter->setFont(list->font());
    const QString text = item->text();
    const int tab = static_cast<int>(text.indexOf(QLatin1Char('\t')));
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter;
    if (tab < 0) {
        painter->drawText(textRect, flags | Qt::AlignLeft, text);
    } else {
        const QString left = text.left(tab);
        const QString right = text.mid(tab + 1);
        painter->drawText(textRect, flags | Qt::AlignLeft, left);
        QRect rightRect = textRect;
        rightRect.setLeft(textRect.left() + QFontMetrics(list->font()).horizontalAdvance(left) + 8);
        rightRect.setRight(rect.right() - 2);
        painter->drawText(rightRect, flags | Qt::AlignRight, right);
    }
    painter->restore();
}

TCheckListDelegate::TCheckListDelegate(QListWidget* list) : QStyledItemDelegate(list), m_list(list) {}

void TCheckListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    DrawCheckListItem(m_list, index.row(), painter, option.rect, option.state & QStyle::State_Selected);
}
