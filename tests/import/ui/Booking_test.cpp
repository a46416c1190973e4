// The import-journal viewer offscreen: how journal lines fill the grid, and the menu entry's file choice with its
// messages.
#include "import/ui/BookingUnit.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "tables/GridCells.h"
#include "shell/ui/ModalHelpers.h"
#include "tables/FileRefusals.h"
#include "tables/ui/StringGrid.h"
#include "store/CoreTexts.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

// These tests run the import-journal viewer offscreen and compare what it showed with the expected
// grid, captions and messages. Because the viewer and the file dialog are modal, each test hands
// its call to whileOpen, whose timer works the open dialogs from inside the blocking call and
// copies the window's content into a Shown. Message boxes go to a scripted host instead, so a test
// can count them and read their texts. All files live in a temporary folder that SetUp makes the
// base data folder.
const std::string kHeader = "Typ\tPosition\tBezeichnung\tNeu\tBuchung\tGesamt";
// The grid puts one blank before a filled cell's text, so these are the fields of kHeader with
// that blank added; they stand in columns 1 to 6, as column 0 holds the row numbers.
const std::vector<std::string> kHeaderCells = {" Typ", " Position", " Bezeichnung", " Neu", " Buchung", " Gesamt"};

// What the window showed while it was open.
struct Shown {
    // Stays false when no journal window came up during the call, which is how the tests for a
    // cancelled, empty or unreadable file recognise that nothing was shown.
    bool opened = false;
    std::string caption;
    std::string closeButton;
    int rows = 0;
    int cols = 0;
    // Indexed by row first and column second, the reverse of the grid's own cell(column, row).
    std::vector<std::vector<std::string>> cells;
};

class BookingTest : public ::testing::Test
{
protected:
    // With no client entry set, the journal folder is expected directly below the base data
    // folder, which is the path journalFolder() builds. The base folder is set with its closing
    // slash.
    void SetUp() override
    {
        gBaseDataFolder = dir.path().string() + "/";
        gCurrentClientEntry = nullptr;
    }
    void TearDown() override { resetClientRegister(); }

    // Runs show while a timer answers the open dialog (choosing the file, or cancelling without one) and reads
    // the journal window, which it closes with its close button.
    Shown whileOpen(const std::function<void()>& show, const std::string& choose = {})
    {
        // The timer callback writes into this local by reference while show() blocks; the timer is
        // stopped before the result is returned.
        Shown shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // A tick may come before a dialog exists or is visible; it then does nothing and the
            // next tick looks again.
            QDialog* top = trackedModalForm();
            if (!top || !top->isVisible())
                return;
            if (auto* open = qobject_cast<QFileDialog*>(top)) {
                // absolutePath() gives no closing slash, so one is added to match journalFolder().
                openFolder = open->directory().absolutePath().toStdString() + "/";
                openFilter = open->nameFilters().value(0).toStdString();
                if (choose.empty()) {
                    open->reject();
                } else {
                    // Typed into the name field, as a user does: the dialog's own list may still be loading.
                    if (auto* name = open->findChild<QLineEdit*>("fileNameEdit"))
                        name->setText(QString::fromStdString(choose));
                    // accept() is protected in QFileDialog, so it is called by name through the
                    // meta-object.
                    QMetaObject::invokeMethod(open, "accept");
                }
                // The journal window can only come up after the file dialog has closed, so a later
                // tick reads it.
                return;
            }
            auto* form = qobject_cast<TBookingForm*>(top);
            if (!form)
                return;
            shown.opened = true;
            shown.caption = form->windowTitle().toStdString();
            shown.closeButton = form->EscBtn->text().toStdString();
            const TGridCells& cells = form->Grid->cells();
            shown.rows = cells.rowCount();
            shown.cols = cells.colCount();
            // The cells are copied out while the form is open, since the tests look at them only
            // after it has closed.
            for (int r = 0; r < cells.rowCount(); ++r) {
                std::vector<std::string> row;
                for (int c = 0; c < cells.colCount(); ++c)
                    row.push_back(cells.cell(c, r));
                shown.cells.push_back(row);
            }
            // Clicked last, after everything has been read: closing the window is what lets show()
            // return.
            form->EscBtn->click();
        });
        poll.start(5);
        // Blocks in the modal dialog's own event loop, which keeps the timer firing; a call that
        // opens no dialog simply returns and leaves the result empty.
        show();
        poll.stop();
        return shown;
    }
    std::string journalFolder() const { return dir.path().string() + "/ImportJournal/"; }

    testsupport::TempDir dir;
    std::string openFolder;
    std::string openFilter;
    TScriptedDialogHost dialogs;
    // Declared after dialogs, so it is destroyed first and never outlives the host it points to.
    TScopedDialogHost scoped{&dialogs};
};

TEST_F(BookingTest, JournalLinesFillTheGrid)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int rows;
        int cols;
        std::vector<std::pair<std::pair<int, int>, std::string>> cells; // (col, row) -> text
    };
    // A grid has at least two rows and eight columns: the header alone still gets an empty row
    // below it, while the header and five lines make six rows. The eight columns are the row
    // number and seven fields; a line of nine fields widens the grid to 1 + 9 = 10.
    const Case cases[] = {
        {"header only", {kHeader}, 2, 8, {{{0, 0}, ""}, {{1, 0}, " Typ"}, {{6, 0}, " Gesamt"}, {{1, 1}, ""}}},
        {"five lines",
         {kHeader, "Cyl\t001\tZ1\t2\t+2\t2", "Cyl\t002\tZ2\t1\t+1\t1", "Key\tA;\t100\t3\t+3\t3",
          "Key\tB;\t200\t\t-1\t1", "Key\tC;\t300\t1\t+1\t1"},
         6,
         8,
         {{{0, 1}, " 1"}, {{0, 5}, " 5"}, {{3, 1}, " Z1"}, {{5, 4}, " -1"}, {{4, 4}, ""}, {{6, 5}, " 1"}}},
        {"empty field between tabs",
         {kHeader, "Key\t\tName"},
         2,
         8,
         {{{1, 1}, " Key"}, {{2, 1}, ""}, {{3, 1}, " Name"}}},
        {"trailing tab makes no cell", {kHeader, "a\tb\t"}, 2, 8, {{{2, 1}, " b"}, {{3, 1}, ""}}},
        {"more than seven fields widen the grid", {kHeader, "1\t2\t3\t4\t5\t6\t7\t8\t9"}, 2, 10, {{{9, 1}, " 9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = whileOpen([&] { ShowImportJournalWindow(c.lines); });
        ASSERT_TRUE(shown.opened);
        EXPECT_EQ(shown.caption, "Buchungen");
        EXPECT_EQ(shown.closeButton, "Fenster schließen");
        EXPECT_EQ(shown.rows, c.rows);
        EXPECT_EQ(shown.cols, c.cols);
        ASSERT_FALSE(shown.cells.empty());
        // The range takes columns 1 up to but not including 7, leaving out the row-number column
        // and the spare one after the six headings.
        EXPECT_EQ(std::vector<std::string>(shown.cells[0].begin() + 1, shown.cells[0].begin() + 7), kHeaderCells);
        for (const auto& [at, text] : c.cells)
            EXPECT_EQ(shown.cells[static_cast<std::size_t>(at.second)][static_cast<std::size_t>(at.first)], text)
                << at.first << "," << at.second;
    }
    EXPECT_TRUE(dialogs.requests().empty());
}

// In English the window and the journal's headings are English; the lines below them stay as written.
TEST_F(BookingTest, TheHeadingsAreShownInTheUsersLanguage)
{
    TLngEnvironment english;
    ASSERT_NE(english.loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false), nullptr);
    english.setUserLanguage(lngEnglish);
    english.setCurrentLanguage(lngEnglish);
    TLngEnvironment* const saved = gLngEnv;
    // The global points at a local object from here on, so it is put back before the first
    // assertion that could leave the test early.
    gLngEnv = &english;
    // The window is kept for the run and translated when made: made anew here, and again after in the language
    // before.
    delete BookingForm();
    const Shown shown = whileOpen([] { ShowImportJournalWindow({kHeader, "Key\t1\tNeu\t3\t+3\t3"}); });
    delete BookingForm();
    gLngEnv = saved;
    ASSERT_TRUE(shown.opened);
    EXPECT_EQ(shown.caption, "Bookings");
    EXPECT_EQ(shown.closeButton, "Close window");
    ASSERT_EQ(shown.rows, 2);
    EXPECT_EQ(std::vector<std::string>(shown.cells[0].begin() + 1, shown.cells[0].begin() + 7),
              (std::vector<std::string>{" Type", " Position", " Designation", " New", " Booking", " Total"}));
    // The same word is translated to "New" as a heading in row 0 but stays "Neu" here, so only the
    // header line is translated.
    EXPECT_EQ(shown.cells[1][3], " Neu");
}

TEST_F(BookingTest, AJournalFileIsLoadedInEachEncoding)
{
    std::filesystem::create_directories(journalFolder());
    // UTF-16 with its mark, and UTF-8 with its mark as the journal is written.
    std::string utf16 = "\xFF\xFE";
    // A zero byte after each character gives little-endian UTF-16, which works because all of them
    // lie below 0x100; the byte E4 becomes E4 00, the letter ä.
    for (char ch : kHeader + "\r\nKey\t\t\xE4\r\n") {
        utf16 += ch;
        utf16 += '\0';
    }
    const std::pair<const char*, std::string> files[] = {
        {"utf16.csv", utf16},
        {"utf8.csv", "\xEF\xBB\xBF" + kHeader + "\r\nKey\t\t\xC3\xA4\r\n"},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = journalFolder() + name;
        testsupport::writeFileBytes(path, bytes);
        const Shown shown = whileOpen([&] { RunImportJournalDialog(path); });
        ASSERT_TRUE(shown.opened);
        EXPECT_EQ(shown.rows, 2);
        // The byte order mark must not end up in the first heading.
        EXPECT_EQ(shown.cells[0][1], " Typ");
        // Both files give the same UTF-8 bytes, C3 A4. The letter is the third field, after an
        // empty second one, hence column 3.
        EXPECT_EQ(shown.cells[1][3], " \xC3\xA4");
    }
    // An empty file shows nothing and says nothing.
    testsupport::writeFileBytes(journalFolder() + "empty.csv", "");
    EXPECT_FALSE(whileOpen([&] { RunImportJournalDialog(journalFolder() + "empty.csv"); }).opened);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(BookingTest, TheMenuEntryChoosesAJournalOfTheClient)
{
    // No journal folder yet: nothing to choose.
    EXPECT_FALSE(whileOpen([] { RunImportJournalDialog(); }).opened);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Keine Dateien gefunden.");
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Information);

    std::filesystem::create_directories(journalFolder());
    const std::string journal = journalFolder() + "2024-03-05 14.07.09.csv";
    testsupport::writeFileBytes(journal, "\xEF\xBB\xBF" + kHeader + "\r\nCyl\t001\tZ1\t2\t+2\t2\r\n");

    // Cancelled in the open dialog: silently over.
    EXPECT_FALSE(whileOpen([] { RunImportJournalDialog(); }).opened);
    EXPECT_EQ(openFolder, journalFolder());
    EXPECT_EQ(openFilter, "ChangeLog (*.csv)");
    // Still the one message from the missing folder: cancelling added none.
    EXPECT_EQ(dialogs.requests().size(), 1u);

    // A file chosen there is shown.
    const Shown shown = whileOpen([] { RunImportJournalDialog(); }, journal);
    ASSERT_TRUE(shown.opened);
    ASSERT_EQ(shown.rows, 2);
    EXPECT_EQ(shown.cells[1][0], " 1");
    EXPECT_EQ(shown.cells[1][3], " Z1");
    EXPECT_EQ(dialogs.requests().size(), 1u);
}

TEST_F(BookingTest, AFileThatCannotBeReadIsNamed)
{
    // A folder is no missing file: the box says which it is.
    const std::string folder = dir.path().string() + "/ImportJournal/ordner.csv";
    // This also creates the journal folder itself, so in the first case only the file is missing.
    std::filesystem::create_directories(folder);
    const std::pair<std::string, std::string> cases[] = {
        {dir.path().string() + "/ImportJournal/weg.csv", "Die Datei wurde nicht gefunden."},
        {folder, "Der Name bezeichnet einen Ordner, keine Datei."},
    };
    for (const auto& [file, reason] : cases) {
        // The host keeps the requests of earlier cases, so each case is measured against the count
        // before it.
        const std::size_t before = dialogs.requests().size();
        EXPECT_FALSE(whileOpen([&] { RunImportJournalDialog(file); }).opened);
        ASSERT_EQ(dialogs.requests().size(), before + 1);
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
        EXPECT_EQ(dialogs.last().text, CoreText(91) + "\r" + file + "\r" + reason);
    }
    // The loop compares with whatever CoreText(91) returns; this line pins the actual wording.
    EXPECT_EQ(CoreText(91), "Die Datei konnte nicht geladen werden.");
}

} // namespace
