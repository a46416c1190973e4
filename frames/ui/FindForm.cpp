/*
 * Runs the extended search: the term goes through PrepareFindTerm and SearchDatabase, and the hits
 * fill a grid of type, name and place. m_results holds what each hit leads to, and column 0 of a
 * hit's row carries the position of its entry, counted from 1; CurrentResult turns the current row
 * back into that entry. SeekBtnClick empties and refills grid and vector together. The button that
 * shows a hit follows CurrentResult, and ShowFindForm copies the chosen entry out once the window
 * is accepted.
 */
#include "frames/ui/FindForm.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/ui/FormTranslator.h"
#include "tables/ui/StringGrid.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/FocusHelpers.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/MiniDBUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

constexpr int kFormWidth = 677;
constexpr int kFormHeight = 465;
constexpr int kHeadHeight = 93;
constexpr int kFootHeight = 41;
constexpr int kRowHeight = 22;
constexpr int kTypeWidth = 84;
constexpr int kNameWidth = 209;
constexpr int kCoreTextName = 2;
constexpr int kColumnMargin = 26;

// Number 2 is absent because the heading of the middle column comes from the core texts
// (kCoreTextName).
TLngUnitTexts& texts()
{
    static TLngUnitTexts table("SeekUnit", {{1, "Typ"}, {3, "Fundstelle"}});
    return table;
}

// Kept for the run; a child of the main window (centred on it), which frees it when it goes first.
QPointer<TFindForm>& keptFindForm()
{
    // Becomes null by itself when the main window deletes the form, so findForm() can tell that it
    // has to make a new one.
    static QPointer<TFindForm> form;
    return form;
}

} // namespace

TFindForm::TFindForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindForm"));
    setWindowTitle(QStringLiteral(" Erweiterte Suche  [Strg+F]"));
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    resize(kFormWidth, kFormHeight);

    HeadPanel = new QFrame(this);
    HeadPanel->setObjectName(QStringLiteral("HeadPanel"));
    HeadPanel->setFixedHeight(kHeadHeight);
    Label1 = new QLabel(QStringLiteral("Suchbegriff"), HeadPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 12);
    SeekCombo = new QComboBox(HeadPanel);
    SeekCombo->setObjectName(QStringLiteral("SeekCombo"));
    SeekCombo->setEditable(true);
    // Keeps the combo box from adding the term by itself on Enter; SeekBtnClick adds it, at the
    // top and without repeats.
    SeekCombo->setInsertPolicy(QComboBox::NoInsert);
    SeekCombo->setGeometry(16, 32, 420, 26);
    IgnoreSpacesCheck = new QCheckBox(QStringLiteral("Leerzeichen ignorieren"), HeadPanel);
    IgnoreSpacesCheck->setObjectName(QStringLiteral("IgnoreSpacesCheck"));
    IgnoreSpacesCheck->move(16, 64);
    IgnoreSeparatorCheck = new QCheckBox(QStringLiteral("Trennzeichen ignorieren"), HeadPanel);
    IgnoreSeparatorCheck->setObjectName(QStringLiteral("IgnoreSeparatorCheck"));
    IgnoreSeparatorCheck->move(220, 64);
    SeekBtn = new QPushButton(QStringLiteral("Suchen"), HeadPanel);
    SeekBtn->setObjectName(QStringLiteral("SeekBtn"));
    SeekBtn->setGeometry(452, 30, 100, 30);
    SeekBtn->setEnabled(false);
    EscBtn = new QPushButton(QStringLiteral("Abbrechen"), HeadPanel);
    EscBtn->setObjectName(QStringLiteral("EscBtn"));
    EscBtn->setGeometry(560, 30, 100, 30);

    // Three columns and two rows: the heading and one data row, which stays blank while there are
    // no hits.
    Grid = new TStringGrid(this, 3, 2);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->cells().setFixedCols(0);
    Grid->cells().setFixedRows(1);
    Grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    Grid->setColumnWidth(0, kTypeWidth);
    Grid->setColumnWidth(1, kNameWidth);
    Grid->setColumnWidth(2, kTypeWidth);

    FootPanel = new QFrame(this);
    FootPanel->setObjectName(QStringLiteral("FootPanel"));
    FootPanel->setFixedHeight(kFootHeight);
    GotoBtn = new QPushButton(QStringLiteral("anzeigen"), FootPanel);
    GotoBtn->setObjectName(QStringLiteral("GotoBtn"));
    GotoBtn->setGeometry(16, 6, 120, 30);
    GotoBtn->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(HeadPanel);
    layout->addWidget(Grid, 1);
    layout->addWidget(FootPanel);

    // Enter in the term starts the search (below); elsewhere no button is pressed by Enter.
    for (QPushButton* button : {SeekBtn, EscBtn, GotoBtn})
        button->setAutoDefault(false);
    connect(SeekBtn, &QPushButton::clicked, this, [this] { SeekBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(GotoBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(SeekCombo, &QComboBox::editTextChanged, this, [this] { SeekComboChange(); });
    // Enter starts the search only while the term has the focus.
    connect(SeekCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // The button is off for a blank term and during a running search, so Enter is ignored in
        // both cases.
        if (SeekBtn->isEnabled())
            SeekBtnClick();
    });
    connect(Grid, &QAbstractItemView::clicked, this, [this] { GridClick(); });
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { GridDblClick(); });
    // Covers moves with the keyboard, which send no clicked signal.
    connect(Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { GridClick(); });
    clearResults();
    lngRegisterForm(this, lngGerman);
}

TFindForm::~TFindForm() = default;

void TFindForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A grid 677 pixels wide leaves 677 - 84 - 209 - 26 = 358 for the place; a narrow one keeps at
    // least 84.
    Grid->setColumnWidth(2, std::max(kTypeWidth, Grid->width() - kTypeWidth - kNameWidth - kColumnMargin));
    TGridCells& cells = Grid->cells();
    cells.beginUpdate();
    // The headings are written at each showing, not once in the constructor, so the kept window
    // takes up the texts valid at that moment.
    cells.setCell(0, 0, " " + texts().text(1));
    cells.setCell(1, 0, " " + CoreText(kCoreTextName));
    cells.setCell(2, 0, " " + texts().text(3));
    cells.endUpdate();
}

// Brings vector and grid back to the empty state together. One blank data row remains, and its
// object 0 tells CurrentResult that no hit belongs to it.
void TFindForm::clearResults()
{
    m_results.clear();
    TGridCells& cells = Grid->cells();
    cells.beginUpdate();
    cells.setRowCount(2);
    for (int col = 0; col < 3; ++col) {
        cells.setCell(col, 1, {});
        cells.setObject(col, 1, 0);
    }
    cells.endUpdate();
}

// Adds one hit to grid and vector. An empty column 0 marks row 1 as free, so a hit needs a type
// text to hold its row.
void TFindForm::appendRow(const TFindHit& hit)
{
    TGridCells& cells = Grid->cells();
    int row = cells.rowCount();
    // The first hit finds two rows with row 1 blank and fills it; the second finds row 1 taken,
    // raises the count to 3 and goes into row 2.
    if (row == 2 && cells.cell(0, 1).empty())
        row = 1;
    else
        cells.setRowCount(row + 1);
    cells.setCell(0, row, hit.type);
    cells.setCell(1, row, hit.name);
    cells.setCell(2, row, hit.place);
    m_results.push_back(hit.result);
    // Taken after the push_back, so the first hit gets 1 and stands for m_results[0]; 0 stays free
    // to mean no hit.
    cells.setObject(0, row, static_cast<TGridObject>(m_results.size()));
}

// Runs one search from the check of the database to the selection of the first hit. A closed
// database is reported with a message, a blank term is ignored; both leave the earlier hits in
// place.
void TFindForm::SeekBtnClick()
{
    if (!MainDB || !MainDB->isOpen()) {
        (void)showError(CoreText(152));
        return;
    }
    const std::string term = SeekCombo->currentText().toStdString();
    if (!hasVisibleChar(term))
        return;
    // Case counts here, so "abc" and "ABC" are kept as two entries; a term already in the list
    // keeps its place.
    if (SeekCombo->findText(QString::fromStdString(term), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        SeekCombo->insertItem(0, QString::fromStdString(term));
        SeekCombo->setCurrentIndex(0);
    }
    TFindOptions& options = findOptions();
    // The check boxes go into the shared options first, because both the preparing of the term and
    // the search read them.
    options.ignoreSpaces = IgnoreSpacesCheck->isChecked();
    options.ignoreSeparators = IgnoreSeparatorCheck->isChecked();
    const std::string prepared = PrepareFindTerm(term, options);

    // Turned off before pending messages are handled below, so that a waiting click or Enter
    // cannot start a second search inside this one.
    SeekBtn->setEnabled(false);
    GotoBtn->setEnabled(false);
    clearResults();
    // Gives the emptied grid a chance to be drawn before the search holds up the window. The
    // reload that follows must stay ahead of the search, which reads the same database.
    ProcessMessagesCounted();
    (void)MainDB->reloadDB();
    const std::vector<TFindHit> hits = SearchDatabase(*MainDB, prepared, options);
    Grid->cells().beginUpdate();
    for (const TFindHit& hit : hits)
        appendRow(hit);
    Grid->cells().endUpdate();

    SeekCombo->lineEdit()->selectAll();
    // After clearResults a text in row 1 can only come from a hit, so this tests whether anything
    // was found.
    if (!Grid->cells().cell(0, 1).empty()) {
        // The row is set before the button, because CurrentResult looks at the grid's current row.
        Grid->cells().setRow(1);
        Grid->setFocus();
        GotoBtn->setEnabled(CurrentResult() != nullptr);
    } else {
        SeekCombo->setFocus();
    }
    SeekBtn->setEnabled(true);
}

void TFindForm::SeekComboChange()
{
    SeekBtn->setEnabled(hasVisibleChar(SeekCombo->currentText().toStdString()));
}

// The pointer leads into m_results and is valid only until the next search clears or extends the
// vector; copy the entry to keep it.
const TFindResult* TFindForm::CurrentResult() const
{
    const TGridCells& cells = Grid->cells();
    const int row = cells.row();
    if (!cells.isDataRow(row))
        return nullptr;
    const TGridObject index = cells.object(0, row);
    // The sign is tested before the cast, since a negative value would become a huge index. Object
    // 1 gives entry 0; the blank row's 0 gives null.
    return index > 0 && static_cast<std::size_t>(index) <= m_results.size()
               ? &m_results[static_cast<std::size_t>(index) - 1]
               : nullptr;
}

void TFindForm::GridClick()
{
    GotoBtn->setEnabled(CurrentResult() != nullptr);
}

void TFindForm::GridDblClick()
{
    // A double click on the heading or the blank row must not close the window; the button's state
    // already tells whether a hit is current.
    if (GotoBtn->isEnabled())
        accept();
}

TFindForm* findForm()
{
    if (!keptFindForm())
        keptFindForm() = new TFindForm(ClavoraMainWindow());
    return keptFindForm().data();
}

void releaseFindForm()
{
    // Deleting the form clears the QPointer, so a repeated call deletes null and does nothing.
    delete keptFindForm().data();
}

TFindResult ShowFindForm()
{
    TFindForm* form = findForm();
    form->SeekCombo->setFocus();
    const TActivationReturn giveBack(form);
    if (form->exec() != QDialog::Accepted)
        return {};
    // The entry is returned as a copy, so the caller does not depend on the kept window's vector,
    // which the next search empties.
    const TFindResult* chosen = form->CurrentResult();
    return chosen ? *chosen : TFindResult{};
}
