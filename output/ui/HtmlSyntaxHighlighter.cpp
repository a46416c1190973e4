/*
 * Splits HTML source into coloured spans line by line and applies them in a Qt text document. Qt
 * hands over one block at a time, so everything that spans lines travels in a single integer: the
 * state stored with the previous block goes into the scanner, and the state it ends in is stored
 * with the current block. The scanner itself uses no widget or document and can be called on plain
 * strings. Text outside the spans keeps its default look.
 */
#include "output/ui/HtmlSyntaxHighlighter.h"

#include <QColor>
#include <QFont>

namespace
{

// Longest name accepted between two "#"; the limit keeps a stray "#" from pairing with another one
// far along the line.
constexpr int kAliasMaxChars = 30;

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

// Differs from isNameChar only in the colon, which tag and attribute names may hold ("xlink:href")
// but an alias may not.
bool isAliasChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-';
}

// From pos to after the end mark (or the line's end); found tells whether the mark was there.
int endAfter(const QString& line, int from, QStringView mark, bool& found)
{
    // Without the mark the result is the line's length, so a caller that sets pos to it leaves its
    // loop and carries the open state on.
    const int at = static_cast<int>(line.indexOf(mark, from));
    found = at >= 0;
    return found ? at + static_cast<int>(mark.size()) : static_cast<int>(line.size());
}

} // namespace

// Works as a state machine: each pass handles one piece starting at pos and must move pos forward,
// or the loop would not end. An empty line skips the loop and leaves state as it came, so a
// comment goes on across blank lines.
std::vector<THtmlSpan> ScanHtmlLine(const QString& line, int& state)
{
    std::vector<THtmlSpan> spans;
    const int n = static_cast<int>(line.size());
    int pos = 0;
    bool found = false;
    auto add = [&spans](THtmlSpanKind kind, int start, int end) {
        if (end > start)
            spans.push_back({kind, start, end - start});
    };
    while (pos < n) {
        switch (state) {
        case kHtmlStateComment: {
            const int end = endAfter(line, pos, u"-->", found);
            add(THtmlSpanKind::Comment, pos, end);
            state = found ? kHtmlStateText : kHtmlStateComment;
            pos = end;
            break;
        }
        case kHtmlStatePlaceholder: {
            const int end = endAfter(line, pos, u">", found);
            add(THtmlSpanKind::Placeholder, pos, end);
            state = found ? kHtmlStateText : kHtmlStatePlaceholder;
            pos = end;
            break;
        }
        case kHtmlStateValue: {
            // A ">" inside the quotes is part of the value; just the closing quote leads back to
            // the tag.
            const int end = endAfter(line, pos, u"\"", found);
            add(THtmlSpanKind::Value, pos, end);
            state = found ? kHtmlStateTag : kHtmlStateValue;
            pos = end;
            break;
        }
        case kHtmlStateTag: {
            const QChar c = line[pos];
            if (c == u'>') {
                add(THtmlSpanKind::Tag, pos, pos + 1);
                state = kHtmlStateText;
                ++pos;
            } else if (c == u'/' && pos + 1 < n && line[pos + 1] == u'>') {
                add(THtmlSpanKind::Tag, pos, pos + 2);
                state = kHtmlStateText;
                pos += 2;
            } else if (c == u'"') {
                // The search starts behind the opening quote, which would otherwise be found as
                // the closing one.
                const int end = endAfter(line, pos + 1, u"\"", found);
                add(THtmlSpanKind::Value, pos, end);
                state = found ? kHtmlStateTag : kHtmlStateValue;
                pos = end;
            } else if (isNameChar(c)) {
                int end = pos;
                while (end < n && isNameChar(line[end]))
                    ++end;
                add(THtmlSpanKind::Attribute, pos, end);
                pos = end;
            } else {
                ++pos;
            }
            break;
        }
        default: {
            const QChar c = line[pos];
            if (c == u'#') {
                int end = pos + 1;
                // The name may reach 30 characters, since end starts at pos + 1. For "#Name#" at 0
                // the loop stops at 5, where the second "#" stands, and the span covers 0 to 6.
                // "##" has no name and is not an alias.
                while (end < n && end - pos <= kAliasMaxChars && isAliasChar(line[end]))
                    ++end;
                if (end > pos + 1 && end < n && line[end] == u'#') {
                    add(THtmlSpanKind::Alias, pos, end + 1);
                    pos = end + 1;
                } else {
                    // Steps over this "#" alone, so that a later one can still open an alias: in
                    // "#a b#c#" the first fails at the blank and "#c#" is found.
                    ++pos;
                }
            } else if (c == u'<' && QStringView(line).mid(pos).startsWith(u"<!--")) {
                // This test has to come before the one for "<!", which a comment's start also
                // matches. Searching from pos + 4 keeps the opening dashes from counting as part
                // of the end mark.
                const int end = endAfter(line, pos + 4, u"-->", found);
                add(THtmlSpanKind::Comment, pos, end);
                state = found ? kHtmlStateText : kHtmlStateComment;
                pos = end;
            } else if (c == u'<' && pos + 1 < n && line[pos + 1] == u'!') {
                const int end = endAfter(line, pos + 2, u">", found);
                add(THtmlSpanKind::Placeholder, pos, end);
                state = found ? kHtmlStateText : kHtmlStatePlaceholder;
                pos = end;
            } else if (c == u'<' && pos + 1 < n && (line[pos + 1].isLetter() || line[pos + 1] == u'/')) {
                // Covers "<" or "</" and the name, while the closing ">" becomes a span of its own
                // in the tag state: "</p>" gives 0 to 3, then 3 to 4. A "<" before a blank or
                // digit, as in "a < b", stays text.
                int end = pos + 1;
                if (line[end] == u'/')
                    ++end;
                while (end < n && isNameChar(line[end]))
                    ++end;
                add(THtmlSpanKind::Tag, pos, end);
                state = kHtmlStateTag;
                pos = end;
            } else {
                ++pos;
            }
            break;
        }
        }
    }
    return spans;
}

THtmlSyntaxHighlighter::THtmlSyntaxHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    QTextCharFormat& tag = m_formats[static_cast<int>(THtmlSpanKind::Tag)];
    tag.setForeground(QColor(0, 0, 160));
    tag.setFontWeight(QFont::Bold);
    m_formats[static_cast<int>(THtmlSpanKind::Attribute)].setForeground(QColor(160, 0, 0));
    m_formats[static_cast<int>(THtmlSpanKind::Value)].setForeground(QColor(0, 110, 0));
    QTextCharFormat& comment = m_formats[static_cast<int>(THtmlSpanKind::Comment)];
    comment.setForeground(QColor(128, 128, 128));
    comment.setFontItalic(true);
    QTextCharFormat& placeholder = m_formats[static_cast<int>(THtmlSpanKind::Placeholder)];
    placeholder.setForeground(QColor(128, 0, 128));
    placeholder.setBackground(QColor(255, 240, 200));
    placeholder.setFontWeight(QFont::Bold);
    QTextCharFormat& alias = m_formats[static_cast<int>(THtmlSpanKind::Alias)];
    alias.setForeground(QColor(128, 0, 128));
    alias.setBackground(QColor(220, 240, 255));
}

// The kind's number is the index into m_formats, so a new kind needs a larger array there and a
// format in the constructor.
QTextCharFormat THtmlSyntaxHighlighter::formatOf(THtmlSpanKind kind) const
{
    return m_formats[static_cast<int>(kind)];
}

void THtmlSyntaxHighlighter::highlightBlock(const QString& text)
{
    // Qt reports -1 for the first block and for blocks without a stored state; both start as plain
    // text.
    int state = previousBlockState();
    if (state < 0)
        state = kHtmlStateText;
    for (const THtmlSpan& span : ScanHtmlLine(text, state))
        setFormat(span.Start, span.Length, formatOf(span.Kind));
    // When this value differs from the one stored before, Qt highlights the next block again,
    // which is how a newly opened comment recolours the lines below it.
    setCurrentBlockState(state);
}
