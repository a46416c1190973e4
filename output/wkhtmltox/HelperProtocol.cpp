/*
 * Escapes tab, line feed, carriage return and backslash inside the fields, so that a raw tab in a
 * formatted line is only a separator and a raw line feed only its end, which lets parseLine split
 * and unescape in one pass.
 */
#include "output/wkhtmltox/HelperProtocol.h"

namespace wkHtmlToXHelper
{

std::string escapeField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string formatLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += escapeField(fields[i]);
    }
    line += '\n';
    return line;
}

std::vector<std::string> parseLine(std::string_view line)
{
    // Starts with one field, so an empty line gives one empty field, not none.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            // An escaped backslash, like an unknown escape, yields the character itself.
            fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace wkHtmlToXHelper
