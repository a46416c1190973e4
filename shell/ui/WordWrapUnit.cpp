/*
 * Lays text out as QLabel children of a parent control, each placed at a cursor that moves right
 * by the measured text width and down by a line step. Init comes first, since it supplies the
 * parent, font and area that the other methods measure and place with. AddText splits at line
 * breaks, AddWrapped cuts each line to the width left, and AddLabel creates the label. Clear,
 * which the destructor also runs, deletes the labels and puts the cursor back at the start.
 */
#include "shell/ui/WordWrapUnit.h"

#include "foundation/ui/FormTranslator.h"
#include "shell/WordFit.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

TTextArea::~TTextArea()
{
    Clear();
}

void TTextArea::Init(QWidget* parentControl, const QFont& font, int left, int top, int width)
{
    m_parentControl = parentControl;
    m_font = font;
    m_areaLeft = left;
    m_areaTop = top;
    m_areaWidth = width;
    m_cursorX = left;
    m_cursorY = top;
    m_maxX = 0;
    m_lineHeight = QFontMetrics(m_font).size(Qt::TextSingleLine, QStringLiteral("\",")).height();
    // A quarter of the height is left between lines: a height of 16 gives a step of 20.
    m_lineStep = m_lineHeight + m_lineHeight / 4;
}

int TTextArea::textWidth(std::string_view text) const
{
    return QFontMetrics(m_font).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int TTextArea::spaceWidth()
{
    if (m_spaceWidth == 0)
        m_spaceWidth = textWidth(" ");
    return m_spaceWidth;
}

void TTextArea::AddLabel(const std::string& text, bool wrapFirst)
{
    if (text.empty() || !m_parentControl)
        return;
    const int w = textWidth(text);
    // With left 10, width 300, the cursor at 250 and a text 70 wide, 250 + 70 - 10 = 310 exceeds
    // 300, so the text starts a new line.
    if (wrapFirst && m_areaWidth < m_cursorX + w - m_areaLeft)
        NewLine();
    auto* label = new QLabel(m_parentControl);
    label->setFont(m_font);
    label->setWordWrap(false);
    // Words are text, never markup: a help text names elements such as <html> and <body>.
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
    label->move(m_cursorX, m_cursorY);
    label->adjustSize();
    label->show();
    m_labels.emplace_back(label);
    m_cursorX += w;
    m_lastLabel = label;
    m_lastWidth = w;
    m_maxX = std::max(m_maxX, m_cursorX);
}

void TTextArea::AddWrapped(const std::string& text)
{
    std::string_view rest = text;
    const TTextWidthFn width = [this](std::string_view s) { return textWidth(s); };
    while (true) {
        // The first piece gets what is left of the current line, later ones the full width, as
        // NewLine has put the cursor back at the left edge.
        const std::string line = takeFittingLine(rest, m_areaLeft + m_areaWidth - m_cursorX, width);
        AddLabel(line, false);
        if (rest.empty())
            return;
        NewLine();
    }
}

void TTextArea::AddParagraph(const std::string& text)
{
    NewLine();
    AddWrapped(text);
}

void TTextArea::AddText(const std::string& text)
{
    std::string_view rest = text;
    bool first = true;
    while (true) {
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string line(rest.substr(0, end));
        if (first)
            AddWrapped(line);
        else
            AddParagraph(line);
        first = false;
        if (end == std::string_view::npos)
            return;
        // A CR LF pair counts as one break, so it doesn't leave a blank line.
        const std::size_t skip = rest.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        rest.remove_prefix(end + skip);
    }
}

void TTextArea::NewLine()
{
    m_cursorX = m_areaLeft;
    m_cursorY += m_lineStep;
}

void TTextArea::NewParagraphGap()
{
    m_cursorX = m_areaLeft;
    m_cursorY += 2 * m_lineStep;
}

void TTextArea::NewHalfLine()
{
    m_cursorX = m_areaLeft;
    m_cursorY += m_lineStep / 2;
}

void TTextArea::AddSpace()
{
    m_cursorX += spaceWidth();
}

void TTextArea::AddSpaces(int n)
{
    m_cursorX += n * spaceWidth();
}

void TTextArea::AlignLastRight(int margin)
{
    if (m_lastLabel)
        m_lastLabel->move(m_areaWidth - m_lastWidth - margin, m_lastLabel->y());
}

void TTextArea::Clear()
{
    m_cursorX = m_areaLeft;
    m_cursorY = m_areaTop;
    m_maxX = 0;
    for (QPointer<QLabel>& label : m_labels) {
        // The entry is null when the label has already been deleted elsewhere, for instance along
        // with its parent.
        if (!label)
            continue;
        lngForgetControl(label.data());
        delete label.data();
    }
    m_labels.clear();
    m_lastLabel = nullptr;
}

std::vector<QLabel*> TTextArea::labels() const
{
    std::vector<QLabel*> result;
    for (const QPointer<QLabel>& label : m_labels)
        if (label)
            result.push_back(label.data());
    return result;
}
