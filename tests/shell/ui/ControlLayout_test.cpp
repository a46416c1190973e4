// Control layout helpers, the wait panel over one control and the grid export.
#include "shell/ui/ControlLayout.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "shell/DesktopServices.h"
#include "tables/GridExport.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/GridExportDialog.h"
#include "shell/ui/ShellWaitPanels.h"
#include "tables/ui/StringGrid.h"
#include "store/AccessProtectUnit.h"
#include "store/StoreWait.h"
#include "support/TestSupport.h"
#include "shell/Services.h"
#include "support/ListExportFakes.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{

// A row narrower than 400 gives each visible button a width taken from its caption, while a row of
// 400 gives each one 80. Both widths go through the same steps, with 400 as the first value that
// counts as wide enough.
TEST(ControlLayout, ButtonRowsFitTheirCaptionsOnlyWhenNarrow)
{
    for (const int rowWidth : {300, 400}) {
        QWidget row;
        row.resize(rowWidth, 30);
        std::vector<QToolButton*> buttons;
        // Created right to left: the row follows the positions, not the creation order.
        const char* captions[] = {"Neu", "Ändern und speichern", "Löschen", "OK", "Drucken", "Versteckt"};
        for (int i = 0; i < 6; ++i) {
            auto* b = new QToolButton(&row);
            b->setText(QString::fromUtf8(captions[i]));
            // The x positions fall from 500 for the first button to 140 for the fifth; the sixth
            // is moved to x 5 afterwards, which makes it the leftmost.
            b->setGeometry(500 - 90 * i, 0, 70, 25);
            buttons.push_back(b);
        }
        buttons[5]->setGeometry(5, 0, 33, 25);
        buttons[5]->hide();
        new QLabel(QStringLiteral("no button"), &row);

        std::unique_ptr<TControlRow> list;
        CollectChildControls(&row, list);
        // Seven entries are the row itself at index 0 and its six buttons, the hidden one
        // included. The label is left out. The count is asserted because the next lines index into
        // the list.
        ASSERT_EQ(list->size(), 7u);
        EXPECT_EQ((*list)[0], &row);
        EXPECT_EQ((*list)[1], buttons[5]); // leftmost first
        EXPECT_EQ((*list)[6], buttons[0]);

        ArrangeButtonRow(list.get());
        EXPECT_EQ(buttons[5]->geometry(), QRect(5, 0, 33, 25)) << rowWidth; // hidden: untouched
        // Counting from 4 down to 0 visits the visible buttons from left to right. Each must start
        // where the one before ended, and the first at 0, so the hidden button reserves no space.
        int left = 0;
        for (int i = 4; i >= 0; --i) {
            const int text = buttons[i]->fontMetrics().horizontalAdvance(buttons[i]->text());
            // In the narrow row a caption 30 pixels wide gets the minimum of 60, and one 120 wide
            // gets 130. The caption is measured with the button's own font, so the expectation
            // holds for whatever font the station uses.
            const int expected = rowWidth < 400 ? (text < 50 ? 60 : text + 10) : 80;
            EXPECT_EQ(buttons[i]->geometry(), QRect(left, 0, expected, 25)) << rowWidth << " " << captions[i];
            left += expected;
        }
    }
    // A null list must be accepted; the call only has to return.
    ArrangeButtonRow(nullptr);
}

TEST(ControlLayout, FittingCentringAndStretchingOverAnotherControl)
{
    QWidget window;
    QWidget over(&window);
    over.setGeometry(100, 50, 300, 100);
    QLabel label(&window);
    label.resize(10, 20);

    SetLayoutMainWindow(nullptr); // 20 pixels a character
    FitAndCenterControl(&label, "Bitte", &over);
    EXPECT_EQ(label.text(), QStringLiteral("Bitte"));
    // Five characters at 20 pixels plus 40 of margin make 140. Centred over the other control this
    // gives x = 100 + 80 = 180 and y = 50 + 40 = 90, while the label's height of 20 is kept.
    EXPECT_EQ(label.geometry(), QRect(100 + (300 - 140) / 2, 50 + (100 - 20) / 2, 140, 20));
    EXPECT_FALSE(label.isHidden());

    StretchControlOver(&label, "Weit", &over);
    // Stretching ignores the caption's length: 2 pixels stay free on either side, so x is 102 and
    // the width 300 - 4 = 296. Vertically the label is centred as before.
    EXPECT_EQ(label.geometry(), QRect(102, 90, 296, 20));
    EXPECT_EQ(label.text(), QStringLiteral("Weit"));

    SetLayoutMainWindow(&window);
    FitAndCenterControl(&label, "Bitte", nullptr);
    // Once a main window is set, its font measures the caption instead of the fixed estimate; the
    // margin of 40 stays. The width is fitted even when there is no control to centre over.
    EXPECT_EQ(label.width(), QFontMetrics(window.font()).horizontalAdvance(QStringLiteral("Bitte")) + 40);
    FitAndCenterControl(nullptr, "x", &over);
    // The layout helpers keep the pointer beyond the call, so it is cleared before the local
    // window is destroyed.
    SetLayoutMainWindow(nullptr);
}

TEST(ControlLayout, CaptionFontShrinksToFit)
{
    QWidget window;
    QLabel label;
    label.setContentsMargins(0, 0, 0, 0);
    // Without a main window the caption is still set and the call reports success.
    EXPECT_TRUE(SetCaptionFitFont(&label, "ohne Hauptfenster"));
    EXPECT_EQ(label.text(), QStringLiteral("ohne Hauptfenster"));

    SetLayoutMainWindow(&window);
    const QString text = QStringLiteral("Schlüsselverwaltung");
    QFont font = label.font();
    // Measures with the label's own font, changing only the point size, so that the expected
    // widths match what the label will use.
    const auto widthAt = [&](int points) {
        font.setPointSize(points);
        return QFontMetrics(font).horizontalAdvance(text);
    };
    struct Case {
        int width;
        bool fits;
        int points;
    };
    // An exact match counts as fitting, as the widths for 9 and 8 points show. Five pixels less
    // than 8 points need makes the call return false, yet the font stays at 8: the caption is then
    // cut rather than made smaller.
    const Case cases[] = {
        {widthAt(10) + 5, true, 10}, {widthAt(9), true, 9}, {widthAt(8), true, 8}, {widthAt(8) - 5, false, 8}};
    for (const Case& c : cases) {
        label.resize(c.width, 20);
        EXPECT_EQ(SetCaptionFitFont(&label, text.toStdString()), c.fits) << c.width;
        EXPECT_EQ(label.font().pointSize(), c.points) << c.width;
    }
    SetLayoutMainWindow(nullptr);
}

TEST(ControlLayout, ControlsBelowALineMoveDown)
{
    QWidget panel;
    auto* above = new QWidget(&panel);
    above->setGeometry(0, 10, 50, 20);
    auto* at = new QWidget(&panel);
    at->setGeometry(0, 40, 50, 20);
    auto* below = new QWidget(&panel);
    below->setGeometry(0, 90, 50, 30);
    // The line itself belongs to the part that moves: the control at exactly y 40 goes to 65 and
    // the one at 90 to 115, while the one at 10 stays.
    ShiftControlsBelow(&panel, 40, 25);
    EXPECT_EQ(above->y(), 10);
    EXPECT_EQ(at->y(), 65);
    EXPECT_EQ(below->y(), 115);

    QScrollArea area;
    area.resize(100, 100);
    auto* content = new QWidget;
    content->resize(80, 400);
    auto* top = new QWidget(content);
    top->setGeometry(0, 0, 50, 20);
    auto* lower = new QWidget(content);
    lower->setGeometry(0, 300, 50, 40);
    area.setWidget(content);
    area.verticalScrollBar()->setValue(200);
    // For a scroll area the controls inside its content widget are shifted, not the area's direct
    // children, and the view ends at the top.
    ShiftControlsBelow(&area, 100, 50);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    EXPECT_EQ(top->y(), 0);
    EXPECT_EQ(lower->y(), 350);
    // The content height follows the lowest control's bottom edge plus 6, here 396, and is not
    // simply the old 400 plus the shift of 50.
    EXPECT_EQ(content->height(), 350 + 40 + 6);
    ShiftControlsBelow(nullptr, 0, 1);
}

TEST(ShellWaitPanels, GlobalPanelLocksTheTabsAndPanelsOnControlsStandApart)
{
    QWidget window;
    window.resize(600, 400);
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("A"));
    QWidget control(&window);
    control.resize(300, 200);
    shellContext() = {};
    // The stub puts the text number into the text, so an expectation can tell which message was
    // asked for without a language file.
    shellContext().coreText = [](int n) { return "core " + std::to_string(n); };
    installShellWaitPanels(&window, tabs);

    ShowPleaseWait();
    EXPECT_FALSE(tabs->tabBar()->isEnabled());
    // Only direct children are counted, because a panel lying on the control is also a descendant
    // of the window and would blur the count.
    auto panels = window.findChildren<TWaitPanel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 1);
    {
        // The returned owner governs this panel's life: leaving the block removes it from the
        // control, while the global panel waits for HidePleaseWait.
        const std::unique_ptr<IWaitPanel> own = ShowPleaseWaitOn(&control);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(control.findChildren<TWaitPanel*>().size(), 1);
        EXPECT_NE(WaitPanel, nullptr); // the global panel stays
    }
    EXPECT_TRUE(control.findChildren<TWaitPanel*>().isEmpty());
    EXPECT_EQ(ShowPleaseWaitOn(nullptr), nullptr);

    ShowExportingWait(); // replaces the panel
    panels = window.findChildren<TWaitPanel*>(Qt::FindDirectChildrenOnly);
    // Still one panel, so the second call replaced the first panel instead of stacking another on
    // it.
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0]->messageLabel()->text(), QStringLiteral("core 154"));
    HidePleaseWait();
    EXPECT_TRUE(window.findChildren<TWaitPanel*>().isEmpty());
    EXPECT_TRUE(tabs->tabBar()->isEnabled());

    // A panel whose control went first is gone with it; freeing the owner afterwards is harmless.
    auto* doomed = new QWidget(&window);
    std::unique_ptr<IWaitPanel> orphan = ShowPleaseWaitOn(doomed);
    delete doomed;
    orphan->setText("x");
    orphan.reset();
    shellContext() = {};
}

// A write-access wait with a wait-panel parent shows "Bitte warten" (core text 45) on that control, while another
// workstation holds the lock, and nothing over the window.
TEST(ShellWaitPanels, WriteAccessWaitShowsItsPanelOnTheGivenControl)
{
    QWidget window;
    window.resize(600, 400);
    auto* tabs = new QTabWidget(&window);
    auto* control = new QWidget(&window);
    control->resize(300, 200);
    shellContext() = {};
    shellContext().coreText = [](int n) { return "core " + std::to_string(n); };
    installShellWaitPanels(&window, tabs);

    testsupport::TempDir dir;
    const std::string path = dir.file("data.cvd.wpf");
    TAccessProtection holder(path);
    std::int32_t held = 0;
    // The first object takes the lock on the same path, so the request made below has to wait for
    // it.
    ASSERT_TRUE(holder.Start(nullptr, held));
    std::vector<QString> onControl;
    int onWindow = 0;
    // Runs while the request waits. Every call notes the texts found on the control and counts
    // panels directly on the window. The lock is given back once two texts are noted, so the wait
    // ends only if the panel really appears.
    setStoreWait([&](int) {
        for (TWaitPanel* panel : control->findChildren<TWaitPanel*>())
            onControl.push_back(panel->messageLabel()->text());
        onWindow += static_cast<int>(window.findChildren<TWaitPanel*>(Qt::FindDirectChildrenOnly).size());
        if (onControl.size() == 2)
            holder.Finish(held);
    });
    TAccessProtection mine(path);
    std::int32_t ticket = 0;
    const bool granted = mine.Start(control, ticket);
    // The callback refers to local variables and the panels to the local window, so both are
    // unhooked before anything is checked.
    setStoreWait({});
    installShellWaitPanels(nullptr, nullptr);
    shellContext() = {};
    EXPECT_TRUE(granted);
    EXPECT_EQ(onControl, (std::vector<QString>{QStringLiteral("core 45"), QStringLiteral("core 45")}));
    EXPECT_EQ(onWindow, 0);
    EXPECT_TRUE(control->findChildren<TWaitPanel*>().isEmpty()) << "the panel goes with the wait";
    mine.Finish(ticket);
}

// The export runs against a grid, the rights object, a scripted file choice and a recording workbook writer.
class GridExport : public ::testing::Test
{
protected:
    // The rights object, the shell context, the file chooser, the writer and the desktop call are
    // global. Each is replaced here and put back or cleared in TearDown, in roughly the reverse
    // order, so that none points into a fixture that is gone.
    void SetUp() override
    {
        m_savedAuth = gUserAuth;
        gUserAuth = &m_auth;
        shellContext() = {};
        shellContext().coreText = [](int n) { return "core " + std::to_string(n); };
        // Notes the proposed name and answers with m_chosen; an empty answer stands for a
        // cancelled dialog.
        setExportFileChooser([this](const std::string& proposed) {
            m_proposed.push_back(proposed);
            return m_chosen;
        });
        installService<IGridSpreadsheetWriter>(&m_writer);
        m_savedExplore = desktopServices().exploreSelectFile;
        desktopServices().exploreSelectFile = [this](const std::string& file) {
            m_explored.push_back(file);
            return true;
        };
        // Column 1 and row 2 count from zero, which is cell B3 in a spreadsheet.
        m_grid.cells().setCell(1, 2, "B3");
    }
    void TearDown() override
    {
        desktopServices().exploreSelectFile = m_savedExplore;
        installService<IGridSpreadsheetWriter>(nullptr);
        setExportFileChooser(nullptr);
        shellContext() = {};
        gUserAuth = m_savedAuth;
    }

    TUserAuth m_auth;
    TUserAuth* m_savedAuth = nullptr;
    TStringGrid m_grid{nullptr, 4, 4};
    std::string m_chosen = "/tmp/out.xlsx";
    bool m_writerWorks = true;
    std::vector<std::string> m_proposed, m_written, m_explored;
    testsupport::TGridWriterFake m_writer{
        [this](const TGridCells& cells, int col, int row, const std::string& file, int f) {
            // Reading the cell through the received column and row shows that both arrive in the
            // right order: swapped, they would miss the only filled cell.
            m_written.push_back(cells.cell(col, row) + "|" + file + "|" + std::to_string(f));
            return m_writerWorks ? TGridExportResult::Written : TGridExportResult::Failed;
        }};
    std::function<bool(const std::string&)> m_savedExplore;
    TScriptedDialogHost m_host;
    // Declared after m_host because it takes that object's address and must be destroyed before
    // it.
    TScopedDialogHost m_scope{&m_host};
};

TEST_F(GridExport, NeedsThePrintRightAndReportsTheOutcome)
{
    m_auth.Reset(); // nothing granted
    ExportGridToFile(&m_grid, 1, 2, nullptr);
    // Without the right the export stops before any file name is proposed.
    EXPECT_TRUE(m_proposed.empty());

    m_auth.SetAllLevels(UaYesAll);
    m_chosen.clear(); // cancelled
    ExportGridToFile(&m_grid, 1, 2, nullptr);
    ASSERT_EQ(m_proposed.size(), 1u);
    EXPECT_EQ(m_proposed[0].substr(m_proposed[0].size() - 5), ".xlsx");
    EXPECT_TRUE(m_written.empty());

    m_chosen = "/tmp/out.xlsx";
    QWidget parent;
    ExportGridToFile(&m_grid, 1, 2, &parent);
    EXPECT_EQ(m_written, (std::vector<std::string>{"B3|/tmp/out.xlsx|10"}));
    EXPECT_EQ(m_explored, (std::vector<std::string>{"/tmp/out.xlsx"}));
    EXPECT_TRUE(parent.findChildren<TWaitPanel*>().isEmpty()); // the panel went with the work
    // The successful run may have shown boxes of its own, so the failure below is counted from
    // here.
    const std::size_t boxes = m_host.requests().size();

    m_writerWorks = false;
    ExportGridToFile(&m_grid, 1, 2, nullptr);
    // A failed write must not show a file in the desktop's file manager; the one entry is from the
    // run before.
    EXPECT_EQ(m_explored.size(), 1u);
    ASSERT_EQ(m_host.requests().size(), boxes + 1);
    EXPECT_EQ(m_host.last().text, "core 74");
}

} // namespace
