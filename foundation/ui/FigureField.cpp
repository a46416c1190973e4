#include "foundation/ui/FigureField.h"

#include "foundation/LngUnit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QToolTip>
#include <QValidator>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace
{

// The text margin QLineEdit keeps on each side within its frame, and room for the cursor.
constexpr int kTextMargin = 2;
constexpr int kCursorRoom = 4;

// The largest figure the program's whole numbers hold: a count or total is read back as one.
constexpr std::int64_t kLargestFigure = std::numeric_limits<std::int32_t>::max();

// A figure the field can store: digits only, at most the largest whole number.
bool isStorableFigure(const QString& text)
{
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return false;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value <= kLargestFigure;
}

// Takes what the user types only where it stays a figure the field can store, whatever its length (a total of
// "110000" or "1000000000" is never cut); anything else ("-5", "1 000", a figure past the largest) is refused at the
// keystroke with a word beside the field naming what it takes, so that no save keeps the old figure unsaid. The
// program's own texts pass unchecked: a text set by the program leaves the field unmodified.
class TFigureInput : public QValidator
{
public:
    explicit TFigureInput(QLineEdit* field) : QValidator(field), m_field(field) {}

    State validate(QString& input, int&) const override
    {
        if (!m_field || !m_field->isModified() || input.isEmpty() || isStorableFigure(input))
            return Acceptable;
        std::string word = lngTranslated("In dieses Feld passen ganze Zahlen von 0 bis %1, nicht \"%2\".");
        lngReplacePlaceholder(word, "%1", std::to_string(kLargestFigure));
        lngReplacePlaceholder(word, "%2", input.toStdString());
        QToolTip::showText(m_field->mapToGlobal(QPoint(0, m_field->height())), QString::fromStdString(word), m_field);
        return Invalid;
    }

private:
    QPointer<QLineEdit> m_field;
};

void fitFigure(QLineEdit* field, int typedLength, int fixedWidth)
{
    const int needed = figureFieldWidth(field, typedLength);
    if (fixedWidth > 0)
        field->setFixedWidth(std::max(fixedWidth, needed));
    else
        field->setMinimumWidth(needed);
}

} // namespace

int figureFieldWidth(const QLineEdit* field, int digits)
{
    const QFontMetrics metrics(field->font());
    const int text = std::max(metrics.horizontalAdvance(field->text()),
                              metrics.horizontalAdvance(QString(digits, QLatin1Char('9'))));
    const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
    const QMargins margins = field->textMargins() + field->contentsMargins();
    return text + 2 * (frame + kTextMargin) + margins.left() + margins.right() + kCursorRoom;
}

void makeFigureField(QLineEdit* field, int typedLength)
{
    field->setMaxLength(32767);
    if (typedLength > 0)
        field->setValidator(new TFigureInput(field));
    // A field of fixed width keeps it for the figures that fit; a field the layout sizes gets at least the room of
    // its figure.
    const int fixedWidth = field->minimumWidth() == field->maximumWidth() ? field->width() : 0;
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field, typedLength, fixedWidth] { fitFigure(field, typedLength, fixedWidth); });
    fitFigure(field, typedLength, fixedWidth);
}
