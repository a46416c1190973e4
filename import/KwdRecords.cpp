/*
 * Turns the lines of a KWD plan into records and answers questions about the locking codes in
 * them. A header line supplies the separator, then each non-blank line becomes one record that
 * keeps its kind letter and its non-empty values in ascending field order. A TKwdCodeIndex is
 * built over the finished records and keeps pointers into them, so the records must neither move
 * nor go away while the index is in use. ResolveLockingCode, ParentGroupCode and CollectGroupCodes
 * work through that index, while the remaining helpers take apart single texts or check the
 * positions.
 */
#include "import/KwdRecords.h"

#include "foundation/CsvFields.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "import/KwdTexts.h"

#include <algorithm>
#include <array>
#include <map>

namespace
{

// A zero b means that there is no second kind, and a record whose Kind is 0 matches nothing.
bool isKind(const TKwdRecord& r, char a, char b = 0)
{
    return r.Kind != 0 && (r.Kind == a || (b != 0 && r.Kind == b));
}

// The header: "O", the separator, "KWD" at characters 3 to 5.
bool headerSeparator(std::string_view trimmed, char& separator)
{
    if (trimmed.size() < 5 || trimmed[0] != 'O' || trimmed.substr(2, 3) != "KWD")
        return false;
    // The character after the "O" is the separator for the whole plan: "O;KWD" gives ';'. It is
    // set only on success, so a failed try leaves the caller's value alone.
    separator = trimmed[1];
    return true;
}

// The kinds whose values the import reads; the others (the header, "G", "R", "S", unknown ones) count by their kind.
bool keepsValues(char kind)
{
    return std::string_view("LDKCAFEB").find(kind) != std::string_view::npos;
}

// Stores only non-empty values, so a missing field and an empty one read alike later. With ';' as
// separator, "C;A1;;7" yields the pairs (1, "A1") and (3, "7"). The pairs come out in ascending
// index order, which the binary search in TKwdRecord::field depends on. Fields from kKwdFieldCount
// on are dropped.
void splitLine(std::string_view trimmed, char separator, TKwdRecord& record)
{
    if (!keepsValues(record.Kind))
        return;
    std::string line(trimmed);
    std::string field;
    nextCsvField(field, line, separator); // the kind value: only its first character counts
    for (int index = 1; index < kKwdFieldCount && !line.empty(); ++index) {
        nextCsvField(field, line, separator);
        if (!field.empty())
            record.Values.emplace_back(static_cast<std::uint8_t>(index), std::move(field));
    }
    record.Values.shrink_to_fit();
}

const std::string& recordField(const TKwdRecord& r, int index)
{
    return r.field(index);
}

void addRecord(std::string_view line, std::size_t lineIndex, char separator, TKwdRecords& records)
{
    const std::string_view trimmed = trimBlanks(line);
    if (trimmed.empty())
        return;
    TKwdRecord& record = records.emplace_back();
    // Counts blank lines too, so it can be larger than the record's place in the vector.
    record.LineIndex = static_cast<std::int32_t>(lineIndex);
    record.Kind = trimmed.front();
    record.Base = KwdBase(record.Kind);
    splitLine(trimmed, separator, record);
}

// Calls visit(line, index) for every line of the text; CR LF, CR and LF each end one. A last line without end
// counts when it holds anything. Stops early when visit returns false.
template <typename Visit> void forEachLine(std::string_view text, Visit&& visit)
{
    std::size_t index = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        if (!visit(text.substr(start, i - start), index++))
            return;
        // The LF of a CR LF pair belongs to the line just ended. Without this skip each such pair
        // would add an empty line and push up the index of all lines after it.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        (void)visit(text.substr(start), index);
}

// Returns -1 for anything but one to nine digits, signs included. The limit of nine keeps the
// result at 999999999 or less, which fits a 32-bit int.
int recordWholeNumber(std::string_view text)
{
    text = trimBlanks(text);
    if (text.empty() || text.size() > 9)
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The locking kind a C record's code type (field 610) stands for: single, co-locking or group locking.
std::string_view kindOfCodeType(int type, std::string_view code)
{
    switch (type) {
    case 1:
        return "E";
    case 2:
        return "I";
    case 6:
        // Type 6 covers both group kinds; only the code text "GHS" itself tells them apart.
        return code == "GHS" ? "GHS" : "GS";
    default:
        return {};
    }
}

} // namespace

// The number of a kind's field 0. GetKwdField subtracts it, so number 610 on a C record is field
// 10. Kinds without a base of their own get 0.
std::int32_t KwdBase(char kind)
{
    switch (kind) {
    case 'L':
        return 100;
    case 'D':
        return 200;
    case 'K':
        return 300;
    case 'C':
        return 600;
    case 'A':
        return 700;
    case 'F':
        return 1200;
    case 'E':
        return 140000;
    default:
        return 0;
    }
}

bool ParseKwdLines(const std::vector<std::string>& lines, TKwdRecords& records)
{
    records.clear();
    char separator = 0;
    bool haveHeader = false;
    // The separator has to be known before any line is split, so the header is looked for first.
    // It may stand on any line, and the first one found counts; lines before it become records as
    // well.
    for (const std::string& line : lines)
        if (headerSeparator(trimBlanks(std::string_view(line)), separator)) {
            haveHeader = true;
            break;
        }
    if (!haveHeader)
        return false;
    // An empty line, which says nothing, makes no record.
    for (std::size_t i = 0; i < lines.size(); ++i)
        addRecord(lines[i], i, separator, records);
    return true;
}

// Goes over the text twice: the first pass finds the header and counts the filled lines, the
// second makes the records. Without a header the result is false and records stays empty.
bool ParseKwdText(std::string_view text, TKwdRecords& records, const TWorkProgress& progress)
{
    records.clear();
    char separator = 0;
    bool haveHeader = false;
    std::size_t filled = 0;
    std::int64_t lines = 0;
    forEachLine(text, [&](std::string_view line, std::size_t) {
        ++lines;
        const std::string_view trimmed = trimBlanks(line);
        if (!trimmed.empty())
            ++filled;
        if (!haveHeader)
            haveHeader = headerSeparator(trimmed, separator);
        return true;
    });
    if (!haveHeader)
        return false;
    // Room for exactly the records: no move of the records while they are made.
    records.reserve(filled);
    // A plan of many thousand sets takes a while to read: told every so many lines.
    constexpr std::size_t kLinesTold = 256;
    forEachLine(text, [&](std::string_view line, std::size_t index) {
        if (progress && index % kLinesTold == 0)
            progress(static_cast<std::int64_t>(index), lines);
        addRecord(line, index, separator, records);
        return true;
    });
    // The calls above come at multiples of 256 only, so this one reports the end: 600 lines are
    // told at 0, 256, 512 and finally 600.
    if (progress)
        progress(lines, lines);
    return true;
}

// Returns a reference in every case, so field 0, which is not among Values, comes from a fixed
// table of one-character strings, and an absent field from a static empty string. A Kind of 0
// gives an empty string too.
const std::string& TKwdRecord::field(int index) const
{
    static const std::string empty;
    if (index == 0) {
        static const std::array<std::string, 256> letters = [] {
            std::array<std::string, 256> all;
            for (std::size_t c = 1; c < all.size(); ++c)
                all[c] = std::string(1, static_cast<char>(c));
            return all;
        }();
        // A plain char may be negative for bytes above 127; the cast keeps the index within 0 to
        // 255.
        return letters[static_cast<unsigned char>(Kind)];
    }
    const auto it = std::lower_bound(Values.begin(), Values.end(), index,
                                     [](const auto& value, int wanted) { return value.first < wanted; });
    return it != Values.end() && it->first == index ? it->second : empty;
}

std::string GetKwdField(const TKwdRecord& record, std::int32_t number)
{
    // For example, number 1205 on an F record is field 5, while 610 on the same record gives -590
    // and ends in the error message. The subtraction is done in 64 bits so that no number can
    // overflow it.
    const std::int64_t index = static_cast<std::int64_t>(number) - record.Base;
    if (index < 0 || index >= kKwdFieldCount) {
        showError("internal Error in GetKwdField-Method");
        return {};
    }
    return record.field(static_cast<int>(index));
}

// Where several records share a code or number, try_emplace keeps the first in file order. The two
// relation maps keep all their records, also in file order.
TKwdCodeIndex::TKwdCodeIndex(const TKwdRecords& records)
{
    for (const TKwdRecord& r : records) {
        const std::string& code = recordField(r, 1);
        if (isKind(r, 'A', 'C') && !code.empty())
            m_codes.try_emplace(code, &r);
        // A C record can be found by its field 3 only when it has no code of its own or its type
        // is "6".
        if (isKind(r, 'C') && !recordField(r, 3).empty() && (code.empty() || recordField(r, 10) == "6"))
            m_numbers.try_emplace(recordField(r, 3), &r);
        // Field 1 names the child and field 2 the parent. Both E and F records are listed under
        // the child, but only F records with a child under the parent.
        if (isKind(r, 'E', 'F'))
            m_relations[code].push_back(&r);
        if (isKind(r, 'F') && !code.empty())
            m_children[recordField(r, 2)].push_back(&r);
    }
}

const TKwdRecord* TKwdCodeIndex::firstOf(const TFirst& map, std::string_view code)
{
    const auto it = map.find(code);
    return it == map.end() ? nullptr : it->second;
}

const std::vector<const TKwdRecord*>& TKwdCodeIndex::allOf(const TAll& map, std::string_view code)
{
    static const std::vector<const TKwdRecord*> none;
    const auto it = map.find(code);
    return it == map.end() ? none : it->second;
}

const TKwdRecord* TKwdCodeIndex::codeRecord(std::string_view code) const
{
    return firstOf(m_codes, code);
}

const TKwdRecord* TKwdCodeIndex::numberRecord(std::string_view code) const
{
    return firstOf(m_numbers, code);
}

const std::vector<const TKwdRecord*>& TKwdCodeIndex::relationsOfChild(std::string_view code) const
{
    return allOf(m_relations, code);
}

const std::vector<const TKwdRecord*>& TKwdCodeIndex::childrenOfParent(std::string_view code) const
{
    return allOf(m_children, code);
}

// Looks for the code itself first and for a C record's number only after that. True means that a
// record was found; either output may still be empty. The outputs are cleared at the start, so
// code must not view one of them.
bool ResolveLockingCode(const TKwdCodeIndex& index, std::string_view code, std::string& k603, std::string& k605)
{
    k603.clear();
    k605.clear();
    if (code.empty())
        return false;
    if (const TKwdRecord* r = index.codeRecord(code)) {
        k603 = recordField(*r, 3);
        k605 = recordField(*r, 5);
        return true;
    }
    const TKwdRecord* r = index.numberRecord(code);
    if (!r)
        return false;
    k603 = recordField(*r, 3);
    k605 = recordField(*r, 5);
    // Only records found by number fall back on the code type: an empty field 5 with type "2"
    // gives "I". An unlisted or unreadable type leaves k605 empty.
    if (k605.empty())
        k605.append(kindOfCodeType(recordWholeNumber(recordField(*r, 10)), code));
    return true;
}

// Only a code of kind "I" can have a parent group. The first relation in file order whose parent
// resolves to kind "M" decides, and the parent's code is returned, not its field 3.
std::string ParentGroupCode(const TKwdCodeIndex& index, std::string_view code)
{
    std::string k603;
    std::string k605;
    if (!ResolveLockingCode(index, code, k603, k605) || k605 != "I")
        return {};
    for (const TKwdRecord* r : index.relationsOfChild(code)) {
        std::string parent603;
        std::string parent605;
        if (ResolveLockingCode(index, recordField(*r, 2), parent603, parent605) && parent605 == "M")
            return recordField(*r, 2);
    }
    return {};
}

// A relation that names the code as its own parent stands for all children of that code. With F
// records (child, parent) of (M1, M1), (A, M1) and (B, M1), the code A yields M1, while M1 yields
// M1, A and B. Repeated relations give repeated codes.
void CollectGroupCodes(const TKwdCodeIndex& index, std::string_view code, std::vector<std::string>& codes)
{
    codes.clear();
    for (const TKwdRecord* r : index.relationsOfChild(code)) {
        const std::string& parent = recordField(*r, 2);
        if (parent.empty())
            continue;
        if (parent != code) {
            codes.push_back(parent);
            continue;
        }
        for (const TKwdRecord* child : index.childrenOfParent(code))
            codes.push_back(recordField(*child, 1));
    }
}

int KeyTypeOfLockingKind(std::string_view k605)
{
    if (k605 == "E")
        return 1;
    if (k605 == "GS")
        return 2;
    if (k605 == "GHS")
        return 5;
    if (k605 == "I")
        return 8;
    if (k605 == "M")
        return 9;
    return 0;
}

// Digits from separate places run together: "A-007" gives "7" and "1.02" gives "102". A text
// without digits gives an empty string.
std::string DigitsOfPosition(std::string_view text)
{
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    std::size_t zeros = 0;
    // Stops before the last digit, so "000" becomes "0" and not an empty string.
    while (zeros + 1 < digits.size() && digits[zeros] == '0')
        ++zeros;
    return digits.substr(zeros);
}

// "L=30, OF=NI, X, Y=2" gives length "30", finish "NI" and type "X,Y=2". A repeated L or OF
// overwrites the earlier value, and a bare "L" without '=' goes to the type.
void SplitCylinderSpec(std::string_view text, std::string& length, std::string& finish, std::string& type)
{
    length.clear();
    finish.clear();
    type.clear();
    std::vector<std::string> rest;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            trimBlanks(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!item.empty()) {
            const std::size_t eq = item.find('=');
            const std::string_view name = eq == std::string_view::npos ? item : trimBlanks(item.substr(0, eq));
            const std::string_view value = eq == std::string_view::npos ? item : trimBlanks(item.substr(eq + 1));
            if (eq != std::string_view::npos && equalsIgnoringAsciiCase(name, "L"))
                length = value;
            else if (eq != std::string_view::npos && equalsIgnoringAsciiCase(name, "OF"))
                finish = value;
            else
                rest.emplace_back(item);
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    for (std::size_t i = 0; i < rest.size(); ++i)
        type += (i ? "," : "") + rest[i];
}

// Compares field 5 of the D records without regard to case. Records with no position count as
// well, so two of them make the result false. The message appears only when report is set; the
// result is the same either way.
bool KwdPositionsUnique(const TKwdRecords& records, bool report)
{
    std::map<std::string, int> counts;
    for (const TKwdRecord& r : records)
        if (isKind(r, 'D'))
            ++counts[upperCaseQuick(recordField(r, 5))];
    std::string duplicates;
    for (const auto& [position, n] : counts)
        if (n > 1)
            duplicates += "\r" + position;
    if (report && !duplicates.empty())
        showInfo(KwdText(15) + duplicates);
    return duplicates.empty();
}
