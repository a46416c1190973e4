/*
 * Converts between a memo's plain text, split at line feeds, and one string of comma-separated
 * entries.
 */
#include "shell/ui/MemoCommaText.h"

#include "foundation/CommaText.h"

#include <QPlainTextEdit>
#include <QStringList>

std::string memoToCommaText(const QPlainTextEdit* memo)
{
    const QString plain = memo->toPlainText();
    // Splitting an empty text still yields one empty line, so without this return an empty memo
    // would be stored as a pair of quotes.
    if (plain.isEmpty())
        return {};
    std::string out;
    const QStringList lines = plain.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += ',';
        const std::string line = lines[i].toStdString();
        out += line.empty() ? std::string("\"\"") : commaTextQuote(line);
    }
    return out;
}

QString commaTextToMemo(const std::string& commaText)
{
    QStringList lines;
    for (const std::string& line : splitCommaText(commaText))
        lines << QString::fromStdString(line);
    return lines.join(QLatin1Char('\n'));
}
