/*
 * Shows the TAB-separated lines of an import journal in a grid window that stays modal until it is
 * closed. RunImportJournalDialog takes a file name or lets the user pick one, loads its lines and
 * passes them to ShowImportJournalWindow, which lends them to the shared form. The form keeps only
 * a pointer to the lines, so they must outlive the modal run; afterwards the pointer is taken back
 * and the grid emptied. Each call of setLines rebuilds the grid from the start.
 */
#include "import/ui/BookingUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/SLUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/ui/FormTranslator.h"
#include "import/ImportJournalUnit.h"
#include "tables/FileRefusals.h"
#include "shell/ui/ModalHelpers.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreTexts.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <filesystem>

namespace
{

// The grid: the row number and seven fields; lines with more fields widen it.
constexpr int kGridColumns = 8;
constexpr int kBookingMaxColumnWidth = 300;
constexpr int kEscBtnRightMargin = 16;

TLngUnitTexts& texts()
{
    static TLngUnitTexts table("BookingUnit", {{1, "Keine Dateien gefunden."}});
    return table;
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The fields of a line split at TAB; a trailing empty field makes no cell.
std::vector<std::string> fieldsOf(const std::string& line)
{
    // "a", TAB, TAB, "b", TAB gives "a", "" and "b": the inner empty field keeps its column, while
    // after the last TAB start equals the size and the loop ends. An empty line gives no fields.
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    return fields;
}

} // namespace

std::string BookingText(int n)
{
    return texts().text(n);
}

TBookingForm::TBookingForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("BookingForm");
    setWindowTitle(QStringLiteral("Buchungen"));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName("TopPanel");
    TopPanel->setFixedHeight(44);
    TitleLabel = new QLabel(QStringLiteral("Änderungsprotokoll"), TopPanel);
    TitleLabel->setObjectName("Label1");
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    TitleLabel->move(12, 12);
    EscBtn = new QPushButton(QStringLiteral("Fenster schließen"), TopPanel);
    EscBtn->setObjectName("EscBtn");
    EscBtn->setShortcut(QKeySequence(Qt::Key_Escape));
    // Buttons in a QDialog are auto-default, so without this Enter in the grid would close the
    // window.
    EscBtn->setAutoDefault(false);
    layout->addWidget(TopPanel);

    Grid = new TStringGrid(this, kGridColumns, 2);
    Grid->setObjectName("Grid");
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setShowGrid(true);
    layout->addWidget(Grid, 1);

    connect(EscBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    (void)lngRegisterForm(this);
}

void TBookingForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    TopPanelResize();
}

void TBookingForm::TopPanelResize()
{
    // The button is in no layout and is placed by hand. It is fitted to its caption first, because
    // its width decides where it starts: in a panel of 900 x 44 a button of 120 x 24 goes to x =
    // 764, y = 10.
    EscBtn->adjustSize();
    EscBtn->move(TopPanel->width() - EscBtn->width() - kEscBtnRightMargin, (TopPanel->height() - EscBtn->height()) / 2);
}

// Minimising the window minimises the whole program.
void TBookingForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized))
        return;
    // The form itself is minimised already, and windows with a parent are left to follow that
    // parent.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != this && top->isVisible() && !top->parentWidget())
            top->showMinimized();
}

// Keeps the pointer and copies nothing: the vector must live until the next call. A null pointer
// empties the grid.
void TBookingForm::setLines(const std::vector<std::string>* lines)
{
    m_lines = lines;
    FillGrid();
}

void TBookingForm::FillGrid()
{
    TGridCells& cells = Grid->cells();
    {
        TGridUpdate update(cells);
        cells.setRowCount(0);
        // An earlier journal may have widened the grid, so each fill starts again from the
        // standard width.
        cells.setColCount(kGridColumns);
        if (m_lines) {
            // A journal of no line or one line still gets two rows; without a journal the grid
            // stays at none.
            cells.setRowCount(std::max<int>(static_cast<int>(m_lines->size()), 2));
            for (std::size_t i = 0; i < m_lines->size(); ++i) {
                const int row = static_cast<int>(i);
                // Row 0 is the heading line and gets no number, so the number in column 0 equals
                // the grid row of the data line.
                if (i > 0)
                    cells.setCell(0, row, blankPlusTrimRight(std::to_string(i)));
                const std::vector<std::string> fields = fieldsOf((*m_lines)[i]);
                // Column 0 holds the row number, hence the one more: seven fields fit the 8
                // columns, nine fields widen the grid to 10.
                if (static_cast<int>(fields.size()) + 1 > cells.colCount())
                    cells.setColCount(static_cast<int>(fields.size()) + 1);
                // The German heading line (an import's own, or an older file's) is shown in the user's language.
                const std::vector<std::string> shown =
                    i == 0 && (*m_lines)[i] == kImportJournalHeader ? fieldsOf(ImportJournalHeaderShown()) : fields;
                for (std::size_t f = 0; f < shown.size(); ++f)
                    cells.setCell(static_cast<int>(f) + 1, row, blankPlusTrimRight(shown[f]));
            }
        }
    }
    // Measured after the block above has ended its TGridUpdate, when the cells are complete; a
    // wider column is then cut to the maximum.
    Grid->resizeColumnsToContents();
    for (int c = 0; c < Grid->model()->columnCount(); ++c)
        if (Grid->columnWidth(c) > kBookingMaxColumnWidth)
            Grid->setColumnWidth(c, kBookingMaxColumnWidth);
}

TBookingForm* BookingForm()
{
    // The QPointer turns null when the form is destroyed, for example together with the window
    // that was active when it was made; the next call then makes a new one.
    static QPointer<TBookingForm> form;
    if (!form)
        form = new TBookingForm(QApplication::activeWindow());
    return form;
}

void ShowImportJournalWindow(const std::vector<std::string>& lines)
{
    TBookingForm* form = BookingForm();
    form->setLines(&lines);
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    (void)ShowModalTracked(form);
    // The lines belong to the caller and the form outlives this call, so the pointer must not stay
    // behind.
    form->setLines(nullptr);
}

void RunImportJournalDialog(const std::string& name)
{
    TBookingForm* form = BookingForm();
    std::string fileName = name;
    if (fileName.empty()) {
        const std::string folder = importJournalFolder().value_or(std::string());
        std::error_code ec;
        // The error code keeps an unreadable path from throwing; such a folder counts as missing,
        // and the user is told that there are no files.
        if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
            showInfo(BookingText(1));
            return;
        }
        // Made for this use: a dialog kept with the window would keep watching the journal folder.
        QFileDialog dialog(form);
        dialog.setObjectName(QStringLiteral("OpenDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("ChangeLog (*.csv)"));
        dialog.setDirectory(q(folder));
        if (ShowModalTracked(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        fileName = dialog.selectedFiles().front().toStdString();
    }
    TStringList list;
    std::vector<std::string> lines;
    if (const Status loaded = loadFileToStringlist(fileName, &list, true, true, 0, LineEnds::CrOrLf);
        loaded != Status::Ok) {
        ShowFileRefused(fileName, FileStatusText(loaded));
        return;
    }
    for (int i = 0; i < list.count(); ++i)
        lines.push_back(list.strings(i));
    // An empty file opens no window.
    if (!lines.empty())
        ShowImportJournalWindow(lines);
}
