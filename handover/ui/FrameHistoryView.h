#pragma once
// The history page (page 10): the search bar (type, name, search button), the filter boxes with the marking, the
// grid of history lines and the buttons and popup for the selected line. What it lists and does is decided by
// handover/FrameHistoryUnit.
#include "foundation/LoopRun.h"
#include "foundation/WaitPanelUnit.h"
#include "handover/FrameHistoryUnit.h"
#include "shell/ShellPages.h"
#include "shell/ui/ContentFrameUnit.h"
#include "shell/ui/FramesSizingUnit.h"

#include <QComboBox>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class TStringGrid;

// A combo box that tells before its list drops down (the page fills the list then).
class TDropDownCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;
};

// The wait of a long fill: the main window's wait panel with its bar and Cancel, for as long as it lives.
class THistoryFillWait
{
public:
    explicit THistoryFillWait(QWidget* page);
    ~THistoryFillWait();
    THistoryFillWait(const THistoryFillWait&) = delete;
    THistoryFillWait& operator=(const THistoryFillWait&) = delete;
    // The bar at the share from..to (hundredths) for done of total; lets messages run when it moved.
    void moveTo(std::int64_t done, std::int64_t total, int from, int to);
    // A report of one piece of the fill, moving the bar from..to.
    TWorkProgress part(int from, int to);
    // Cancel was pressed, or a window's close button left the work.
    bool stopped() const;

private:
    TLoopRun m_loop;
    QPointer<QWidget> m_page;
    IWaitPanel* m_panel = nullptr;
    int m_shown = 0;
};

class TFrameHistory : public TContentFrame, public IPageView
{
    Q_OBJECT
public:
    explicit TFrameHistory(QWidget* owner);
    ~TFrameHistory() override;

    void ApplyLanguage();
    void FillClassCombo();
    // The history of the record with the marking filter.
    void ShowRecordHistory(std::int64_t cls, std::int32_t id, const std::string& name, const std::string& marking);
    void FillHistory(std::int64_t cls, std::int32_t id, const std::string& name);
    // The history of several records of the class at once, in the logs' order (a line of two of them once).
    void FillHistoryOf(std::int64_t cls, const std::vector<std::int32_t>& ids, const std::string& name);
    void ClearView();
    // Empties the grid when it shows the history of either record.
    void ClearIfShowing(std::int32_t a, std::int32_t b);

    void SeekBtnClick();
    void HistNameComboDropDown();
    void KennComboDropDown();
    void HistoryGridClick();
    void GotoKeyBtnClick();
    void ReturnBtnClick();
    void GotoPersonBtnClick();
    void GridPopupPopup();
    void ShowBeleg1Click();
    void ShowDetails1Click();
    void TimeTravel1Click();
    void Delete1Click();
    void HistoryPrintBtnClick();
    void ExportBtnClick();
    void TipPanelClick();

    // IPageView
    std::int32_t currentId() const override { return m_id; }
    void clear() override { ClearView(); }
    void filterRecord(std::uint8_t mode, std::int32_t id, const std::string& text, const std::string* search) override;
    void applyPersonTerms() override { FillClassCombo(); }
    void applyLanguage() override { ApplyLanguage(); }

    std::int64_t shownClass() const { return m_class; }
    // From this many listed lines on, the fill runs under a wait panel with a bar and Cancel; from this many bytes
    // of logs to be read from disk first, from its start.
    int WaitPanelLines = 5000;
    std::int64_t WaitPanelBytes = 8'000'000;
    // The selected line, when the current row holds a readable one.
    bool selectedLine(history::THistoryLine& line) const;

    QWidget* Panel1 = nullptr;
    QLabel* SeekLabel1 = nullptr;
    QComboBox* ClassCombo = nullptr;
    QLabel* SeekLabel2 = nullptr;
    TDropDownCombo* HistNameCombo = nullptr;
    QPushButton* SeekBtn = nullptr;
    QWidget* Panel3 = nullptr;
    QCheckBox* ShowHandoverCheck = nullptr;
    QCheckBox* ShowNewCheck = nullptr;
    QCheckBox* ShowRenamedCheck = nullptr;
    QCheckBox* ShowDeletedCheck = nullptr;
    QCheckBox* ShowQtyCheck = nullptr;
    QLabel* Label1 = nullptr;
    TDropDownCombo* KennCombo = nullptr;
    TStringGrid* HistoryGrid = nullptr;
    QLabel* HistoryInfoPanel = nullptr;
    QLabel* HistoryNoResultsPanel = nullptr;
    QWidget* TipPanel = nullptr;
    QLabel* TipStaticText = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* GotoKeyBtn = nullptr;
    QPushButton* GotoPersonBtn = nullptr;
    QPushButton* ReturnBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* HistoryPrintBtn = nullptr;
    QMenu* GridPopup = nullptr;
    QAction* ShowBeleg1 = nullptr;
    QAction* ShowDetails1 = nullptr;
    QAction* TimeTravel1 = nullptr;
    QAction* Delete1 = nullptr;

protected:
    // How far the bar of a long fill stands (hundredths) once the lines are listed, the rows made and the grid filled;
    // the columns are sized in the rest.
    static constexpr int kListedShare = 20;
    static constexpr int kBuiltShare = 80;
    static constexpr int kFilledShare = 90;

    void resizeEvent(QResizeEvent* event) override;
    void placeTipPanel();
    // The columns fitted to the lines shown, or spread over the grid while it holds none.
    void fitColumns();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startSearchDisplay(const std::string& text);
    void updateButtons(const history::THistoryLine* line);
    void jumpToKey(int mode);
    void placeOverGrid(QWidget* panel, bool stretch);
    history::THistoryFilter currentFilter() const;

    std::int64_t m_class = 0;
    std::int32_t m_id = 0;
    std::vector<std::int32_t> m_ids; // the records shown together, besides m_id
    std::string m_name;
    FrameSizingRec m_sizing;
};

// Registers the history page with the main window and the name chooser of its search.
void InstallHistoryPage();
