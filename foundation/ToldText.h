#pragma once
// A text told to the user, held in its parts so that it can be composed again later in the language in use then: what
// a run could tell nobody (an account cut off when the system ended the program) is kept for the next start and shown
// there in that start's language. Each part is one line: a text as the program writes it (German, with "%1", "%2" ...
// for its values and "#13#" for a line break), translated when composed; a numbered text of the language files; or a
// text shown as it stands (a file name, a text that was composed already).
#include "foundation/LngStrRec.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TLngUnitTexts;

class TToldText
{
public:
    TToldText() = default;
    // A text shown as it stands.
    static TToldText asItStands(std::string text);
    // A text as the program writes it, in its source language, with its values.
    static TToldText written(std::string_view source, std::vector<std::string> values = {},
                             TLngId language = lngGerman);
    // Text n of a unit's table, with its values.
    static TToldText ofTable(TLngUnitTexts& table, std::int32_t n, std::vector<std::string> values = {});
    // A numbered text of the language files, with its values; without the text, its values as they stand.
    static TToldText numbered(std::int32_t n, std::vector<std::string> values = {});

    // The parts of more after these, each on a line of its own.
    TToldText& operator+=(const TToldText& more);
    bool empty() const { return m_parts.empty(); }

    // Composed in the language in use now, the parts' lines joined by "\r".
    std::string shown() const;
    // Composed as shown, on one line for a log: parts stay apart, a part that ends without a stop followed by "; ".
    std::string shownOnOneLine() const;
    // One line without CR or LF from which fromKept makes the same parts again.
    std::string kept() const;
    // The parts of a line kept; false when the line is none of kept's.
    static bool fromKept(std::string_view line, TToldText& text);

    friend bool operator==(const TToldText&, const TToldText&) = default;

private:
    enum class TKind : char { AsItStands = 'S', Written = 'W', Numbered = 'N' };
    struct TPart {
        TKind kind = TKind::AsItStands;
        TLngId language = lngGerman;
        std::int32_t number = 0;
        std::string text;
        std::vector<std::string> values;
        friend bool operator==(const TPart&, const TPart&) = default;
    };
    static std::string composed(const TPart& part);
    std::vector<TPart> m_parts;
};

// Every "%n" of text replaced by the n-th value (from 1), in one pass: a value is never searched again. A "%n" without
// a value stays.
std::string withValues(std::string_view text, const std::vector<std::string>& values);
