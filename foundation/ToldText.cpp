/*
 * Holds a message as a list of parts and turns it into text only when it is asked for. The factory
 * functions each make one part, and += joins the parts of several messages. shown and
 * shownOnOneLine pass each part through composed, which translates the text and then puts the
 * values in. kept writes the uncomposed parts to a single line and fromKept reads them back, so a
 * stored message can still be translated later.
 */
#include "foundation/ToldText.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"

#include <cctype>
#include <charconv>

namespace
{

// A kept line: every part begins with the part mark, its fields apart by the field mark. Neither is in a text the
// program writes, and a line the earlier form kept (the composed text) begins with neither.
constexpr char kPartMark = '\x1E';
constexpr char kFieldMark = '\x1F';

// The bytes that would break the line or its marks, and the escape's own sign, as "%" and two hexadecimal digits.
std::string escaped(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The percent sign is escaped as well, or unescaped could not tell it from an escape:
        // "50%" becomes "50%25" and a carriage return "%0D".
        if (c == '%' || c == '\r' || c == '\n' || c == kPartMark || c == kFieldMark) {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        // Both characters after the sign must be hexadecimal digits, which holds when from_chars
        // stops exactly behind them. Otherwise the sign is copied as ordinary text.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr == text.data() + i + 3) {
            out += static_cast<char>(value);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Gives one piece more than there are marks, empty pieces included, so empty fields keep their
// place. The pieces are views into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char mark)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace

std::string withValues(std::string_view text, const std::vector<std::string>& values)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t end = i + 1;
        // Takes the whole run of digits as one number: "%12" means value 12, not value 1 followed
        // by a 2.
        while (text[i] == '%' && end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        std::size_t n = 0;
        // Numbers count from 1. With two values, "%2" is replaced by the second, while "%0", "%3"
        // and a number too large for n stay as written.
        if (end > i + 1 && std::from_chars(text.data() + i + 1, text.data() + end, n).ec == std::errc() && n >= 1 &&
            n <= values.size()) {
            // The inserted value is not scanned again, so a "%1" inside it stays as it is.
            out += values[n - 1];
            i = end - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

TToldText TToldText::asItStands(std::string text)
{
    TToldText told;
    told.m_parts.push_back({TKind::AsItStands, lngFinal, 0, std::move(text), {}});
    return told;
}

TToldText TToldText::written(std::string_view source, std::vector<std::string> values, TLngId language)
{
    TToldText told;
    // The source is stored untranslated together with its language; composed does the translation.
    told.m_parts.push_back({TKind::Written, language, 0, std::string(source), std::move(values)});
    return told;
}

TToldText TToldText::ofTable(TLngUnitTexts& table, std::int32_t n, std::vector<std::string> values)
{
    const TMLStringList* texts = table.table();
    // A missing table or an unknown number leads to a part with an empty source, not to a failure.
    const int index = texts ? texts->indexOfNumber(n) : -1;
    return written(index < 0 ? std::string() : texts->text(index), std::move(values),
                   texts ? texts->sourceLanguage : lngGerman);
}

TToldText TToldText::numbered(std::int32_t n, std::vector<std::string> values)
{
    TToldText told;
    told.m_parts.push_back({TKind::Numbered, lngGerman, n, {}, std::move(values)});
    return told;
}

TToldText& TToldText::operator+=(const TToldText& more)
{
    m_parts.insert(m_parts.end(), more.m_parts.begin(), more.m_parts.end());
    return *this;
}

std::string TToldText::composed(const TPart& part)
{
    std::string text;
    switch (part.kind) {
    case TKind::AsItStands:
        // Returns before the line breaks and placeholders are handled, so a "%1" in such a text is
        // shown literally.
        return part.text;
    case TKind::Written:
        text = lngTranslated(part.text, part.language);
        break;
    case TKind::Numbered:
        text = lngNumberedText(part.number);
        if (text.empty()) {
            // No language file: what the values say.
            for (const std::string& value : part.values)
                text += (text.empty() ? "" : "\r") + value;
            return text;
        }
        break;
    }
    (void)replaceLngLineBreaks(text, "\r");
    // The values go in last, so neither the translation nor the replacement of line breaks touches
    // them.
    return withValues(text, part.values);
}

std::string TToldText::shown() const
{
    std::string text;
    // The separator depends on the text so far, so empty parts at the start leave no leading line
    // break.
    for (const TPart& part : m_parts)
        text += (text.empty() ? "" : "\r") + composed(part);
    return text;
}

std::string TToldText::shownOnOneLine() const
{
    std::string line;
    for (const TPart& part : m_parts) {
        if (!line.empty())
            line += std::string_view(".:;!?").find(line.back()) == std::string_view::npos ? "; " : " ";
        line += composed(part);
    }
    return line;
}

std::string TToldText::kept() const
{
    std::string line;
    // Each part is written as part mark, kind character, number or language, field mark, text,
    // then a field mark before each value. The text field is written even when empty, as in a
    // numbered part, so the values always start at the third field.
    for (const TPart& part : m_parts) {
        line += kPartMark;
        line += static_cast<char>(part.kind);
        line += std::to_string(part.kind == TKind::Numbered ? part.number : part.language);
        line += kFieldMark;
        line += escaped(part.text);
        for (const std::string& value : part.values) {
            line += kFieldMark;
            line += escaped(value);
        }
    }
    return line;
}

bool TToldText::fromKept(std::string_view line, TToldText& text)
{
    if (line.empty() || line.front() != kPartMark)
        return false;
    TToldText parsed;
    // The leading mark is cut off first; otherwise split would give an empty first piece, which
    // the field test below would refuse.
    for (std::string_view piece : split(line.substr(1), kPartMark)) {
        const std::vector<std::string_view> fields = split(piece, kFieldMark);
        if (fields.size() < 2 || fields[0].empty())
            return false;
        TPart part;
        const char kind = fields[0].front();
        // The kind is checked before the cast, so no TKind outside these three gets into a part,
        // where composed would have no case for it.
        if (kind != static_cast<char>(TKind::AsItStands) && kind != static_cast<char>(TKind::Written) &&
            kind != static_cast<char>(TKind::Numbered))
            return false;
        part.kind = static_cast<TKind>(kind);
        std::int32_t number = 0;
        const std::string_view digits = fields[0].substr(1);
        // The digits must reach to the end of the field; "12x" makes the whole line fail.
        if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ptr != digits.data() + digits.size())
            return false;
        if (part.kind == TKind::Numbered)
            part.number = number;
        else
            part.language = static_cast<TLngId>(number);
        // Unescaping has to wait until the line is split, or a mark restored from its escape would
        // cut the text in two.
        part.text = unescaped(fields[1]);
        for (std::size_t i = 2; i < fields.size(); ++i)
            part.values.push_back(unescaped(fields[i]));
        parsed.m_parts.push_back(std::move(part));
    }
    // Assigned only after all pieces were read, so text keeps its former content whenever the
    // result is false.
    text = std::move(parsed);
    return true;
}
