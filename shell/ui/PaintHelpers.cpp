#include "shell/ui/PaintHelpers.h"

#include "foundation/ui/WinColor.h"
#include "shell/WinHelpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace
{

constexpr const char* kParentColorProperty = "clavoraParentColor";
constexpr int kTabStop = 80;
constexpr int kCheckBoxWidth = 20; // the room a check list row keeps for its box before the text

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
        textRect.setLeft(textRect.left() + kCheckBoxWidth);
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

QSize TCheckListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows of their own height keep it.
    if (!m_list || index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);

    const QFont font = m_list->font();
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    if (style != m_style || font != m_frameFont) {
        m_style = style;
        m_frameFont = font;
        for (TRowFrame& frame : m_frames)
            frame = TRowFrame();
    }
    useFont(font);
    // The style reserves a box for every row with a check state; the paint draws one for checkable rows.
    const bool checkState = index.data(Qt::CheckStateRole).isValid();
    const bool icon = index.data(Qt::DecorationRole).isValid();
    TRowFrame& frame = m_frames[(checkState ? 1 : 0) + (icon ? 2 : 0)];
    const QFontMetrics metrics(font);
    const QString letter = QStringLiteral("X");
    if (!frame.known) {
        // The style lays out one letter once; every row of this kind shares its height and margins.
        QStyleOptionViewItem sample(option);
        initStyleOption(&sample, index);
        sample.font = font;
        sample.fontMetrics = metrics;
        sample.text = letter;
        sample.features |= QStyleOptionViewItem::HasDisplay;
        const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), option.widget);
        frame.size = QSize(size.width() - metrics.horizontalAdvance(letter), size.height());
        frame.known = true;
    }
    // Never narrower than the paint needs: its text starts past the check box, with 2 pixels either side.
    const int painted = (index.flags() & Qt::ItemIsUserCheckable ? kCheckBoxWidth : 0) + 4;
    const int advance = advanceOf(index.data(Qt::DisplayRole).toString(), metrics);
    return QSize(qMax(frame.size.width(), painted) + advance, frame.size.height());
}

void TCheckListDelegate::measureTexts(const std::vector<QString>& texts, const TWorkProgress& progress) const
{
    if (!m_list)
        return;
    constexpr std::size_t kTextsPerReport = 256;
    useFont(m_list->font());
    m_expected = static_cast<qsizetype>(texts.size());
    const QFontMetrics metrics(m_font);
    // A report lets messages run, which may take the list and this delegate away.
    const QPointer<const TCheckListDelegate> self(this);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (progress && i % kTextsPerReport == 0) {
            progress(static_cast<std::int64_t>(i), static_cast<std::int64_t>(texts.size()));
            if (!self)
                return;
        }
        (void)advanceOf(texts[i], metrics);
    }
    if (progress)
        progress(1, 1);
}

void TCheckListDelegate::useFont(const QFont& font) const
{
    if (font == m_font)
        return;
    m_font = font;
    m_advances.clear();
    m_parts.clear();
}

int TCheckListDelegate::advanceOf(const QString& text, const QFontMetrics& metrics) const
{
    if (const auto known = m_advances.constFind(text); known != m_advances.cend())
        return *known;
    // The texts of lines gone from the list go too, before they outnumber the list.
    const qsizetype keep = 2 * std::max(static_cast<qsizetype>(m_list->count()), m_expected) + 1024;
    if (m_advances.size() > keep)
        m_advances.clear();
    if (m_parts.size() > keep)
        m_parts.clear();
    // The style sets a TAB to the next stop (every 80 pixels); the paint keeps at least 8 pixels between the parts.
    int advance = 0;
    qsizetype start = 0;
    for (qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0; tab = text.indexOf(QLatin1Char('\t'), start)) {
        advance += partAdvance(text.mid(start, tab - start), metrics);
        advance = qMax((advance / kTabStop + 1) * kTabStop, advance + 8);
        start = tab + 1;
    }
    // A text without a TAB is its own only part: it is kept once, as a text.
    advance += start == 0 ? metrics.horizontalAdvance(text) : partAdvance(text.mid(start), metrics);
    if (start == 0)
        ++m_measured;
    m_advances.insert(text, advance);
    return advance;
}

int TCheckListDelegate::partAdvance(const QString& part, const QFontMetrics& metrics) const
{
    if (const auto known = m_parts.constFind(part); known != m_parts.cend())
        return *known;
    ++m_measured;
    const int advance = metrics.horizontalAdvance(part);
    m_parts.insert(part, advance);
    return advance;
}
