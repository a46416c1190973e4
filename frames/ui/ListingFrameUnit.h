#pragma once
// The record list on the left of every master-data page: a caption, a seek box, the optional filter boxes
// (building, locking system, department, company, extern) and the sorted list whose lines carry record ids. The
// owning page chooses the kinds and shows the boxes it needs; FillList collects the ids through the filter chain
// and hands them to the shell's list filler, which applies the search phrase and the locking-system filter. A fill
// superseded by a newer one (the user typed on while messages ran) writes nothing.
#include "frames/ListingFilter.h"

#include <QFrame>

#include <cstdint>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class TItemList;

class TListingFrame : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 265;
    static constexpr int kDesignHeight = 235;

    explicit TListingFrame(QWidget* owner);
    ~TListingFrame() override;

    // Kinds listed; a width or height above 0 also sizes the frame.
    void Configure(std::uint8_t kind, std::uint8_t secondKind, int width, int height);
    void FillList();
    void SetSeekHintText();
    void LayoutSeekRow();
    void FrameResize();
    void SelectFirstIfNone();
    // The ids of all lines in list order (the caller owns the list).
    [[nodiscard]] std::unique_ptr<TItemList> ListedIds() const;
    // The id of the selected line, 0 when none.
    std::int32_t SelectedId() const;

    void SeekComboChange();
    void FilterBoxChange(QComboBox* box);
    void SelectAllEntry(QComboBox* box);
    // A right press selects the line under the point (none below the last line) and fires the click, so that the
    // popup menu acts on that line.
    void ListBoxRightPress(const QPoint& pos);

    const TFillSequence& fills() const { return m_fills; }
    // How many fills wrote the list box (superseded fills never do).
    int listWrites() const { return m_listWrites; }

    std::uint8_t ItemKind = 0;
    std::uint8_t SecondKind = 0;
    bool SearchWholeText = false;
    bool ShowDeleted = false;
    TListFilterFn FilterA;
    TListFilterFn FilterB;
    // From this many records on a fill shows the wait panel.
    int WaitPanelRecords = 5000;

    QFrame* TopPanel = nullptr;
    QLabel* CaptionLabel = nullptr;
    QComboBox* SeekCombo = nullptr;
    QLabel* SeekHint = nullptr;
    QComboBox* HouseCombo = nullptr;
    QLabel* InHouseLabel = nullptr;
    QComboBox* SysCombo = nullptr;
    QLabel* InSysLabel = nullptr;
    QComboBox* DeptCombo = nullptr;
    QLabel* InDeptLabel = nullptr;
    QComboBox* CompanyCombo = nullptr;
    QLabel* InCompanyLabel = nullptr;
    QComboBox* ExternCombo = nullptr;
    QListWidget* ListBox = nullptr;
    QMenu* ListingPopup = nullptr;
    QAction* SeekBuildings1 = nullptr;
    QMenu* HousePopup = nullptr;
    QAction* allHouses1 = nullptr;
    QMenu* SysPopup = nullptr;
    QAction* allSystems1 = nullptr;
    QMenu* DeptPopup = nullptr;
    QAction* allDepartments1 = nullptr;

signals:
    // The user moved the highlight to a line (click, keys, right press) or clicked the highlighted line; the owning
    // page shows its record.
    void listBoxClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Selection changes the program makes while this is held announce nothing.
    struct TQuietSelection {
        explicit TQuietSelection(int& depth) : m_depth(depth) { ++m_depth; }
        ~TQuietSelection() { --m_depth; }
        TQuietSelection(const TQuietSelection&) = delete;
        TQuietSelection& operator=(const TQuietSelection&) = delete;
        int& m_depth;
    };
    // The entries of the building and locking-system boxes as a fill reads them; a hidden box, or one the program
    // is refilling (nothing selected), as all.
    struct TBoxFilters {
        std::int32_t building = 0;
        std::int32_t keySystem = 2147483647;
        bool operator==(const TBoxFilters&) const = default;
    };
    TBoxFilters boxFilters() const;
    TListFilterSettings currentSettings() const;
    void ListBoxSelectionChange();

    TFillSequence m_fills;
    TBoxFilters m_filledWith; // what the newest fill read
    int m_listWrites = 0;
    int m_quietSelection = 0;
    // The last mouse press moved the selection, which announced its line already.
    bool m_pressMovedSelection = false;
};
