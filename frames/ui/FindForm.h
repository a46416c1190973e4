#pragma once
// The advanced search window " Erweiterte Suche  [Strg+F]": a search term with its history, the options for blanks
// and separators, a grid of hits (type, name, place of the hit) and "anzeigen" to show the chosen hit. The window is
// made on first use and kept for the run, so the term history and the last results stay between openings.
#include "frames/FindFormUnit.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TStringGrid;

class TFindForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFindForm(QWidget* parent = nullptr);
    ~TFindForm() override;

    void SeekBtnClick();
    void SeekComboChange();
    void GridClick();
    void GridDblClick();
    // The result of the grid's current row when it is a data row with a result.
    const TFindResult* CurrentResult() const;

    QFrame* HeadPanel = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* SeekCombo = nullptr;
    QCheckBox* IgnoreSpacesCheck = nullptr;
    QCheckBox* IgnoreSeparatorCheck = nullptr;
    QPushButton* SeekBtn = nullptr;
    QPushButton* EscBtn = nullptr;
    TStringGrid* Grid = nullptr;
    QFrame* FootPanel = nullptr;
    QPushButton* GotoBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearResults();
    void appendRow(const TFindHit& hit);

    // Row r of the grid carries result r - 1.
    std::vector<TFindResult> m_results;
};

// The kept window (made on first use); null after releaseFindForm.
TFindForm* findForm();
void releaseFindForm();
// Shows the window modally; the chosen hit when it closed with "anzeigen", else an empty result.
TFindResult ShowFindForm();
