#pragma once
// The import-journal viewer: a journal (the TAB-separated lines of an import journal) in a grid, opened from the
// main menu with a journal file of the client's journal folder, or right after a KWD import with its journal.
// The window is made on first use and kept for the run.
#include <QDialog>

#include <string>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class TStringGrid;

class TBookingForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBookingForm(QWidget* parent = nullptr);

    // Fills the grid from the lines (the caller keeps them).
    void setLines(const std::vector<std::string>* lines);

    TStringGrid* Grid = nullptr;
    QFrame* TopPanel = nullptr;
    QLabel* TitleLabel = nullptr;
    QPushButton* EscBtn = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FillGrid();
    void TopPanelResize();

    const std::vector<std::string>* m_lines = nullptr;
};

// The form of the run; made when asked.
TBookingForm* BookingForm();

// The main menu's entry: with an empty name the user picks one of the client's journal files.
void RunImportJournalDialog(const std::string& fileName = {});
// Shows the journal lines modally until the window is closed.
void ShowImportJournalWindow(const std::vector<std::string>& lines);
// Text n of the viewer's table, translated.
std::string BookingText(int n);
