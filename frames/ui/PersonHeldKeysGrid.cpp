/*
 * Builds the widgets of the held-keys block and keeps them in step with the model, which owns
 * rows, selection and button states. User actions go to the model; the page's changed() notice
 * then calls apply(), which copies the model's state back into the widgets. Popup entries are not
 * kept current in between: their states are fetched just before a popup opens. Model rows count
 * from 1 because row 0 holds the headings, while table rows count from 0, so each crossing between
 * the two shifts by one.
 */
#include "frames/ui/PersonHeldKeysGrid.h"

#include "shell/UnitCV100Win.h"
#include "tables/ViewState.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace
{

const QColor kHeldKeysEvenRowColour(0xE8, 0xFF, 0xF0); // $00F0FFE8, a pale mint

// The caption is read as UTF-8 because the German texts contain umlauts; the object name is plain
// Latin-1.
QAction* heldKeysAction(QMenu* menu, const char* name, const char* caption)
{
    QAction* made = menu->addAction(QString::fromUtf8(caption));
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// The button starts disabled and is enabled by apply() once the model's foot state allows it. The
// parent must already have a layout, as it is used without a check.
QPushButton* heldKeysButton(QWidget* parent, const char* name, const char* caption)
{
    auto* made = new QPushButton(QString::fromUtf8(caption), parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setEnabled(false);
    parent->layout()->addWidget(made);
    return made;
}

} // namespace

// The three places must come with their layouts, whereas issueBtn may be null: the issue popup is
// then built but no button opens it.
TPersonHeldKeysGrid::TPersonHeldKeysGrid(QObject* owner, QWidget* titlePlace, QWidget* gridPlace, QWidget* footPlace,
                                         QToolButton* issueBtn)
    : QObject(owner)
{
    setObjectName(QStringLiteral("PersonHeldKeysGrid"));
    Label23 = new QLabel(QString::fromUtf8("besitzt folgende Schlüssel:"), titlePlace);
    Label23->setObjectName(QStringLiteral("Label23"));
    titlePlace->layout()->addWidget(Label23);

    KeyGridTable = new QTableWidget(0, 0, gridPlace);
    KeyGridTable->setObjectName(QStringLiteral("KeyGridTable"));
    KeyGridTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    KeyGridTable->setSelectionMode(QAbstractItemView::SingleSelection);
    KeyGridTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    KeyGridTable->setWordWrap(false);
    KeyGridTable->verticalHeader()->setVisible(false);
    KeyGridTable->verticalHeader()->setDefaultSectionSize(22);
    KeyGridTable->horizontalHeader()->setSectionsClickable(true);
    QFont heading(QStringLiteral("Verdana"));
    heading.setPointSize(10);
    KeyGridTable->horizontalHeader()->setFont(heading);
    KeyGridTable->setContextMenuPolicy(Qt::CustomContextMenu);
    gridPlace->layout()->addWidget(KeyGridTable);

    MaMatchingKeysPopup = new QMenu(KeyGridTable);
    MaMatchingKeysPopup->setObjectName(QStringLiteral("MaMatchingKeysPopup"));
    MaGotoKey1 = heldKeysAction(MaMatchingKeysPopup, "MaGotoKey1", "zum Schlüssel wechseln");
    MaMatchingKeysPopup->addSeparator();
    KeysView1 = heldKeysAction(MaMatchingKeysPopup, "KeysView1", "Ansicht ...");
    ListLostKeys1 = heldKeysAction(MaMatchingKeysPopup, "ListLostKeys1", "verlorene Schlüssel auflisten");
    ListLostKeys1->setCheckable(true);
    ListLostKeys1->setVisible(false);
    ListBunchContent1 =
        heldKeysAction(MaMatchingKeysPopup, "ListBunchContent1", "Inhalt von Schlüsselbunden auflisten");
    ListBunchContent1->setCheckable(true);
    EdKeyDetails1 = heldKeysAction(MaMatchingKeysPopup, "EdKeyDetails1", "Details bearbeiten ...");
    TakeBackAllMenu1 = heldKeysAction(MaMatchingKeysPopup, "TakeBackAllMenu1",
                                      "Alle Schlüssel dem Warenkorb hinzufügen (Rückgabe) ...");
    MaMatchingKeysPopup->addSeparator();
    ShowReceipt1 = heldKeysAction(MaMatchingKeysPopup, "ShowReceipt1", "Quittung/Beleg anzeigen");
    PrintReceipt1 = heldKeysAction(MaMatchingKeysPopup, "PrintReceipt1", "Einzelquittung erstellen ...");
    LendControl1 = heldKeysAction(MaMatchingKeysPopup, "LendControl1", "Ausleihübersicht erstellen ...");
    MaMatchingKeysPopup->addSeparator();
    AddLinkedFile1 = heldKeysAction(MaMatchingKeysPopup, "AddLinkedFile1", "Mit Datei verknüpfen ...");
    ShowLinkedFiles1 = heldKeysAction(MaMatchingKeysPopup, "ShowLinkedFiles1", "Verknüpfte Dateien anzeigen ...");

    GotoKeyBtn = heldKeysButton(footPlace, "GotoKeyBtn", "Schlüssel zeigen");
    ReturnBtn = heldKeysButton(footPlace, "ReturnBtn", "Rücknahme");
    LostBtn = heldKeysButton(footPlace, "LostBtn", "Verlust");
    // The stretch takes up the spare width, so the three buttons stay together at the left.
    if (auto* row = qobject_cast<QHBoxLayout*>(footPlace->layout()))
        row->addStretch(1);

    IssuePopup = new QMenu(issueBtn);
    IssuePopup->setObjectName(QStringLiteral("IssuePopup"));
    // The caption is empty here because it depends on the model's state; prepareIssuePopup fills
    // it in before the popup is shown.
    IssueKey1 = heldKeysAction(IssuePopup, "IssueKey1", "");
    SelectOtherKey1 = heldKeysAction(IssuePopup, "SelectOtherKey1", "anderen Schlüssel auswählen");

    // Table row 0 becomes model row 1, and no current row stays -1. Changes made by apply() itself
    // are ignored, otherwise rebuilding the table would overwrite the model's selection.
    connect(KeyGridTable, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!m_applying)
            m_model.SelectRow(row < 0 ? -1 : row + 1);
    });
    connect(KeyGridTable, &QTableWidget::cellDoubleClicked, this, [this](int, int) { gotoKeyChecked(); });
    connect(KeyGridTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_model.SortByColumn(column); });
    connect(KeyGridTable, &QTableWidget::customContextMenuRequested, this, &TPersonHeldKeysGrid::gridPopupRequested);

    connect(GotoKeyBtn, &QPushButton::clicked, this, [this] { gotoKeyChecked(); });
    connect(ReturnBtn, &QPushButton::clicked, this, [this] { (void)m_model.ReturnBtnClick(); });
    connect(LostBtn, &QPushButton::clicked, this, [this] { (void)m_model.LostBtnClick(); });
    connect(MaGotoKey1, &QAction::triggered, this, [this] { (void)m_model.GotoKey(); });
    connect(KeysView1, &QAction::triggered, this, [this] { (void)m_model.KeysView1Click(); });
    connect(ListLostKeys1, &QAction::triggered, this, [this](bool checked) {
        // The setting is stored before the refill, so that the same person's rows are listed with
        // the new value.
        m_model.ListLostKeys = checked;
        m_model.FillKeyGrid(m_model.Person);
    });
    connect(ListBunchContent1, &QAction::triggered, this,
            [this](bool checked) { m_model.ListBunchContent1Click(checked); });
    connect(EdKeyDetails1, &QAction::triggered, this, [this] { (void)m_model.EdKeyDetails1Click(); });
    connect(TakeBackAllMenu1, &QAction::triggered, this, [this] { (void)m_model.TakeBackAllMenu1Click(); });
    connect(ShowReceipt1, &QAction::triggered, this, [this] { (void)m_model.ShowReceipt1Click(); });
    connect(PrintReceipt1, &QAction::triggered, this, [this] { (void)m_model.PrintReceipt1Click(); });
    connect(LendControl1, &QAction::triggered, this, [this] { (void)m_model.LendControl1Click(); });
    connect(AddLinkedFile1, &QAction::triggered, this, [this] { (void)m_model.AddLinkedFile1Click(); });
    connect(ShowLinkedFiles1, &QAction::triggered, this, [this] { (void)m_model.ShowLinkedFiles1Click(); });

    if (issueBtn) {
        connect(issueBtn, &QToolButton::clicked, this, [this] {
            // Caption and enabled state must be set before the popup appears, since nothing else
            // updates them.
            prepareIssuePopup();
            IssuePopup->popup(QCursor::pos());
        });
    }
    connect(IssueKey1, &QAction::triggered, this, [this] { (void)m_model.IssueKey1Click(); });
    connect(SelectOtherKey1, &QAction::triggered, this, [this] { m_model.SelectOtherKey1Click(); });
    // Brings the new widgets in line with the model's initial state.
    apply();
}

TPersonHeldKeysGrid::~TPersonHeldKeysGrid()
{
    // The page's parts outlive the grid by no more than this: nothing reaches them from here on.
    m_model.Page = nullptr;
}

// Only the model is refilled here; the table follows when the page's changed() calls apply().
void TPersonHeldKeysGrid::applyLanguage()
{
    m_model.FillKeyGrid(m_model.Person);
}

void TPersonHeldKeysGrid::apply()
{
    // Clearing, resizing and setting the current cell can all emit currentCellChanged; the flag
    // keeps those signals from reaching the model. It is reset at the very end, so an early return
    // added in between would cut the user's selection off from the model.
    m_applying = true;
    const auto& rows = m_model.Table.rows;
    // The table is rebuilt only when the rows differ from those last shown. A mere change of
    // selection or buttons thus keeps the items and the column widths the user may have set.
    if (rows != m_shownRows) {
        m_shownRows = rows;
        std::size_t columns = 0;
        // The widest row decides the column count and shorter rows are filled up with empty cells:
        // rows of 4, 5 and 3 cells give 5 columns.
        for (const auto& row : rows)
            columns = std::max(columns, row.size());
        KeyGridTable->clear();
        KeyGridTable->setColumnCount(static_cast<int>(columns));
        // The heading row is not a data row, so 11 model rows give 10 table rows; the check for
        // empty avoids a count of -1.
        KeyGridTable->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) - 1);
        QStringList headings;
        for (std::size_t c = 0; c < columns; ++c)
            headings << (!rows.empty() && c < rows[0].size() ? QString::fromStdString(rows[0][c]) : QString());
        KeyGridTable->setHorizontalHeaderLabels(headings);
        for (std::size_t r = 1; r < rows.size(); ++r)
            for (std::size_t c = 0; c < columns; ++c) {
                // The table takes ownership of the item in setItem and deletes it at the next
                // clear().
                auto* item = new QTableWidgetItem(c < rows[r].size() ? QString::fromStdString(rows[r][c]) : QString());
                // The grid's data rows count from 1: the even ones are tinted.
                if (r % 2 == 0)
                    item->setBackground(kHeldKeysEvenRowColour);
                // Model row 2, the first tinted one, lands in table row 1, the second line on
                // screen.
                KeyGridTable->setItem(static_cast<int>(r) - 1, static_cast<int>(c), item);
            }
        KeyGridTable->resizeColumnsToContents();
    }
    // Model row 3 selects table row 2; zero or a negative value means that nothing is selected.
    if (m_model.SelectedRow > 0)
        KeyGridTable->setCurrentCell(m_model.SelectedRow - 1, 0);
    else {
        // The current cell and the selection are separate states in Qt, so both are reset.
        KeyGridTable->setCurrentCell(-1, -1);
        KeyGridTable->clearSelection();
    }
    GotoKeyBtn->setEnabled(m_model.Foot.gotoBtn);
    ReturnBtn->setEnabled(m_model.Foot.returnBtn);
    LostBtn->setEnabled(m_model.Foot.lostBtn);
    m_applying = false;
}

// Asks the model once and spreads its answer over the entries, so it has to run after the row to
// act on has been selected.
void TPersonHeldKeysGrid::prepareGridPopup()
{
    const THeldKeysPopupLook look = m_model.MaMatchingKeysPopupPopup();
    MaGotoKey1->setEnabled(look.gotoKey);
    EdKeyDetails1->setEnabled(look.details);
    TakeBackAllMenu1->setEnabled(look.takeBackAll);
    AddLinkedFile1->setEnabled(look.addLinkedFile);
    ShowLinkedFiles1->setEnabled(look.showLinkedFiles);
    LendControl1->setEnabled(look.lendControl);
    PrintReceipt1->setEnabled(look.printReceipt);
    ShowReceipt1->setEnabled(look.showReceipt);
    // Setting a tick from code does not emit triggered, so the list is not filled again just
    // because the popup opens.
    ListBunchContent1->setChecked(viewState().ListBunchContent);
    ListLostKeys1->setChecked(m_model.ListLostKeys);
}

void TPersonHeldKeysGrid::prepareIssuePopup()
{
    const TIssuePopupLook look = m_model.IssuePopupPopup();
    IssueKey1->setText(QString::fromStdString(look.caption));
    IssueKey1->setEnabled(look.enabled);
}

void TPersonHeldKeysGrid::gridPopupRequested(const QPoint& pos)
{
    // A right click on a data row makes it current, so the popup acts on that row.
    if (const QModelIndex index = KeyGridTable->indexAt(pos); index.isValid())
        m_model.SelectRow(index.row() + 1);
    // This comes after SelectRow because the entries' states are the model's answer at this
    // moment. A click beside the rows leaves the earlier selection in place, and the popup then
    // applies to that.
    prepareGridPopup();
    // The position is relative to the viewport, not to the table with its header, so the viewport
    // has to map it.
    MaMatchingKeysPopup->popup(KeyGridTable->viewport()->mapToGlobal(pos));
}

void TPersonHeldKeysGrid::gotoKeyChecked()
{
    // If the check fails, the request is dropped and the page stays where it is.
    if (CheckLoggedInAndSaved())
        (void)m_model.GotoKey();
}
