#pragma once
// Where a key is stored: one row per key cabinet, with the pieces of the key now in that cabinet, the total provided
// for it there and the hook number or numbers. The rows are the key's cabinet links (kind 8) with the link
// attributes "ct", "tl" and "po"; the key's older single "cabpos" is read as the hook of its only cabinet and
// dropped by every save. This is the logic behind the cabinet rows of the keys view (handover/ui/CabInFrame.h).
//
// Every routine works on MainDB.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One row as the user sees it; texts untrimmed, cabinet 0 for "-".
struct TCabinetRow {
    std::int32_t cabinet = 0;
    std::string count;
    std::string total;
    std::string hook;
    bool operator==(const TCabinetRow&) const = default;
};

// Text n of the unit's table "CabInFrame", translated, "#13#" turned into CR.
std::string CabInFrameText(int n);
// The numbers of the unit's texts.
inline constexpr int kCabTextNoCabinet = 1;
inline constexpr int kCabTextNotANumber = 2;
inline constexpr int kCabTextCabinetTwice = 3;
inline constexpr int kCabTextCountHint = 4;
inline constexpr int kCabTextTotalHint = 5;
inline constexpr int kCabTextHookHint = 6;
inline constexpr int kCabTextMoreLines = 7;
inline constexpr int kCabTextMakeCabinets = 8;

// The key's rows, sorted by cabinet name: count "ct", total "tl", hook from CabinetPosition. A key without cabinet
// (and key 0) gives no rows.
std::vector<TCabinetRow> LoadCabinetRows(std::int32_t key);

// Checks the rows in order and stops at the first fault: texts in a row without cabinet, a count or total that is no
// integer, a cabinet chosen twice. Answers the fault's text, empty when the rows are valid; cabinets receives the
// chosen cabinets in row order.
std::string CheckCabinetRows(const std::vector<TCabinetRow>& rows, std::vector<std::int32_t>* cabinets = nullptr);

// Checks the rows and, unless checkOnly, replaces the key's cabinet links by them, writes the attributes of each
// row and deletes "cabpos". errorText receives the fault, or the identity of the workstation that holds a record
// involved (nothing is written then). True when the rows were valid and, unless checkOnly, written.
bool SaveCabinetRows(std::int32_t key, const std::vector<TCabinetRow>& rows, std::string& errorText, bool checkOnly);

// The cabinet of the current row; when that row has none or there is no current row (-1), the key's only cabinet
// (0 when it has none or several).
std::int32_t CurrentCabinetOfRows(std::int32_t key, const std::vector<TCabinetRow>& rows, int currentRow);

// The choices of a row's cabinet box: the active cabinets and the selected one, sorted by name, as name and id.
std::vector<std::pair<std::string, std::int32_t>> CabinetChoices(std::int32_t selected);
