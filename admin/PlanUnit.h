#pragma once
// The locking plan of one locking system as a matrix: a row per door or cylinder of the system, a column per key,
// and a mark where the key locks the row's cylinder or opens its door. Info columns on the left describe the row.
// Widget-free: the matrix is a set of grid cells that the plan window shows and draws.
//
// Grid layout: rows 0 and 1 of the key columns hold the key's quantity and name (the key id as the object of row
// 0), row 2 the info-column headers, data rows from row 3; column InfoCount is the label column (" Stk",
// " Schlüssel"), key columns follow it. A key cell is empty or holds "X", "I", "M" or "Z".
#include "foundation/WaitPanelUnit.h"
#include "tables/GridCells.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGroupLinks;

namespace plan
{

// Texts of the plan (section "PlanUnit").
constexpr int kTextLength = 1;
constexpr int kTextPieces = 2;
constexpr int kTextPos = 3;
constexpr int kTextNoAssignments = 4;
constexpr int kTextLocking = 5;
constexpr int kTextZya = 6;
constexpr int kTextSla = 7;
constexpr int kTextType = 8;
constexpr int kTextColour = 9;
constexpr int kTextNoCentralCylinder = 10;
constexpr int kTextKeyNotInView = 11;
constexpr int kTextCylinderNotInView = 12;
constexpr int kTextNoCoLocking = 13;
constexpr int kTextTooWideForWorkbook = 14;
std::string PlanText(int n);
// Why the plan's export refuses a workbook: the plan's key count and the workbook's column limit.
std::string TooWideForWorkbookText(int keys, int maxColumns);

// The info columns in their order.
enum TPlanColumn : int {
    pcPos,
    pcDoor,
    pcRoomNr,
    pcRoom,
    pcCylinder,
    pcLocking,
    pcZya,
    pcType,
    pcColour,
    pcLength,
    pcSingleKey,
    pcSla,
    kPlanColumnCount
};
// The letter each column stores in "PlanView".
constexpr std::array<char, kPlanColumnCount> kPlanViewLetters = {'A', 'B', 'M', 'L', 'C', 'D',
                                                                 'E', 'F', 'G', 'H', 'I', 'J'};
constexpr int kFirstDataRow = 3;

enum class TPlanSort { Position, DoorName, RoomNr };

// What the user chose; kept between openings within a run.
struct TPlanOptions {
    std::array<bool, kPlanColumnCount> shown = {true,  false, false, false, true, false,
                                                false, false, false, false, true, false};
    TPlanSort sort = TPlanSort::Position;
    bool singleKeys = false; // "Einzelschlüssel"
    bool unusedKeys = true;  // "unbenutzte Schlüssel"
};
TPlanOptions& planOptions();

// "PlanView": the letters of the shown columns in the order A B C D E F G H I J L M, and "K" for the door-name sort.
std::string PlanViewText(const TPlanOptions& options);
// Takes the stored text up to its first ";": each column shown exactly when its letter occurs; "K" chooses the
// door-name sort, else the position sort. Nothing changes for an empty text.
void ApplyPlanView(std::string_view stored, TPlanOptions& options);

struct TPlanRow {
    std::int32_t CylinderId = 0;
    std::int32_t DoorId = 0;
    bool FromDoor = false;
};

class TPlanMatrix
{
public:
    TPlanMatrix();

    TGridCells cells;
    int infoCount = 0;
    // Grid column of each info column, -1 when hidden.
    std::array<int, kPlanColumnCount> column{};
    // Shown instead of the matrix when the system has neither rows nor keys (empty otherwise).
    std::string noResultsText;
    // The ids the go-to buttons lead to.
    std::int32_t rememberedKey = 0;
    std::int32_t rememberedDoor = 0;
    std::int32_t rememberedCylinder = 0;

    // Empties the matrix and lays out the info columns.
    void clear(const TPlanOptions& options);
    // Builds the matrix of the locking system (nothing for 0 or less), limited to the building with its daughter
    // records when building is not 0; restores the remembered selection afterwards. progress hears how far the
    // rows, their info cells and their marks got.
    void build(const TPlanOptions& options, std::int32_t keySystem, std::int32_t building,
               const TWorkProgress& progress = {});
    // Drops the key columns without any mark.
    void removeUnusedKeyColumns();

    const TPlanRow* planRow(int row) const;
    bool isKeyColumn(int col) const { return col > infoCount && col < cells.colCount(); }
    std::int32_t keyOfColumn(int col) const;
    int keyColumnCount() const { return std::max(0, cells.colCount() - infoCount - 1); }
    int dataRowCount() const { return static_cast<int>(m_rows.size()); }
    // What a cell stands for, one line each: the row's door (its cylinder when it has none) and the column's key;
    // empty for the cells of neither.
    std::string hintOf(int col, int row) const;

    // The current cell became the selection: remember its key, door and cylinder.
    void click();
    // The searches; each selects what it found and answers false when there was nothing.
    bool findCoLocking();
    bool findCentralCylinder();
    bool selectKeyColumn(std::int32_t key);
    bool selectCylinderRow(std::int32_t cylinder);

private:
    void setupInfoColumns(const TPlanOptions& options);
    void buildRows(const TPlanOptions& options, std::int32_t keySystem, const std::vector<std::int32_t>* buildings);
    void fillRow(int row, const TPlanRow& planRow, bool severalBuildings, TGroupLinks& links);
    void restoreSelection();

    std::vector<TPlanRow> m_rows; // m_rows[r - 3] belongs to grid row r
};

} // namespace plan
