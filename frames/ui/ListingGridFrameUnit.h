#pragma once
// The listing grid's widget: a caption, a seek box with its grey placeholder, an optional building filter and a
// locking-system filter over a string grid whose data cells split at a tab into a left part and a part drawn flush
// right. What is listed and how the columns are filled is the owner's (frames/ListingGridUnit.h).
#include "frames/ListingGridUnit.h"

#include <QFrame>
#include <QStyledItemDelegate>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class TStringGrid;

// Draws data cells as the listing grid shows them: alternating row colours, the part after a tab flush right,
// ampersands as they are.
class TListingGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TListingGridFrame : public QFrame
{
    Q_OBJECT
public:
    // The frame works on the owner's listing logic, which must outlive it.
    TListingGridFrame(QWidget* owner, TListingGrid& listing);
    ~TListingGridFrame() override;

    TListingGrid& listing() { return m_listing; }

    void ApplyLanguage();
    void ArrangeTopControls();
    void FrameResize();
    void Refill();
    void ClearContents();
    // The seek box's drop-down items after a fill; changes are suppressed meanwhile by its tag.
    void SetSeekItems(const std::vector<std::string>& items);

    void SeekComboChange();
    void HouseComboChange();
    void SysComboChange();
    void SeekBuildings1Click();
    void ListingPopupPopup();

    QFrame* TopPanel = nullptr;
    QLabel* CaptionLabel = nullptr;
    QLabel* InHouseLabel = nullptr;
    QLabel* InSysLabel = nullptr;
    QComboBox* SeekCombo = nullptr;
    QComboBox* HouseCombo = nullptr;
    QComboBox* SysCombo = nullptr;
    QLabel* Placeholder = nullptr;
    TStringGrid* Grid = nullptr;
    QMenu* ListingPopup = nullptr;
    QAction* SeekBuildings1 = nullptr;

    // Set by the owner: called after the grid frame's own resize, and on a double click on the grid.
    std::function<void()> OnResize;
    std::function<void()> OnGridDblClick;
    // Called instead of the plain refill when the owner refills (to handle the seek items itself).
    std::function<void()> OnRefill;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeFilters();

    TListingGrid& m_listing;
};
