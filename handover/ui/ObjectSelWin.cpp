/*
 * Lets the user pick one record from a two-column grid and returns its id. The Choose functions
 * collect entries, a TObjectSelWin made for that one call shows them modally, and the id is read
 * from the current row before the grid is emptied. Row 0 is the heading; each entry's id is stored
 * as the object of its first cell, so the shown text plays no part in the result. An id of 0 means
 * that nothing is chosen, both inside the window and for callers.
 */
#include "handover/ui/ObjectSelWin.h"

#include "foundation/ItemListUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WindowActivation.h"
#include "shell/ui/ClavoraForm.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "store/UserVisibility.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QItemSelectionModel>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

constexpr int kCoreTextName = 2;
constexpr int kCoreTextRoom = 87;

// Returns a reference so that setObjectSelRunner can replace the function held here. It starts
// empty, which makes runWindow use the normal modal loop.
TObjectSelRunner& runner()
{
    static TObjectSelRunner r;
    return r;
}

// The entries sorted by name as the list shows them (case-insensitive, equal names in their order).
std::vector<TObjectSelEntry> sortedByName(TStringList& list)
{
    std::vector<TObjectSelEntry> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back({list.strings(i), static_cast<std::int32_t>(list.objectInt(i))});
    std::stable_sort(out.begin(), out.end(), [&list](const TObjectSelEntry& a, const TObjectSelEntry& b) {
        return list.compareStrings(a.name, b.name) < 0;
    });
    return out;
}

int runWindow(TObjectSelWin& window)
{
    window.Grid->setFocus();
    // A named object, so that it lives until the modal run is over; a temporary would be gone
    // before the window opened.
    const TActivationReturn giveBack(&window);
    // The runner's return value is taken as the modal result, so it has to be one of the window's
    // result codes.
    return runner() ? runner()(window) : window.exec();
}

// The window stands in front of the window that asks for it (the floor plan window, a special function).
QWidget* ownerOr(QWidget* parent)
{
    return askingWindow(parent);
}

} // namespace

// Puts two blanks in place of each digit missing from three, as a blank is narrower than a digit
// in most proportional fonts. 7 gets four blanks, 42 gets two, and 1234 stays as it is.
std::string ObjectSelIdText(std::int32_t id)
{
    const std::string digits = std::to_string(id);
    const std::size_t missing = digits.size() < 3 ? 3 - digits.size() : 0;
    return std::string(2 * missing, ' ') + digits;
}

std::vector<TObjectSelEntry> DoorsOnFloor(std::int32_t building, const std::string& floor)
{
    TStringList list;
    if (!MainDB)
        return {};
    TItemList doors;
    IdsInBuilding2(kKindDoor, building, doors);
    for (TItemValue value : doors) {
        const auto door = static_cast<std::int32_t>(value);
        // The floor must match the stored text exactly, including case and blanks. Doors the user
        // may not see are left out here, so the window needs no check of its own.
        if (MainDB->kindOfId(door) != kKindDoor || MainDB->getField(door, "flr") != floor || !ItemAllowedForUser(door))
            continue;
        list.addObjectInt(MainDB->getDisplayName(door), door);
    }
    return sortedByName(list);
}

std::vector<TObjectSelEntry> AllBuildingEntries()
{
    TStringList list;
    if (!MainDB)
        return {};
    TItemList buildings;
    MainDB->listActiveIdsOfClass(kKindBuilding, buildings);
    for (TItemValue value : buildings) {
        const auto building = static_cast<std::int32_t>(value);
        if (ItemAllowedForUser(building))
            list.addObjectInt(MainDB->getDisplayName(building), building);
    }
    return sortedByName(list);
}

TObjectSelWin::TObjectSelWin(QWidget* parent) : QDialog(parent)
{
    setObjectName("ObjectSelWin");
    setWindowTitle(QString::fromUtf8(" Objekt auswählen"));
    auto* layout = new QVBoxLayout(this);
    Grid = new TStringGrid(this, 2, 2);
    Grid->setObjectName("Grid");
    Grid->cells().setFixedCols(0);
    Grid->cells().setFixedRows(1);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    layout->addWidget(Grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName("OkBtn");
    AllBtn = new QPushButton(QString::fromUtf8("Alle auswählen"), this);
    AllBtn->setObjectName("AllBtn");
    ESCBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    ESCBtn->setObjectName("ESCBtn");
    buttons->addWidget(OkBtn);
    buttons->addWidget(AllBtn);
    buttons->addWidget(ESCBtn);
    layout->addLayout(buttons);
    resize(460, 360);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(kResultOk); });
    connect(AllBtn, &QPushButton::clicked, this, [this] { done(kResultAll); });
    connect(ESCBtn, &QPushButton::clicked, this, [this] { done(kResultCancel); });
    connect(Grid, &QAbstractItemView::clicked, this, [this] { GridClick(); });
    // The row the grid shows as current is the choice, whether clicked or reached with the keys (the grid makes its
    // first row current when it gets the focus).
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { GridClick(); });
    connect(Grid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { GridDblClick(index.row()); });
    lngRegisterForm(this, lngGerman);
}

// Measures every row of the column, the heading included, and adds room for the cell's edges: with
// a focus margin of 2 that is 2 * (2 + 1) + 4 = 10 pixels.
int TObjectSelWin::widestText(int col) const
{
    const TGridCells& cells = Grid->cells();
    const QFontMetrics metrics(Grid->font());
    const int margin = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1) + 4;
    int widest = 0;
    for (int row = 0; row < cells.rowCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(cells.cell(col, row))) + margin);
    return widest;
}

void TObjectSelWin::fitSecondColumn()
{
    // The first column is as wide as its longest entry, so that door names that differ at their end are told
    // apart.
    Grid->setColumnWidth(0, std::min(std::max(70, widestText(0)), std::max(70, width() - 120)));
    // The names take the rest of the grid, and never less than the longest: a name is not cut, a list wider than
    // the window scrolls.
    const int rest = Grid->viewport()->width() - Grid->columnWidth(0);
    // The rest is measured after the first column has its new width. With 370 pixels left and a
    // longest name of 500, the column becomes 500 and the grid scrolls.
    Grid->setColumnWidth(1, std::max({60, rest, widestText(1)}));
}

void TObjectSelWin::showEvent(QShowEvent* event)
{
    // The grid has its size only once the window is laid out: a window wide enough for the names is asked for first.
    const int wanted = std::max(70, widestText(0)) + widestText(1) + 60;
    // Columns of 70 and 500 ask for 70 + 500 + 60 = 630, so a window of 460 grows to 630. The
    // request stops at 900; longer names are reached by scrolling.
    if (width() < wanted)
        resize(std::min(wanted, 900), height());
    QDialog::showEvent(event);
    fitSecondColumn();
}

void TObjectSelWin::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Before the window is visible its sizes are not final; showEvent fits the columns then.
    if (isVisible())
        fitSecondColumn();
}

void TObjectSelWin::prepare(const std::string& head0, const std::string& head1, bool allowAll)
{
    // Old rows and the old choice go first. OK then stays off until GridClick finds a row with an
    // id.
    emptyGrid();
    TGridCells& cells = Grid->cells();
    const TGridUpdate update(cells);
    cells.setCell(0, 0, head0);
    cells.setCell(1, 0, head1);
    OkBtn->setEnabled(false);
    OkBtn->setDefault(false);
    AllBtn->setEnabled(allowAll);
}

void TObjectSelWin::fillList(const std::vector<TObjectSelEntry>& entries, bool allowAll)
{
    prepare(" ID", blankPlusTrimRight(CoreText(kCoreTextName)), allowAll);
    TGridCells& cells = Grid->cells();
    const TGridUpdate update(cells);
    // There is at least one row below the heading: five entries give 6 rows, none give 2. The
    // blank row gets no id.
    cells.setRowCount(1 + static_cast<int>(std::max<std::size_t>(entries.size(), 1)));
    int row = 1;
    for (const TObjectSelEntry& entry : entries) {
        cells.setCell(0, row, ObjectSelIdText(entry.id));
        cells.setCell(1, row, blankPlusTrimRight(entry.name));
        cells.setObject(0, row, entry.id);
        ++row;
    }
    fitSecondColumn();
}

void TObjectSelWin::fillDoors(const std::vector<TObjectSelEntry>& doors)
{
    // Doors are told apart by name, so the first column holds the name instead of the id, and the
    // second the room. Choosing all is not offered here.
    prepare(blankPlusTrimRight(TextDoor().Text), blankPlusTrimRight(CoreText(kCoreTextRoom)), false);
    TGridCells& cells = Grid->cells();
    const TGridUpdate update(cells);
    cells.setRowCount(1 + static_cast<int>(std::max<std::size_t>(doors.size(), 1)));
    int row = 1;
    for (const TObjectSelEntry& door : doors) {
        cells.setCell(0, row, blankPlusTrimRight(door.name));
        const std::string room =
            trimStr(MainDB ? MainDB->getField(door.id, "romn") + " " + MainDB->getField(door.id, "rom") : "");
        // Both room fields are joined with a blank and then trimmed, so that a door with only one
        // of them filled shows no stray blank. Without a database the cell has no room text.
        cells.setCell(1, row, blankPlusTrimRight(room));
        cells.setObject(0, row, door.id);
        ++row;
    }
    fitSecondColumn();
}

// Reads the grid's current row, not the highlighted cells, so moving with the keys counts as
// choosing. The heading and rows without an id give 0.
std::int32_t TObjectSelWin::selectedId() const
{
    const TGridCells& cells = Grid->cells();
    const int row = cells.row();
    return cells.isDataRow(row) ? static_cast<std::int32_t>(cells.object(0, row)) : 0;
}

void TObjectSelWin::emptyGrid()
{
    TGridCells& cells = Grid->cells();
    const TGridUpdate update(cells);
    // The count passes through zero so that no earlier row is carried over into the two that
    // remain, the heading and one blank row. The current row ends on the heading, which makes
    // selectedId return 0.
    cells.setRowCount(0);
    cells.setColCount(2);
    cells.setRowCount(2);
    cells.setFixedRows(1);
    cells.setRow(0);
    cells.setSelection({});
}

// OK is enabled and made the default button together, so Enter accepts only when a row with an id
// is current.
void TObjectSelWin::GridClick()
{
    const bool onData = selectedId() != 0;
    OkBtn->setEnabled(onData);
    OkBtn->setDefault(onData);
}

void TObjectSelWin::GridDblClick(int row)
{
    if (row < 1 || !Grid->cells().isDataRow(row) || Grid->cells().object(0, row) == 0)
        return;
    // The callers read the choice from the current row after the window has closed, so the
    // double-clicked row must become current before done.
    Grid->cells().setRow(row);
    done(kResultOk);
}

// Returns the chosen id, -1 for all entries, or 0 when the user cancels. An empty list gives 0
// without opening a window.
std::int32_t SelectObjectFromList(const std::vector<TObjectSelEntry>& entries, bool allowAll, QWidget* parent)
{
    if (entries.empty())
        return 0;
    TObjectSelWin window(ownerOr(parent));
    window.fillList(entries, allowAll);
    const int result = runWindow(window);
    std::int32_t chosen = 0;
    // The result for all is accepted only if it was offered, since a runner can return it even
    // while the button is disabled.
    if (result == TObjectSelWin::kResultOk)
        chosen = window.selectedId();
    else if (result == TObjectSelWin::kResultAll && allowAll)
        chosen = -1;
    // Must follow the reading of the choice, as emptying the grid moves the current row off the
    // entry.
    window.emptyGrid();
    return chosen;
}

// Unlike SelectObjectFromList, this opens the window even for a floor without doors; OK then stays
// disabled and the result is 0.
std::int32_t ChooseDoorOnFloor(std::int32_t building, const std::string& floor)
{
    TObjectSelWin window(ownerOr(nullptr));
    window.fillDoors(DoorsOnFloor(building, floor));
    const int result = runWindow(window);
    const std::int32_t chosen = result == TObjectSelWin::kResultOk ? window.selectedId() : 0;
    window.emptyGrid();
    return chosen;
}

std::int32_t ChooseBuilding()
{
    return SelectObjectFromList(AllBuildingEntries(), false);
}

// Entries keep the order of the names passed in; they are not sorted here. The caller must handle
// -1 as well as an id and 0.
std::int32_t ChooseObjectOf(const std::vector<history::THistoryName>& names, QWidget* parent)
{
    std::vector<TObjectSelEntry> entries;
    for (const history::THistoryName& name : names)
        entries.push_back({name.name, name.id});
    // "Alle auswählen" shows the history of every record found.
    return SelectObjectFromList(entries, true, parent);
}

// An empty function brings back the normal modal loop. The runner stays set for all later windows.
void setObjectSelRunner(TObjectSelRunner r)
{
    runner() = std::move(r);
}

namespace
{

class TObjectSelection : public IObjectSelection
{
public:
    std::int32_t ChooseDoorOnFloor(std::int32_t building, const std::string& floor) override
    {
        // The leading :: reaches the free function; without it the method would call itself
        // without end.
        return ::ChooseDoorOnFloor(building, floor);
    }
    std::int32_t ChooseBuilding() override { return ::ChooseBuilding(); }
};

} // namespace

// One shared object, made at the first call and kept until the program ends; callers must not
// delete it. It holds no data of its own.
IObjectSelection& objectSelectionService()
{
    static TObjectSelection service;
    return service;
}
