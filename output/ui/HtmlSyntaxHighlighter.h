#pragma once
// HTML highlighting of the template editor's source: tags, attribute names and values, comments, placeholder tags
// ("<!person.name/>") and old placeholder names between two "#" ("#Name#") each in their own colour. A tag or
// comment may go on over several lines.
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <vector>

enum class THtmlSpanKind { Tag, Attribute, Value, Comment, Placeholder, Alias };

struct THtmlSpan {
    THtmlSpanKind Kind;
    int Start;
    int Length;
};

// Scanner states carried from one line to the next.
constexpr int kHtmlStateText = 0;
constexpr int kHtmlStateTag = 1;
constexpr int kHtmlStateComment = 2;
constexpr int kHtmlStatePlaceholder = 3;
constexpr int kHtmlStateValue = 4; // inside a quoted attribute value of a tag

// The spans of one line, starting in the given state; state receives the state at the line's end.
std::vector<THtmlSpan> ScanHtmlLine(const QString& line, int& state);

class THtmlSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit THtmlSyntaxHighlighter(QTextDocument* document);

    QTextCharFormat formatOf(THtmlSpanKind kind) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat m_formats[6];
};
