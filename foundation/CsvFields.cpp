/*
 * Works by eating a line from its front: nextCsvField cuts one field off, dequoteField strips its
 * quotes, and csvLinesToTabLines repeats this until the line is empty, then stores the rejoined
 * fields. The remaining text of the line is the only state carried between calls.
 */
#include "foundation/CsvFields.h"

std::string dequoteField(std::string_view field, char quote)
{
    if (quote == '\0' || field.empty() || field.front() != quote)
        return std::string(field);
    std::string result;
    result.reserve(field.size());
    // Starts behind the opening quote. A doubled quote yields one and the scan goes on, while a
    // single one ends the field and drops whatever follows: "a""b"x gives a"b.
    for (std::size_t i = 1; i < field.size(); ++i) {
        if (field[i] == quote) {
            if (i + 1 < field.size() && field[i + 1] == quote) {
                result += quote;
                ++i;
                continue;
            }
            break;
        }
        result += field[i];
    }
    return result;
}

void nextCsvField(std::string& field, std::string& line, char sep)
{
    if (line.empty()) {
        field.clear();
        return;
    }
    const char first = line.front();
    const char quote = (first == '"' || first == '\'') ? first : '\0';
    std::size_t end = std::string::npos;
    if (quote) {
        const char pair[2] = {quote, sep};
        // Separators inside the quotes don't count, so the quote and separator are sought
        // together. In "a;b";c the pair is found at 4, end becomes 5 and c is left.
        const auto pos = line.find(std::string_view(pair, 2), 1);
        if (pos != std::string::npos)
            end = pos + 1;
    } else {
        end = line.find(sep);
    }
    if (end == std::string::npos) {
        field = quote ? dequoteField(line, quote) : std::move(line);
        line.clear();
        return;
    }
    std::string raw = line.substr(0, end);
    line.erase(0, end + 1);
    field = quote ? dequoteField(raw, quote) : std::move(raw);
}

void csvLinesToTabLines(TStringList& strings)
{
    // One separator serves the whole list, so it is settled before the second loop starts writing
    // TABs into it.
    char sep = ';';
    for (int i = 0; i < strings.count(); ++i) {
        if (strings.strings(i).find('\t') != std::string::npos) {
            sep = '\t';
            break;
        }
    }
    for (int i = 0; i < strings.count(); ++i) {
        std::string line = strings.strings(i);
        std::string out;
        std::string field;
        bool first = true;
        while (!line.empty()) {
            nextCsvField(field, line, sep);
            if (!first)
                out += '\t';
            out += field;
            first = false;
        }
        strings.setString(i, std::move(out));
    }
}
