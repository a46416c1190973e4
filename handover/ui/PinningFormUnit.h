#pragma once
// The pinning editor: a grid of 7 chambers by 9 rows (row 0 the rotor pins, rows 1..8 the build-up layers) with
// the sum of each chamber above it, and the key cuts the pinning accepts below. A layer opens below a chamber as
// soon as the layer above is filled. The key cuts can run into millions of lines: they are computed on opening
// and on "Aktualisieren" only and handed to the list in one go.
#include "handover/PinningText.h"

#include <QAbstractListModel>
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TStringList;

// The key cuts as a list model, so that the view asks only for the lines it shows.
class TPinCutsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TPinCutsModel(QObject* parent);
    ~TPinCutsModel() override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The cuts of the grid's rows, replacing the list.
    void Fill(const TPinGrid& grid);
    void Clear();
    const TStringList& Lines() const { return *m_lines; }

private:
    std::unique_ptr<TStringList> m_lines;
};

class TPinningForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPinningForm(QWidget* parent = nullptr);

    // Loads the rows field of the pin text into the grid (the sums are recomputed) and keeps its leading field.
    void Open(std::int32_t cylinder, const std::string& pinText);
    // The kept leading field, the sums and the rows of the grid as a pin text.
    std::string ResultText() const;
    // The grid as the cells hold it.
    TPinGrid Grid() const;

    QLineEdit* Cell(int row, int chamber) const;
    QLabel* SumLabel(int chamber) const;
    TPinCutsModel* Cuts() const { return m_cuts; }
    std::int32_t CylinderId() const { return m_cylinder; }

    QFrame* PinPanel = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* RotorstifteLabel = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* EscBtn = nullptr;
    QFrame* CutsPanel = nullptr;
    QLabel* Label2 = nullptr;
    QListView* CutsMemo = nullptr;
    QPushButton* RefreshBtn = nullptr;

    void SaveBtnClick() { done(QDialog::Accepted); }
    void RefreshBtnClick();
    void CellChange(int row, int chamber);

private:
    void updateGrid();
    void setTabOrderAsShown();

    std::array<std::array<QLineEdit*, kPinChambers>, kPinRows> m_cells{};
    std::array<QLabel*, kPinChambers> m_sums{};
    TPinCutsModel* m_cuts = nullptr;
    std::int32_t m_cylinder = 0;
    std::string m_pinText;
    std::string m_lead;
    bool m_editable = true;
};

// The editor's entry: opens the form (made on first use and reused) for the cylinder's pin text and answers the
// new pin text on OK, an empty text when cancelled.
std::string EditPinning(std::int32_t cylinder, const std::string& pinText);
// The form once it was made, else null.
TPinningForm* pinningForm();
