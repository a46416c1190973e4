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

// The most digits a figure typed past the field's length may have: it still fits the program's whole numbers.
constexpr int kMostFigureDigits = 9;

// A whole figure: digits only, as many as a whole number holds.
bool isWholeFigure(const QString& text)
{
    return !text.isEmpty() && text.size() <= kMostFigureDigits && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// Holds typing to the field's length or to the figure the program showed, whichever is longer; a figure typed
// longer is taken whole (a total of "110000" is never cut to "11000"), anything else longer is refused with a word
// beside the field. The program's own texts pass unchecked: a text set by the program leaves the field unmodified.
class TTypedLength : public QValidator
{
public:
    TTypedLength(QLineEdit* field, int typedLength) : QValidator(field), m_field(field), m_typedLength(typedLength) {}

    State validate(QString& input, int&) const override
    {
        if (!m_field || !m_field->isModified()) {
            m_shownLength = static_cast<int>(input.size());
            return Acceptable;
        }
        const int most = std::max(m_typedLength, m_shownLength);
        if (input.size() <= most || isWholeFigure(input))
            return Acceptable;
        std::string word = lngTranslated("\"%1\" hat %2 Zeichen; gespeichert werden höchstens %3.");
        for (const auto& [mark, value] :
             {std::pair{"%1", input.toStdString()}, std::pair{"%2", std::to_string(input.size())},
              std::pair{"%3", std::to_string(most)}})
            if (const std::size_t at = word.find(mark); at != std::string::npos)
                word.replace(at, 2, value);
        QToolTip::showText(m_field->mapToGlobal(QPoint(0, m_field->height())), QString::fromStdString(word), m_field);
        return Invalid;
    }

private:
    QPointer<QLineEdit> m_field;
    int m_typedLength;
    mutable int m_shownLength = 0;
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
        field->setValidator(new TTypedLength(field, typedLength));
    // A field of fixed width keeps it for the figures that fit; a field the layout sizes gets at least the room of
    // its figure.
    const int fixedWidth = field->minimumWidth() == field->maximumWidth() ? field->width() : 0;
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field, typedLength, fixedWidth] { fitFigure(field, typedLength, fixedWidth); });
    fitFigure(field, typedLength, fixedWidth);
}
