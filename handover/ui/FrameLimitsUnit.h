#pragma once
// The deadlines page: the holdings whose return deadline is due up to a chosen day, optionally for the holders of
// one department, with jumps to the key and to the holder, printing and export. What is due and how a row reads is
// handover/DeadlinesList.h; this page shows it and keeps the holdings of its last fill until the next one.
#include "handover/DeadlinesList.h"
#include "shell/ShellPages.h"

#include <QFrame>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TStringGrid;

class TFrameLimits : public QFrame, public IPageView
{
    Q_OBJECT
public:
    explicit TFrameLimits(QWidget* owner);
    ~TFrameLimits() override;

    void ApplyLanguage();
    // Number of rows filled; 0 when nothing is due or no database is open.
    int FillGrid();
    // The holding of the current row; null on no data row.
    const TOwnerInfo* SelectedHolding() const;
    void UpdateButtons();

    void SeekBtnClick() { (void)FillGrid(); }
    void LimitsDaysComboSelect(int index);
    void DeptComboDropDown();
    void LimitsGridDblClick();
    void LimitsGotoKey1Click();
    void LimitsGotoMa1Click();
    void ExportBtnClick();
    void LimitsPrintBtnClick();
    void HideInfoPanel();

    // IPageView
    void refresh() override { (void)FillGrid(); }
    int fillGrid() override { return FillGrid(); }
    void applyLanguage() override { ApplyLanguage(); }

    QFrame* Panel1 = nullptr;
    QLabel* SeekLabel = nullptr;
    QComboBox* LimitsDaysCombo = nullptr;
    QLabel* DeptLabel = nullptr;
    QComboBox* DeptCombo = nullptr;
    QPushButton* SeekBtn = nullptr;
    TStringGrid* LimitsGrid = nullptr;
    QLabel* LimitsInfoPanel = nullptr;
    QLabel* LimitsNoResultsPanel = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* LimitsGotoKeyBtn = nullptr;
    QPushButton* LimitsGotoMaBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* LimitsPrintBtn = nullptr;
    QMenu* LimitsPopup = nullptr;
    QAction* LimitsGotoKey1 = nullptr;
    QAction* LimitsGotoMa1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sizeColumns();
    // The departments with the entry for all of them first.
    void fillDepartments();
    // The chosen day entry as the fill reads it: -1 when a text was typed over the entries.
    int chosenDaysIndex() const;
    void showChosenDays(const TDeadlinesResult& result);

    TDeadlinesResult m_result;
};

// Registers the deadlines page's maker with the main window.
void InstallDeadlinesPage();
// The page's notice panel goes (the login found no due holding).
void HideDeadlinesInfoPanel();
