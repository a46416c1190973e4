#pragma once
// A synthetic client database for benchmarks and round-trip tests: the file bytes exactly as the program writes
// them (Windows-1252, CR LF, the header lines, one record line per id), with every kind of stored value: scrambled
// values, character references (non-BMP characters as two), raw ANSI bytes inside a scrambled value, items that
// need quotes (blanks, commas, double quotes), link lists, deleted records and one settings record.
#include "foundation/Scramble.h"
#include "foundation/TextChars.h"
#include "store/StoredValue.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace gendb
{

// One item as a comma text writes it: quoted, inner quotes doubled, when it holds a blank, control, quote or comma.
inline void appendItem(std::string& line, std::string_view item)
{
    if (!line.empty())
        line += ',';
    bool quote = false;
    for (char c : item)
        quote = quote || static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == ',';
    if (!quote) {
        line += item;
        return;
    }
    appendDoubleQuoted(line, item);
}

inline std::string stored(std::string_view utf8)
{
    return encodeStoredValue(utf8);
}

// The kind of a record: settings record 1, then kinds 1..8 in turn.
inline std::uint8_t kindOf(std::int32_t id)
{
    return id == 1 ? 12 : static_cast<std::uint8_t>(id % 8 + 1);
}

// The file bytes of one record line (without CR LF); name, when given, replaces the generated "n".
inline std::string recordLine(std::int32_t id, std::int32_t count, std::string_view name = {})
{
    const std::uint8_t kind = kindOf(id);
    const std::string number = std::to_string(id);
    std::string line;
    appendItem(line, "i=" + number);
    appendItem(line, "c=" + std::to_string(kind));
    if (id % 97 == 0)
        appendItem(line, "v=0");
    if (kind == 12) {
        appendItem(line, "GUID=" + stored("{6F1C2A3B-0000-4000-8000-00000000000" + number + "}"));
        appendItem(line, "ini=" + stored("Sprache=1,Farbe=\"blau\""));
        return line;
    }
    if (!name.empty()) {
        appendItem(line, "n=" + stored(name));
    } else {
        switch (id % 6) {
        case 0:
            appendItem(line, "n=" + stored("Schl\xC3\xBCssel " + number));
            break;
        case 1:
            appendItem(line, "n=" + stored("T\xC3\xBCr \"Nord\", EG " + number));
            break;
        case 2:
            appendItem(line, "n=" + stored("M\xC3\xBCller & S\xC3\xB6hne " + number));
            break;
        case 3:
            appendItem(line, "n=" + stored("Raum \xF0\x9F\x94\x91 " + number));
            break; // non-BMP
        case 4:
            appendItem(line, "n=" + stored("Buero-" + number));
            break;
        default:
            appendItem(line, "n=" + stored("\xE2\x82\xAC Kasse, " + number));
            break;
        }
    }
    if (id % 5 == 0)
        appendItem(line, "n2=" + stored("A" + number));
    appendItem(line, "r=" + stored("Bemerkung & Hinweis, \"wichtig\""));
    // An older writer left raw Windows-1252 bytes in a scrambled value ("Erdgescho\xDF").
    if (id % 7 == 0)
        appendItem(line, "flr=" + shiftScramble("Erdgescho\xDF " + number));
    if (kind == 5) {
        appendItem(line, "Abt=" + stored("Verwaltung"));
        appendItem(line, "Nr=" + stored(std::to_string(1000 + id)));
    }
    if (kind == 3 || kind == 4 || kind == 6)
        appendItem(line, "ks=" + stored(std::to_string(id % 3 + 1)));
    const std::int32_t partner = id + 2 <= count ? id + 2 : 2;
    appendItem(line, "l" + std::to_string(kindOf(partner)) + "=" + std::to_string(partner));
    if (id % 3 == 0)
        appendItem(line, "l4=" + std::to_string(id > 10 ? id - 9 : 3) + ";" + std::to_string(id > 20 ? id - 17 : 4));
    appendItem(line, "cu=" + stored("7"));
    appendItem(line, "utc=" + std::to_string(1700000000 + id));
    return line;
}

// The header lines of a database of count records.
inline std::string headerLines(std::int32_t count)
{
    return "\x01\r\nLastID=" + std::to_string(count) + "\r\nFileTitle=\r\nAppName=Bench\r\nAppOptions=\r\n";
}

// The whole file of count records (ids 1..count); line 1 + 4 header lines + record id.
inline void writeDatabase(const std::string& path, std::int32_t count)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << headerLines(count);
    std::string line;
    for (std::int32_t id = 1; id <= count; ++id) {
        line = recordLine(id, count);
        line += "\r\n";
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

} // namespace gendb
