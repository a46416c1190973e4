#include "foundation/ui/FigureField.h"

#include "foundation/LngUnit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QToolTip>
#include <QValidator>

#include <algorithm>
#include <string>

namespace
{

// The text margin QLineEdit keeps on each side within its frame, and room for the cursor.
constexpr int kTextMargin = 2;
constexpr int kCursorRoom = 4;

// A figure the field can store: digits only (after a minus where the limit goes below 0), within the limit.
bool isStorableFigure(const QString& text, const TFigureLimit& limit)
{
    const QStringView digits =
        limit.Lowest < 0 && text.startsWith(QLatin1Char('-')) ? QStringView(text).mid(1) : QStringView(text);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(),
                                         [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return false;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= limit.Lowest && value <= std::min(limit.Highest, kLargestFigure);
}

// The word for a refused text: the range the field takes and, where the range alone does not say it, why.
std::string refusalWord(const TFigureLimit& limit, const QString& input)
{
    const std::string typed = input.toStdString();
    const std::string highest = std::to_string(std::min(limit.Highest, kLargestFigure));
    std::string word;
    if (limit.Lowest == 0 && limit.Highest >= kLargestFigure && limit.Reason.empty()) {
        word = lngTranslated("In dieses Feld passen ganze Zahlen von 0 bis %1, nicht \"%2\".");
        lngReplacePlaceholder(word, "%1", highest);
        lngReplacePlaceholder(word, "%2", typed);
        return word;
    }
    if (limit.Reason.empty()) {
        word = lngTranslated("In dieses Feld passen ganze Zahlen von %1 bis %2, nicht \"%3\".");
    } else {
        word = lngTranslated("In dieses Feld passen ganze Zahlen von %1 bis %2 (%3), nicht \"%4\".");
        lngReplacePlaceholder(word, "%3", limit.Reason);
    }
    lngReplacePlaceholder(word, "%1", std::to_string(limit.Lowest));
    lngReplacePlaceholder(word, "%2", highest);
    // The refused text last: it may hold a placeholder's mark of its own.
    lngReplacePlaceholder(word, limit.Reason.empty() ? "%3" : "%4", typed);
    return word;
}

// Takes what the user types only where it stays a figure the field can store, whatever its length (a total of
// "110000" or "1000000000" is never cut); anything else ("-5", "1 000", a figure past the largest) is refused at the
// keystroke with a word beside the field naming what it takes, so that no save keeps the old figure unsaid. The
// program's own texts pass unchecked: a text set by the program leaves the field unmodified.
class TFigureInput : public QValidator
{
public:
    explicit TFigureInput(QLineEdit* field) : QValidator(field), m_field(field) {}

    void setLimit(const TFigureLimit& limit) { m_limit = limit; }

    State validate(QString& input, int&) const override
    {
        if (input.isEmpty() && !m_limit.TakesEmpty)
            return Intermediate;
        if (!m_field || !m_field->isModified() || input.isEmpty() || isStorableFigure(input, m_limit))
            return Acceptable;
        // A minus begins a figure below 0.
        if (m_limit.Lowest < 0 && input == QStringLiteral("-"))
            return Intermediate;
        say(input);
        return Invalid;
    }
    // Asked where an empty text that the field does not take is to be left (Return in a grid cell's editor): the
    // editor stays, and the word says what it takes.
    void fixup(QString& input) const override
    {
        if (input.isEmpty() && m_field && !m_limit.TakesEmpty)
            say(input);
    }

private:
    void say(const QString& input) const
    {
        const std::string word = refusalWord(m_limit, input);
        QToolTip::showText(m_field->mapToGlobal(QPoint(0, m_field->height())), QString::fromStdString(word), m_field);
    }

    QPointer<QLineEdit> m_field;
    TFigureLimit m_limit;
};

TFigureInput* figureInputOf(QLineEdit* field)
{
    auto* input = dynamic_cast<TFigureInput*>(const_cast<QValidator*>(field->validator()));
    if (!input) {
        input = new TFigureInput(field);
        field->setMaxLength(32767);
        field->setValidator(input);
    }
    return input;
}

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
        (void)figureInputOf(field);
    // A field of fixed width keeps it for the figures that fit; a field the layout sizes gets at least the room of
    // its figure.
    const int fixedWidth = field->minimumWidth() == field->maximumWidth() ? field->width() : 0;
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field, typedLength, fixedWidth] { fitFigure(field, typedLength, fixedWidth); });
    fitFigure(field, typedLength, fixedWidth);
}

void setFigureLimit(QLineEdit* field, const TFigureLimit& limit)
{
    if (field)
        figureInputOf(field)->setLimit(limit);
}
