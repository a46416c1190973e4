#include "foundation/ui/FigureField.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QValidator>

#include <algorithm>

namespace
{

// The text margin QLineEdit keeps on each side within its frame, and room for the cursor.
constexpr int kTextMargin = 2;
constexpr int kCursorRoom = 4;

// Holds typing to the field's length or to the figure the program showed, whichever is longer. The program's own
// texts pass unchecked: a text set by the program leaves the field unmodified.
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
        return input.size() <= std::max(m_typedLength, m_shownLength) ? Acceptable : Invalid;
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
