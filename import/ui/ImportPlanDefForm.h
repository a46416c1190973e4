#pragma once
// The dialog "Tabellenbereich definieren": what one cell of the locking-plan sheet holds (the title or the first
// data cell of an information column or group-key row, or nothing of importance).
#include "import/ImportPlanDefUnit.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QRadioButton;
class TGridCells;

class TImportPlanDefForm : public QDialog
{
    Q_OBJECT
public:
    TImportPlanDefForm(TIndiDefList& defs, const TPlanTerms& terms, const TGridCells& grid, int col, int row,
                       QWidget* parent = nullptr);

    void OkBtnClick();

    QListWidget* Box1 = nullptr; // the information columns
    QListWidget* Box2 = nullptr; // the group-key rows
    QRadioButton* TitleRadio = nullptr;
    QRadioButton* DataRadio = nullptr;
    QRadioButton* NothingRadio = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void RadioClick();

    TIndiDefList& m_defs;
    const TGridCells& m_grid;
    int m_col;
    int m_row;
};

// True when the dialog was closed with "Übernehmen".
bool ShowPlanDefForm(TIndiDefList& defs, const TPlanTerms& terms, const TGridCells& grid, int col, int row,
                     QWidget* parent = nullptr);
