// The history page on the offscreen platform over the history fixture: what a record's history shows, the filter
// boxes and the no-results notice, the search by type and name with its selection window, the buttons of the
// selected line, deleting rows, and emptying the grid after a handover of the shown record.
#include "handover/ui/FrameHistoryView.h"

#include "handover/HistoryFixture.h"
#include "handover/ui/ObjectSelWin.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/TablePrinting.h"
#include "tables/ui/StringGrid.h"
#include "shell/Services.h"
#include "foundation/WaitPanelUnit.h"
#include "store/CoreTexts.h"
#include "support/ListExportFakes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace
{

using namespace historytest;

class FrameHistoryTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        history::setHistoryChooser(
            [](const std::vector<history::THistoryName>& names) { return ChooseObjectOf(names, nullptr); });
        frame.resize(900, 500);
        frame.show();
    }
    void TearDown() override
    {
        setObjectSelRunner({});
        history::setHistoryChooser({});
        HistoryFixture::TearDown();
    }
    TGridCells& cells() { return frame.HistoryGrid->cells(); }
    int dataRows()
    {
        int n = 0;
        for (int row = 1; row < cells().rowCount(); ++row)
            if (cells().object(0, row) != 0)
                ++n;
        return n;
    }
    void selectRow(int row)
    {
        cells().setRow(row);
        cells().setSelection({0, row, history::kHistoryColumnCount - 1, row});
        frame.HistoryGridClick();
    }
    int rowOf(const std::string& action)
    {
        for (int row = 1; row < cells().rowCount(); ++row)
            if (cells().cell(1, row) == action)
                return row;
        return -1;
    }

    TFrameHistory frame{nullptr};
};

TEST_F(FrameHistoryTest, AKeysHistoryFillsTheGridAndSelectsTheLastLine)
{
    EXPECT_FALSE(frame.TipPanel->isHidden()) << "the tip until the first search";
    frame.filterRecord(4, K, "K", nullptr);
    EXPECT_TRUE(frame.TipPanel->isHidden());
    EXPECT_EQ(dataRows(), 14);
    EXPECT_EQ(cells().cell(1, 0), "Aktion");
    EXPECT_EQ(cells().cell(5, 0), "Bestand neu");
    EXPECT_NE(rowOf("Inventur"), -1);
    EXPECT_EQ(cells().cell(2, rowOf("Inventur")), "K");
    EXPECT_EQ(frame.ClassCombo->currentIndex(), 0);
    EXPECT_EQ(frame.HistNameCombo->currentText(), "K");
    // The last row (Trans9 of K to P) is current.
    EXPECT_EQ(cells().row(), 14);
    EXPECT_TRUE(frame.GotoKeyBtn->isEnabled());
    EXPECT_FALSE(frame.ReturnBtn->isEnabled());
    EXPECT_TRUE(frame.GotoPersonBtn->isEnabled());
    EXPECT_TRUE(frame.HistoryPrintBtn->isEnabled());

    // The issue to P was returned since: no take-back until P holds the key again.
    const int issue = rowOf("Ausgabe");
    selectRow(issue);
    EXPECT_FALSE(frame.ReturnBtn->isEnabled());
    issueTwoToP();
    selectRow(issue);
    EXPECT_TRUE(frame.ReturnBtn->isEnabled());
    selectRow(rowOf("Neu"));
    EXPECT_TRUE(frame.GotoKeyBtn->isEnabled());
    EXPECT_FALSE(frame.ReturnBtn->isEnabled());
    EXPECT_FALSE(frame.GotoPersonBtn->isEnabled());
}

// A long fill runs under the main window's wait panel: "Suche läuft ..." with a bar that follows the lines and
// Cancel; the page shows the same rows as without it, and takes no clicks while it stands. Cancel leaves the page
// empty, and the next search fills it again.
TEST_F(FrameHistoryTest, ALongFillRunsUnderAWaitPanelWithABarAndCancel)
{
    struct TPanelSeen {
        std::string text;
        std::string cancel;
        int max = 0;
        std::vector<int> positions;
        bool pageEnabled = true;
        bool open = false;
        QWidget* page = nullptr;
    };
    struct TRecordingPanel : IWaitPanel {
        TRecordingPanel(TPanelSeen& seen, int cancelAt) : m_seen(seen), m_cancelAt(cancelAt) { m_seen.open = true; }
        ~TRecordingPanel() override { m_seen.open = false; }
        void setText(const std::string& text) override { m_seen.text = text; }
        void addCancelButton(const std::string& caption) override { m_seen.cancel = caption; }
        void setProgressMax(int n) override { m_seen.max = n; }
        void setProgressPos(int n) override
        {
            m_seen.positions.push_back(n);
            m_seen.pageEnabled = m_seen.pageEnabled && m_seen.page->isEnabled();
        }
        bool cancelled() const override { return m_cancelAt >= 0 && m_seen.positions.size() > std::size_t(m_cancelAt); }
        TPanelSeen& m_seen;
        int m_cancelAt;
    };
    frame.filterRecord(4, K, "K", nullptr);
    std::vector<std::vector<std::string>> plain;
    for (int row = 1; row < cells().rowCount(); ++row)
        plain.push_back(cells().rowTexts(row));

    TPanelSeen seen;
    seen.page = &frame;
    int cancelAt = -1;
    setWaitPanelFactory([&](const std::string& text, const std::string& cancel) -> std::unique_ptr<IWaitPanel> {
        auto panel = std::make_unique<TRecordingPanel>(seen, cancelAt);
        panel->setText(text);
        if (!cancel.empty())
            panel->addCancelButton(cancel);
        return panel;
    });
    frame.WaitPanelLines = 3;
    frame.filterRecord(4, K, "K", nullptr);
    EXPECT_EQ(seen.text, CoreText(54));
    EXPECT_EQ(seen.cancel, CoreText(148));
    EXPECT_EQ(seen.max, 100);
    ASSERT_GE(seen.positions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.positions.begin(), seen.positions.end()));
    EXPECT_GE(seen.positions.back(), 80);
    EXPECT_FALSE(seen.pageEnabled);
    EXPECT_FALSE(seen.open);
    EXPECT_TRUE(frame.isEnabled());
    std::vector<std::vector<std::string>> underPanel;
    for (int row = 1; row < cells().rowCount(); ++row)
        underPanel.push_back(cells().rowTexts(row));
    EXPECT_EQ(underPanel, plain);

    seen = {};
    seen.page = &frame;
    cancelAt = 0;
    frame.filterRecord(4, K, "K", nullptr);
    EXPECT_EQ(dataRows(), 0);
    EXPECT_FALSE(seen.open);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_TRUE(frame.HistoryInfoPanel->isHidden());
    cancelAt = -1;
    frame.filterRecord(4, K, "K", nullptr);
    EXPECT_EQ(dataRows(), 14);
    setWaitPanelFactory({});
}

// A log that changed on disk is read whole before a line of it is listed, which takes seconds at a large client
// whatever it holds of the record: the panel stands from the start then, its bar moving through the reading, and
// the page shows the same rows. A log read before is only looked through: no panel for that.
TEST_F(FrameHistoryTest, ALogToBeReadFirstPutsThePanelUpFromTheStart)
{
    frame.filterRecord(4, K, "K", nullptr);
    std::vector<std::vector<std::string>> plain;
    for (int row = 1; row < cells().rowCount(); ++row)
        plain.push_back(cells().rowTexts(row));

    int panels = 0;
    std::vector<int> positions;
    struct TPanel : IWaitPanel {
        explicit TPanel(std::vector<int>& seen) : positions(seen) {}
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int n) override { positions.push_back(n); }
        bool cancelled() const override { return false; }
        std::vector<int>& positions;
    };
    setWaitPanelFactory([&](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        ++panels;
        return std::make_unique<TPanel>(positions);
    });
    frame.WaitPanelLines = 1'000'000;
    frame.WaitPanelBytes = 1;
    const auto log = logFile(2025);
    std::filesystem::last_write_time(log, std::filesystem::last_write_time(log) + std::chrono::hours(1));
    frame.filterRecord(4, K, "K", nullptr);
    EXPECT_EQ(panels, 1);
    ASSERT_FALSE(positions.empty());
    EXPECT_LT(positions.front(), 20) << "the bar moves while the log is read";
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 100);
    std::vector<std::vector<std::string>> read;
    for (int row = 1; row < cells().rowCount(); ++row)
        read.push_back(cells().rowTexts(row));
    EXPECT_EQ(read, plain);

    frame.filterRecord(4, K, "K", nullptr);
    EXPECT_EQ(panels, 1) << "nothing left to read";
    setWaitPanelFactory({});
}

TEST_F(FrameHistoryTest, FilterBoxesAndTheNoResultsNotice)
{
    frame.ShowHandoverCheck->setChecked(false);
    frame.filterRecord(5, P2, "P2", nullptr);
    EXPECT_EQ(dataRows(), 0);
    EXPECT_FALSE(frame.HistoryNoResultsPanel->isHidden());
    EXPECT_EQ(frame.HistoryNoResultsPanel->text().toStdString(), history::HistoryText(history::kTextNoEntries));
    EXPECT_FALSE(frame.HistoryPrintBtn->isEnabled());

    frame.ShowHandoverCheck->setChecked(true);
    const std::string marking = "a1";
    frame.filterRecord(4, K, "K", &marking);
    EXPECT_TRUE(frame.HistoryNoResultsPanel->isHidden());
    EXPECT_EQ(dataRows(), 1) << "only the issue marked A1";
    EXPECT_EQ(frame.KennCombo->currentText(), "a1");
}

TEST_F(FrameHistoryTest, SearchingByTypeAndName)
{
    // No type chosen.
    frame.ClassCombo->setCurrentIndex(-1);
    frame.HistNameCombo->setEditText("P2");
    frame.SeekBtnClick();
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos()[0], history::HistoryText(history::kTextChooseType));
    // The whole client needs no type.
    frame.HistNameCombo->setEditText("*alles");
    frame.SeekBtnClick();
    EXPECT_EQ(dataRows(), 17);
    EXPECT_EQ(frame.currentId(), 0);
    // One person of that name.
    frame.ClassCombo->setCurrentIndex(1);
    frame.HistNameCombo->setEditText(" p2 ");
    frame.SeekBtnClick();
    EXPECT_EQ(frame.currentId(), P2);
    EXPECT_EQ(dataRows(), 2);
    // Several keys: the selection window lists them and the second is chosen.
    std::vector<std::string> listed;
    setObjectSelRunner([&](TObjectSelWin& window) {
        for (int row = 1; row < window.Grid->cells().rowCount(); ++row)
            listed.push_back(window.Grid->cells().cell(1, row));
        window.Grid->cells().setRow(2);
        return TObjectSelWin::kResultOk;
    });
    frame.ClassCombo->setCurrentIndex(0);
    frame.HistNameCombo->setEditText("K");
    frame.SeekBtnClick();
    EXPECT_EQ(listed, (std::vector<std::string>{" K", " K3"}));
    EXPECT_EQ(frame.currentId(), K3);
    EXPECT_EQ(cells().cell(1, 1), "L\xC3\xB6schung");
    // Cancelled: the search stops with the record shown before.
    setObjectSelRunner([](TObjectSelWin&) { return TObjectSelWin::kResultCancel; });
    frame.SeekBtnClick();
    EXPECT_EQ(frame.currentId(), K3);
    // An unknown name.
    frame.HistNameCombo->setEditText("Niemand");
    frame.SeekBtnClick();
    EXPECT_EQ(infos().back(), history::HistoryText(history::kTextNameNotFound));
}

// The history search's selection window kept "Alle auswählen" disabled: it is offered, and choosing it shows the
// lines of every record found, in the logs' order, each line once.
TEST_F(FrameHistoryTest, ChoosingAllShowsTheLinesOfEveryRecordFound)
{
    bool allOffered = false;
    std::vector<std::string> listed;
    setObjectSelRunner([&](TObjectSelWin& window) {
        allOffered = window.AllBtn->isEnabled();
        for (int row = 1; row < window.Grid->cells().rowCount(); ++row)
            listed.push_back(window.Grid->cells().cell(1, row));
        return TObjectSelWin::kResultAll;
    });
    frame.ClassCombo->setCurrentIndex(1);
    frame.HistNameCombo->setEditText("P");
    frame.SeekBtnClick();
    EXPECT_TRUE(allOffered);
    EXPECT_EQ(listed, (std::vector<std::string>{" P", " P2"}));
    ASSERT_EQ(dataRows(), 5) << "P's three handovers and P2's two";
    std::vector<std::int32_t> references;
    for (int row = 1; row <= 5; ++row)
        references.push_back(static_cast<std::int32_t>(cells().object(0, row)));
    EXPECT_TRUE(std::is_sorted(references.begin(), references.end()));
    EXPECT_EQ(references, (std::vector<std::int32_t>{ref(7), ref(8), ref(9), ref(11), ref(16)}));
    frame.ClearIfShowing(P2, 0);
    EXPECT_EQ(dataRows(), 0) << "a handover of either clears the view";
}

TEST_F(FrameHistoryTest, TheNameBoxListsTheRecordsOfTheType)
{
    frame.ClassCombo->setCurrentIndex(1);
    frame.HistNameCombo->setEditText("P2");
    frame.HistNameComboDropDown();
    ASSERT_EQ(frame.HistNameCombo->count(), 2);
    EXPECT_EQ(frame.HistNameCombo->itemText(0), "P");
    EXPECT_EQ(frame.HistNameCombo->currentIndex(), 1);
    frame.ClassCombo->setCurrentIndex(-1);
    frame.HistNameComboDropDown();
    EXPECT_EQ(frame.HistNameCombo->count(), 0);
}

TEST_F(FrameHistoryTest, DeletingRowsAndClearingAfterAHandover)
{
    frame.filterRecord(4, K, "K", nullptr);
    const int renamed = rowOf("Umbenannt");
    selectRow(renamed);
    dialogs.answer(mrYes);
    frame.Delete1Click();
    EXPECT_EQ(cells().cell(1, renamed), "");
    EXPECT_EQ(cells().cell(1, renamed + 1), "Umbenannt");
    std::string line;
    GetHistoryLine(line, ref(1));
    EXPECT_EQ(line, "");

    frame.ClearIfShowing(P, P2);
    EXPECT_EQ(dataRows(), 13) << "another record's handover leaves the grid";
    frame.ClearIfShowing(P, K);
    EXPECT_EQ(dataRows(), 0);
    EXPECT_FALSE(frame.GotoKeyBtn->isEnabled());
}

TEST_F(FrameHistoryTest, TheSelectionWindowAnswersTheChosenIdOrNone)
{
    const std::vector<history::THistoryName> names = {{"Erster", 11}, {"Zweiter", 12}};
    setObjectSelRunner([](TObjectSelWin& window) {
        window.Grid->cells().setRow(2);
        return TObjectSelWin::kResultOk;
    });
    EXPECT_EQ(ChooseObjectOf(names, &frame), 12);
    setObjectSelRunner([](TObjectSelWin&) { return TObjectSelWin::kResultCancel; });
    EXPECT_EQ(ChooseObjectOf(names, &frame), 0);
}

// "PDF/Drucken" (also the main window's print of this page) hands the grid to the print window with the content
// form that holds the page; without the print right nothing is handed over.
TEST_F(FrameHistoryTest, PrintHandsTheGridToThePrintWindow)
{
    TContentForm form;
    TFrameHistory onForm(form.clientArea());
    const TStringGrid* printed = nullptr;
    TContentForm* printedOn = nullptr;
    testsupport::TGridPrintingFake printer([&](const TStringGrid* grid, TContentForm* on) {
        printed = grid;
        printedOn = on;
    });
    TScopedService<ITablePrinting> printing(&printer);
    onForm.HistoryPrintBtnClick();
    EXPECT_EQ(printed, onForm.HistoryGrid);
    EXPECT_EQ(printedOn, &form);

    printed = nullptr;
    gUserAuth->SetAllLevels(UaNo);
    onForm.HistoryPrintBtnClick();
    EXPECT_EQ(printed, nullptr);
}

} // namespace
