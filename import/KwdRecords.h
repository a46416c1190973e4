#pragma once
// KWD files: the text export of a lock maker's locking plan. Every line is one record of a kind letter and up to 59
// separated values; a value's global field number is the base of its kind plus its index. Imported records keep
// these numbers as field codes "k" + number ("k205" position, "k603" locking number, "k605" locking kind), which the
// plan matrix and the maintenance tools read. The lookups here interpret the locking codes that tie doors, keys
// and groups together.
#include "foundation/WaitPanelUnit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

constexpr int kKwdFieldCount = 60;

// The largest KWD file read: far beyond a lock maker's plan. It is the only bound: a record keeps only the values
// its line holds, so that whatever the lines of such a file, its records cost a small multiple of its bytes.
constexpr std::uintmax_t kKwdMaxFileBytes = 32u * 1024u * 1024u;

struct TKwdRecord {
    char Kind = 0;         // first character of the trimmed line
    bool Consumed = false; // a K record merged into another key line
    std::int32_t LineIndex = 0;
    std::int32_t Base = 0;
    // The non-empty values after the first one, by index (1..59) in rising order; an empty or missing value costs
    // nothing. Kinds the import passes over keep none.
    std::vector<std::pair<std::uint8_t, std::string>> Values;

    // Index 0 is the kind letter; an index without value, also one outside 0..59, gives an empty text.
    const std::string& field(int index) const;
};

using TKwdRecords = std::vector<TKwdRecord>;

// The field-number base of a kind: L 100, D 200, K 300, C 600, A 700, F 1200, E 140000, anything else 0.
std::int32_t KwdBase(char kind);

// One record per line that holds more than blanks, in file order (lines before the header included). False, with
// the records emptied, when no line is a header ("O", the separator, "KWD").
[[nodiscard]] bool ParseKwdLines(const std::vector<std::string>& lines, TKwdRecords& records);
// The same over a whole text whose lines end with CR LF, CR or LF: the records are made without a copy of its lines.
// progress hears of the lines made into records.
[[nodiscard]] bool ParseKwdText(std::string_view text, TKwdRecords& records, const TWorkProgress& progress = {});

// The field with that global number; outside the record's 60 fields the error box "internal Error in
// GetKwdField-Method" and an empty text.
std::string GetKwdField(const TKwdRecord& record, std::int32_t number);

// The records of a file by the codes the lookups below ask for, made once for the records: a lookup then reads the
// records of its code, not every record of the file (a plan of many thousand lines asks many thousand times). Each
// code keeps its records in file order, so the first record of a code is the one a search from the top would meet.
// The index refers to the records' texts: they must stay as they are while it is used (Consumed may change).
class TKwdCodeIndex
{
public:
    TKwdCodeIndex() = default;
    explicit TKwdCodeIndex(const TKwdRecords& records);

    // The first A or C record of the code (field 1); null when none.
    const TKwdRecord* codeRecord(std::string_view code) const;
    // The first C record whose locking number (field 3) is the code and that has no code of its own or is a group
    // code (field 10 "6"); null when none.
    const TKwdRecord* numberRecord(std::string_view code) const;
    // The E and F records of a child code (field 1), in file order.
    const std::vector<const TKwdRecord*>& relationsOfChild(std::string_view code) const;
    // The F records of a parent code (field 2) with a child code, in file order.
    const std::vector<const TKwdRecord*>& childrenOfParent(std::string_view code) const;

private:
    using TFirst = std::unordered_map<std::string_view, const TKwdRecord*>;
    using TAll = std::unordered_map<std::string_view, std::vector<const TKwdRecord*>>;
    static const TKwdRecord* firstOf(const TFirst& map, std::string_view code);
    static const std::vector<const TKwdRecord*>& allOf(const TAll& map, std::string_view code);

    TFirst m_codes;
    TFirst m_numbers;
    TAll m_relations;
    TAll m_children;
};

// The locking number and kind of a code: an A or C record of that code, else a C record whose locking number is the
// code (without own code, or a group code), its kind derived from field 610 when empty.
bool ResolveLockingCode(const TKwdCodeIndex& index, std::string_view code, std::string& k603, std::string& k605);
// The "M" parent of a co-locking ("I") code through the E and F relations; empty when none.
std::string ParentGroupCode(const TKwdCodeIndex& index, std::string_view code);
// The codes a group code stands for through the E and F relations.
void CollectGroupCodes(const TKwdCodeIndex& index, std::string_view code, std::vector<std::string>& codes);

// Key type of a locking kind: E 1, GS 2, GHS 5, I 8, M 9, anything else 0.
int KeyTypeOfLockingKind(std::string_view k605);

// The digits of a position without leading zeros ("Z-0012a" gives "12", "000" gives "0", no digits empty).
std::string DigitsOfPosition(std::string_view text);
// "L=30/35, OF=MS, Profil, N": length "30/35", finish "MS", type "Profil,N".
void SplitCylinderSpec(std::string_view text, std::string& length, std::string& finish, std::string& type);

// No two D records share a position (letter case ignored; empty counts as a value). With report, duplicates are
// named in an information box.
bool KwdPositionsUnique(const TKwdRecords& records, bool report);
