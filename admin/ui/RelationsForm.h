#pragma once
// The relations window: the lead kind, the catalogue fields of each kind in check lists, "Auflisten" laying the
// relations out (admin/RelationsUnit.h), the export of the list.
#include "admin/RelationsUnit.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class TStringGrid;

class TRelationsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRelationsForm(QWidget* parent);

    relations::TRelationsModel model;

    QComboBox* LeaderCombo = nullptr;
    // In the order keys, persons, cylinders, doors.
    std::array<QCheckBox*, relations::kLeadCount> FieldChecks{};
    std::array<QListWidget*, relations::kLeadCount> FieldBoxes{};
    TStringGrid* Grid = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    // The steps before showing: field boxes filled, an empty grid.
    void prepare();
    // Closing: the relations and the grid go; the choices stay.
    void finish();

    void StartBtnClick();
    void ExportBtnClick();
    void FieldCheckClick(int box);
    void GridMouseDown(Qt::MouseButton button, int x, int y);

private:
    void takeChoices();
    void showChoices();
    void showGrid();
    void copyCells();
};

// Runs the window modally; "Es ist keine Datenbank geladen." without a database.
void ShowRelationsForm();

using TRelationsFormRunner = std::function<int(TRelationsForm& form)>;
void setRelationsFormRunner(TRelationsFormRunner runner);
TRelationsForm* relationsForm();
