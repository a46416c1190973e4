#pragma once
// The object selection window: a two-column list of records (id and name, or door and room) to choose one from. The
// history search offers it when a name fits several records, the floor plan for the doors of a floor and the
// special functions for a building. Double click on a data row or OK takes the selected row; "Alle auswählen"
// answers -1 where allowed; Cancel or closing takes none.
#include "handover/FrameHistoryUnit.h"
#include "shell/FeatureServices.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPushButton;
class TStringGrid;

// One record offered in the list.
struct TObjectSelEntry {
    std::string name;
    std::int32_t id = 0;
};

// The id as the first column shows it: two blanks for each digit it has fewer than three.
std::string ObjectSelIdText(std::int32_t id);
// The doors of the building whose "flr" is exactly the floor text, by display name (case-insensitive).
std::vector<TObjectSelEntry> DoorsOnFloor(std::int32_t building, const std::string& floor);
// The active buildings by display name.
std::vector<TObjectSelEntry> AllBuildingEntries();

class TObjectSelWin : public QDialog
{
    Q_OBJECT
public:
    // Modal results of the buttons.
    static constexpr int kResultOk = 1;
    static constexpr int kResultAll = 5;
    static constexpr int kResultCancel = 2;

    explicit TObjectSelWin(QWidget* parent);

    // Fills the list of records: headers " ID" and " Name", one row per entry.
    void fillList(const std::vector<TObjectSelEntry>& entries, bool allowAll);
    // Fills the doors of a floor: headers " Tür" and " Raum"; the room cell is "romn rom".
    void fillDoors(const std::vector<TObjectSelEntry>& doors);
    // The id of the selected data row; 0 on the header row or an empty list.
    std::int32_t selectedId() const;
    void emptyGrid();

    void GridClick();
    void GridDblClick(int row);

    TStringGrid* Grid = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* AllBtn = nullptr;
    QPushButton* ESCBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void prepare(const std::string& head0, const std::string& head1, bool allowAll);
    void fitSecondColumn();
    // The widest text of a column, with the cell's margins.
    int widestText(int col) const;
};

// The chosen id, -1 for "Alle auswählen" (only with allowAll), 0 when cancelled or for an empty list (no window
// is shown then).
std::int32_t SelectObjectFromList(const std::vector<TObjectSelEntry>& entries, bool allowAll,
                                  QWidget* parent = nullptr);
// The door chosen on that floor of the building, 0 when none; the window opens also without a door.
std::int32_t ChooseDoorOnFloor(std::int32_t building, const std::string& floor);
// The building chosen, 0 when none.
std::int32_t ChooseBuilding();

// Shows the window modally over parent (the main window when null) with the history's names; the chosen id, -1 for
// "Alle auswählen", 0 when cancelled.
std::int32_t ChooseObjectOf(const std::vector<history::THistoryName>& names, QWidget* parent);

// How the window is run; tests replace it with a scripted answer (an empty function restores exec). The answer is a
// modal result of the window.
using TObjectSelRunner = std::function<int(TObjectSelWin& window)>;
void setObjectSelRunner(TObjectSelRunner runner);

// The object selection for the other feature folders (installed by app/).
IObjectSelection& objectSelectionService();
