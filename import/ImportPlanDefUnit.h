#pragma once
// The user's own area definitions of the locking-plan import: which cell holds the title or the first data cell
// of an information column (kind 1) or of a group-key header row (kind 2). They win over the keyword detection,
// live in "PlanImportSettings.pis" of the data folder between runs and can be kept in ".pis" files of their own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TGridCells;

constexpr int kPlanColumnCount = 18;  // information columns
constexpr int kPlanGroupRowCount = 4; // group-key header rows

// Places of the information columns in ColIndex.
enum TPlanCol : int {
    pcPosition = 0,
    pcClosing = 1,
    pcDoor = 2,
    pcRoom = 3,
    pcRoomNo = 4,
    pcSingleKey = 5,
    pcKeyCount = 6,
    pcCylinder = 7,
    pcCylinderCount = 8,
    pcCylinderType = 9,
    pcLengthA = 10,
    pcLengthB = 11,
    pcSurface = 12,
    pcBuilding = 13,
    pcFloor = 14,
    pcKeyRemark = 15,
    pcCylinderRemark = 16,
    pcDoorRemark = 17,
};
// Places of the group-key header rows in GsIndex.
enum TPlanGsRow : int { pgGroupKey = 0, pgKeyType = 1, pgKeyCount = 2, pgGroup = 3 };

constexpr std::uint8_t kDefKindColumn = 1;
constexpr std::uint8_t kDefKindGroupRow = 2;

// The detection variables: a grid index per information column and group-key row (-1: not found), and the terms
// the user sees for them.
struct TPlanTerms {
    std::array<int, kPlanColumnCount> ColIndex{};
    std::array<std::string, kPlanColumnCount> ColTerm;
    std::array<int, kPlanGroupRowCount> GsIndex{};
    std::array<std::string, kPlanGroupRowCount> GsTerm;

    TPlanTerms() { resetIndexes(); }
    void resetIndexes()
    {
        ColIndex.fill(-1);
        GsIndex.fill(-1);
    }
};

struct TIndiDefRec {
    std::uint8_t Kind = 0;
    std::int32_t Index = 0;
    std::string TitleText; // UTF-8
    std::int32_t DataCol = -1;
    std::int32_t DataRow = -1;
    std::int32_t TitleCol = -1;
    std::int32_t TitleRow = -1;
};

class TIndiDefList
{
public:
    // Edited through these, the list keeps one record per kind and index.
    void DefineTitle(std::uint8_t kind, std::int32_t index, const TGridCells& grid, int col, int row);
    void DefineData(std::uint8_t kind, std::int32_t index, int col, int row);
    void DefineNothing(int col, int row);
    void Clear() { m_items.clear(); }

    std::int32_t DataColumnOf(std::uint8_t kind, std::int32_t index) const;
    std::int32_t DataRowOf(std::uint8_t kind, std::int32_t index) const;
    std::string TitleTextOf(std::uint8_t kind, std::int32_t index) const;
    std::int32_t FirstDataRowOfDefs() const;
    std::int32_t FirstGroupDataColOfDefs() const;
    std::int32_t LastTitleRowOfDefs() const;
    std::int32_t LastGroupTitleColOfDefs() const;
    std::uint8_t KindAt(int col, int row) const;
    // One line per definition of the cell, each ended by a line break.
    std::string HintAt(int col, int row) const;
    void AddAutoTitle(std::uint8_t kind, int col, int row);

    // False when the file cannot be read (list unchanged) or is not of type "LPIS" (list empty); reason then says
    // which.
    bool LoadFromFile(const std::string& path, std::string* reason = nullptr);
    bool SaveToFile(const std::string& path) const;

    int count() const { return static_cast<int>(m_items.size()); }
    const TIndiDefRec& item(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    void append(const TIndiDefRec& rec) { m_items.push_back(rec); }

    std::string LastDefFile;
    std::string LastTableFile;

private:
    TIndiDefRec& recordOf(std::uint8_t kind, std::int32_t index);
    std::vector<TIndiDefRec> m_items;
};

// The definitions of this program run: made on first use, kept until the program ends.
TIndiDefList& IndiDefs();
bool IndiDefsExist();
void FreeIndiDefs();

// "PlanImportSettings.pis" of the data folder: read when the definitions are made (a missing file leaves them
// empty), written back after each use of the import window. Nothing without a data folder.
constexpr const char* kPlanSettingsFileName = "PlanImportSettings.pis";
std::string PlanSettingsFile();
void LoadPlanSettings(TIndiDefList& defs);
bool SavePlanSettings(const TIndiDefList& defs);
// Saving under a name of the user's: the file carries no "P" line, and the path becomes the last definition file.
bool SaveDefsAs(TIndiDefList& defs, const std::string& path);

// Text n of this unit's table.
std::string PlanDefText(int n);

// The title text as a ".pis" file stores it: characters below 32 and above 127 as "&#n;", and an "&" that would
// start such a reference as "&#38;", so that every text reads back as it was.
std::string EncodePisTitle(const std::string& utf8);
std::string DecodePisTitle(const std::string& stored);
