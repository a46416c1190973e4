#include "shell/ui/PaintHelpers.h"

#include "foundation/ui/WinColor.h"
#include "shell/WinHelpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace
{

constexpr const char* kParentColorProperty = "clavoraParentColor";
constexpr int kTabStop = 80;
constexpr int kCheckBoxWidth = 20; // the room a check list row keeps for its box before the text

} // namespace

// The advance of a text of Latin letters, worked out from its letters' advances and their pairs': shaping such a
// text in one font gives every glyph its own advance plus its kerning with the next one, which shaping the pair
// shows, and the sum is rounded once as the shaped text's is. Shaping every text was most of laying out a long list.
// A pair the font draws other than as its letters' own glyphs (a ligature, a substituted glyph, two fonts) and any
// letter beyond the Latin ones leave the text to be shaped whole.
class TLetterAdvances
{
public:
    explicit TLetterAdvances(const QFont& font) : m_font(font), m_metrics(font) { m_letters.fill(kUnknown); }

    std::optional<int> advance(QStringView text)
    {
        double sum = 0;
        char16_t before = 0;
        for (const QChar ch : text) {
            const char16_t letter = ch.unicode();
            if (!latin(letter))
                return std::nullopt;
            const double own = advanceOf(letter);
            const double kerning = before != 0 ? pairKerning(before, letter) : 0.0;
            if (std::isnan(own) || std::isnan(kerning))
                return std::nullopt;
            sum += own + kerning;
            before = letter;
        }
        return qRound(sum);
    }

private:
    static constexpr char16_t kLatinEnd = 0x250;
    static constexpr double kUnknown = -1.0;
    static constexpr double kUnusable = std::numeric_limits<double>::quiet_NaN();

    // Printable Latin letters; the soft hyphen is drawn or not depending on where it stands.
    static bool latin(char16_t letter)
    {
        return (letter >= 0x20 && letter < 0x7F) || (letter >= 0xA0 && letter < kLatinEnd && letter != 0xAD);
    }

    // The glyphs the text is drawn with, none unless it is drawn in one run of one font.
    QList<quint32> glyphsOf(const QString& text) const
    {
        QTextLayout layout(text, m_font);
        layout.beginLayout();
        (void)layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        return runs.size() == 1 ? runs.front().glyphIndexes() : QList<quint32>();
    }

    double advanceOf(char16_t letter)
    {
        double& known = m_letters[letter];
        if (known == kUnknown) {
            const QString text(QChar{letter});
            const QList<quint32> glyphs = glyphsOf(text);
            known = glyphs.size() == 1 ? m_metrics.horizontalAdvance(text) : kUnusable;
            m_glyphs[letter] = glyphs.size() == 1 ? glyphs.front() : 0;
        }
        return known;
    }

    double pairKerning(char16_t first, char16_t second)
    {
        const quint32 key = quint32{first} << 16 | second;
        if (const auto known = m_pairs.constFind(key); known != m_pairs.cend())
            return *known;
        QString text;
        text.append(QChar{first}).append(QChar{second});
        double kerning = kUnusable;
        if (glyphsOf(text) == QList<quint32>{m_glyphs[first], m_glyphs[second]})
            kerning = m_metrics.horizontalAdvance(text) - m_letters[first] - m_letters[second];
        m_pairs.insert(key, kerning);
        return kerning;
    }

    QFont m_font;
    QFontMetricsF m_metrics;
    std::array<double, kLatinEnd> m_letters{};
    std::array<quint32, kLatinEnd> m_glyphs{};
    QHash<quint32, double> m_pairs;
};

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

TCheckListDelegate::~TCheckListDelegate() = default;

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
    m_letters.reset();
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
    if (!m_letters)
        m_letters = std::make_unique<TLetterAdvances>(m_font);
    ++m_measured;
    // The style sets a TAB to the next stop (every 80 pixels); the paint keeps at least 8 pixels between the parts.
    const QStringView whole(text);
    int advance = 0;
    qsizetype start = 0;
    for (qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0; tab = text.indexOf(QLatin1Char('\t'), start)) {
        advance += partAdvance(whole.mid(start, tab - start), metrics, true);
        advance = qMax((advance / kTabStop + 1) * kTabStop, advance + 8);
        start = tab + 1;
    }
    // A text without a TAB is its own only part, kept once as the text.
    advance += partAdvance(whole.mid(start), metrics, start > 0);
    m_advances.insert(text, advance);
    return advance;
}

int TCheckListDelegate::partAdvance(QStringView part, const QFontMetrics& metrics, bool keep) const
{
    if (const std::optional<int> byLetters = m_letters->advance(part))
        return *byLetters;
    const QString text = part.toString();
    if (keep)
        if (const auto known = m_parts.constFind(text); known != m_parts.cend())
            return *known;
    ++m_shaped;
    const int advance = metrics.horizontalAdvance(text);
    if (keep)
        m_parts.insert(text, advance);
    return advance;
}
