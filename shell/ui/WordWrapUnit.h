#pragma once
// Running text laid out as a column of plain labels inside a parent control: words measured with a font, lines
// broken at spaces to fit a width, and a cursor so that callers can mix paragraphs, single labels, spaces and
// line breaks. The labels belong to the text area.
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

#include <string>
#include <vector>

class QWidget;

class TTextArea
{
public:
    TTextArea() = default;
    ~TTextArea();
    TTextArea(const TTextArea&) = delete;
    TTextArea& operator=(const TTextArea&) = delete;

    void Init(QWidget* parentControl, const QFont& font, int left, int top, int width);
    // With wrapFirst a label that would pass the right edge starts a new line.
    void AddLabel(const std::string& text, bool wrapFirst);
    void AddWrapped(const std::string& text);
    void AddParagraph(const std::string& text);
    // Line breaks (CR, LF or CR LF) start new paragraphs; the first line continues at the cursor.
    void AddText(const std::string& text);
    void NewLine();
    void NewParagraphGap();
    void NewHalfLine();
    void AddSpace();
    void AddSpaces(int n);
    void AlignLastRight(int margin);
    void Clear();

    int lineStep() const { return m_lineStep; }
    int lineHeight() const { return m_lineHeight; }
    int cursorX() const { return m_cursorX; }
    int cursorY() const { return m_cursorY; }
    int maxX() const { return m_maxX; }
    std::vector<QLabel*> labels() const;
    QLabel* lastLabel() const { return m_lastLabel.data(); }
    int lastWidth() const { return m_lastWidth; }

private:
    int textWidth(std::string_view text) const;
    int spaceWidth();

    QPointer<QWidget> m_parentControl;
    QFont m_font;
    int m_lineStep = 0;
    int m_lineHeight = 0;
    int m_spaceWidth = 0;
    int m_areaLeft = 0;
    int m_areaTop = 0;
    int m_areaWidth = 0;
    int m_cursorX = 0;
    int m_cursorY = 0;
    int m_maxX = 0;
    std::vector<QPointer<QLabel>> m_labels;
    QPointer<QLabel> m_lastLabel;
    int m_lastWidth = 0;
};
