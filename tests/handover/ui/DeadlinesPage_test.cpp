// The deadlines page on the scenario database (today 2025-02-20): the day choice and the limit it sets, the message
// over an empty grid, the jumps of a row through the page callbacks, printing through the grid printer, and the
// refill when all views are refreshed.
#include "handover/TransferFixture.h"

#include "handover/ui/FrameLimitsUnit.h"
#include "shell/MainCommands.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/TablePrinting.h"
#include "tables/ui/StringGrid.h"
#include "support/LanguageTables.h"
#include "shell/Services.h"
#include "support/ListExportFakes.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QPushButton>

#include <QStyle>

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace handovertest;

// The keys and key-holders pages as far as the jumps reach them.
class JumpTarget : public IPageView
{
public:
    // Records the arguments and answers true, so the page under test takes the jump as done and a
    // test can compare what was passed.
    bool selectHoldingByGuid(std::int32_t key, const std::string& guid, int mode) override
    {
        keyShown = key;
        guidShown = guid;
        modeShown = mode;
        return true;
    }
    bool showItem(std::int32_t id) override
    {
        itemShown = id;
        return true;
    }
    std::int32_t keyShown = 0;
    std::string guidShown;
    // Starts at -1 because 0 is the mode a jump is expected to pass; a 0 can then only come from a
    // call.
    int modeShown = -1;
    std::int32_t itemShown = 0;
};

// The fixture puts its own page callbacks in place of the registered ones and then builds the
// page, so that page changes are noted in pagesShown and the data comes from the scenario
// database. Tests issue keys with deadlines, choose a day entry, fill the grid and read its cells.
// What SetUp replaces, TearDown puts back, after the page is gone.
class DeadlinesPageTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // Keeps a copy of the whole set, so TearDown can restore it in one assignment whatever a
        // test has changed.
        m_callbacks = pageCallbacks();
        // The callbacks capture the fixture and must not stay registered once it is destroyed.
        pageCallbacks().database = [this] { return &db; };
        // Creates nothing, so a jump reaches only those pages a test has registered with
        // SetPageFrame.
        pageCallbacks().createPageFrame = [](int) {};
        pageCallbacks().showPage = [this](int page, bool) { pagesShown.push_back(page); };
        pageCallbacks().currentPage = [] { return static_cast<int>(pgLimits); };
        // Built after the callbacks are set, so whatever the page asks of them is answered by the
        // fixture.
        m_page = std::make_unique<TFrameLimits>(nullptr);
        m_page->resize(781, 502);
    }
    void TearDown() override
    {
        // The page goes first, while the database and the callbacks it uses still exist.
        m_page.reset();
        // Tests register local objects or the page itself; emptying the slots keeps a later test
        // from reaching a destroyed one.
        for (int p : {pgKeys, pgPersons, pgLimits})
            SetPageFrame(p, nullptr);
        pageCallbacks() = m_callbacks;
        TransferFixture::TearDown();
    }

    // Issues one of the key to the holder with a deadline; answers the holding's GUID.
    std::string issue(std::int32_t key, TTransferEndpoint to, TPackedDate deadline)
    {
        auto o = order(tmIssue, key, {kEndpointStock, 0}, to);
        o->Deadline = deadline;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ExecuteTransferOrder(o.get()));
        return o->NewHoldingGuid;
    }
    // Chooses the day entry as the user does.
    void choose(int index)
    {
        page().LimitsDaysCombo->setCurrentIndex(index);
        // Setting the index in code does not send activated, which Qt keeps for a choice made by
        // the user, so the signal is emitted by hand.
        emit page().LimitsDaysCombo->activated(index);
    }
    std::vector<std::string> column(int col)
    {
        std::vector<std::string> texts;
        const TGridCells& cells = page().LimitsGrid->cells();
        // Row 0 holds the headings, so the data starts at row 1.
        for (int row = 1; row < cells.rowCount(); ++row)
            texts.push_back(cells.cell(col, row));
        return texts;
    }
    void selectRow(int row) { page().LimitsGrid->selectRow(row); }

    TFrameLimits& page() { return *m_page; }
    std::vector<int> pagesShown;

private:
    std::unique_ptr<TFrameLimits> m_page;
    TPageCallbacks m_callbacks;
};

TEST_F(DeadlinesPageTest, SevenDaysListADeadlineOnTheLimitSortedAndNotOneADayLater)
{
    // Today is 20 February, so seven days reach to the 27th, that day included: K is listed, K2 on
    // the 28th is not. K3 is issued last but due first, so the order found comes from sorting by
    // deadline.
    issue(K, {kEndpointPerson, P}, packDate(2025, 2, 27));
    issue(K2, {kEndpointPerson, P2}, packDate(2025, 2, 28));
    issue(K3, {kEndpointPerson, P2}, packDate(2025, 2, 21));
    choose(kDeadlinesSevenDays);
    page().SeekBtn->click();

    // The heading row and two holdings.
    EXPECT_EQ(page().LimitsGrid->cells().rowCount(), 3);
    EXPECT_EQ(column(0), (std::vector<std::string>{db.getDisplayName(K3), db.getDisplayName(K)}));
    EXPECT_EQ(column(4),
              (std::vector<std::string>{isoDateToDisplayText("2025-02-21"), isoDateToDisplayText("2025-02-27")}));
    EXPECT_EQ(page().LimitsGrid->cells().cell(4, 0), "Frist");
    EXPECT_TRUE(page().LimitsNoResultsPanel->isHidden());
    EXPECT_TRUE(page().LimitsInfoPanel->isHidden());
    EXPECT_TRUE(page().LimitsPrintBtn->isEnabled());
    EXPECT_EQ(page().LimitsDaysCombo->currentText().toStdString(), DeadlinesText1(5, "7"));
}

// The pieces of a holding grow with the client: 100,000 stand whole in the quantity column sized for its heading.
TEST_F(DeadlinesPageTest, ALargeQuantityStandsWhole)
{
    // The stock is raised above the 100,000 pieces issued below, so the transfer has enough to
    // draw on.
    db.setField(K, "cnt", "200000");
    db.setField(K, "total", "200000");
    auto o = order(tmIssue, K, {kEndpointStock, 0}, {kEndpointPerson, P}, 100000);
    o->Deadline = packDate(2025, 2, 27);
    ASSERT_TRUE(ExecuteTransferOrder(o.get()));
    page().show();
    choose(kDeadlinesSevenDays);
    page().SeekBtn->click();
    // Lets the pending show and layout events run before the column is measured.
    QApplication::processEvents();
    const TStringGrid& grid = *page().LimitsGrid;
    ASSERT_EQ(grid.cells().cell(1, 1), "100000");
    // The style's text margin plus one pixel, on both sides; what is left of the cell's width must
    // hold the six digits.
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    EXPECT_GE(grid.visualRect(grid.model()->index(1, 1)).width() - margins,
              grid.fontMetrics().horizontalAdvance(QStringLiteral("100000")));
}

TEST_F(DeadlinesPageTest, SevenDaysWithNothingDueShowsText2OverTheGridAndDisablesPrinting)
{
    // 20 March is 28 days ahead, outside the seven days but inside the range of the entry chosen
    // further down.
    issue(K, {kEndpointPerson, P}, packDate(2025, 3, 20));
    choose(kDeadlinesSevenDays);
    // FillGrid answers the number of holdings found, so 0 goes together with the message and the
    // disabled buttons.
    EXPECT_EQ(page().FillGrid(), 0);
    EXPECT_FALSE(page().LimitsNoResultsPanel->isHidden());
    EXPECT_EQ(page().LimitsNoResultsPanel->text().toStdString(), "bis in 7 Tagen keine Fristüberschreitung gefunden");
    EXPECT_FALSE(page().LimitsPrintBtn->isEnabled());
    EXPECT_FALSE(page().LimitsGotoKeyBtn->isEnabled());

    // A filled grid takes the message away again.
    choose(2);
    EXPECT_EQ(page().FillGrid(), 1);
    EXPECT_TRUE(page().LimitsNoResultsPanel->isHidden());
}

TEST_F(DeadlinesPageTest, EnterADateFillsInTodayAndSearchesUpToThatDay)
{
    issue(K, {kEndpointPerson, P}, packDate(2025, 2, 21));
    // Choosing this entry puts today's date into the edit field; the search takes its limit from
    // that text.
    choose(kDeadlinesTypedDate);
    EXPECT_EQ(page().LimitsDaysCombo->currentText().toStdString(), TodayDeadlineText());
    page().SeekBtn->click();
    EXPECT_EQ(page().LimitsGrid->cells().cell(0, 1), "") << "due tomorrow, not today";
    EXPECT_FALSE(page().LimitsNoResultsPanel->isHidden());
    EXPECT_EQ(page().LimitsNoResultsPanel->text(), "");
    EXPECT_EQ(page().LimitsDaysCombo->currentText().toStdString(), TodayDeadlineText()) << "the typed date stays";

    // A limit of 21 February includes a holding due on that very day.
    page().LimitsDaysCombo->setEditText("21.02.2025");
    EXPECT_EQ(page().FillGrid(), 1);
    page().LimitsDaysCombo->setEditText("kein Datum");
    // The unreadable text is replaced by today, and a holding due tomorrow lies beyond that limit,
    // hence 0.
    EXPECT_EQ(page().FillGrid(), 0);
    EXPECT_EQ(page().LimitsDaysCombo->currentText().toStdString(), DeadlinesText(4)) << "falls back to today";
}

TEST_F(DeadlinesPageTest, AKeyRingRowJumpsOnlyToTheKeyAPersonRowToBoth)
{
    // Two departments, so that choosing one of them leaves a person out.
    db.setField(P, "Abt", "Bau");
    db.setField(P2, "Abt", "Verwaltung");
    db.flushCacheAndSaveDB();
    // The deadlines fix the rows: the key ring, due on the 1st, comes first and P, due on the 2nd,
    // second. P2's holding drops out through the department, which leaves two of three.
    const std::string ring = issue(K3, {kEndpointKeyRing, R}, packDate(2025, 2, 1));
    issue(K, {kEndpointPerson, P}, packDate(2025, 2, 2));
    issue(K2, {kEndpointPerson, P2}, packDate(2025, 2, 3));
    JumpTarget keys, persons;
    SetPageFrame(pgKeys, &keys);
    SetPageFrame(pgPersons, &persons);

    // Fills the box with the departments now in the database; without it findText could miss "Bau"
    // and answer -1.
    page().DeptComboDropDown();
    page().DeptCombo->setCurrentIndex(page().DeptCombo->findText("Bau"));
    ASSERT_EQ(page().FillGrid(), 2) << "the department keeps the key ring's holding";

    selectRow(1);
    EXPECT_TRUE(page().LimitsGotoKeyBtn->isEnabled());
    EXPECT_TRUE(page().LimitsGotoKey1->isEnabled());
    EXPECT_FALSE(page().LimitsGotoMaBtn->isEnabled());
    EXPECT_FALSE(page().LimitsGotoMa1->isEnabled());
    // The double click is sent as a signal with the index of row 1; the key, the GUID from issue()
    // and mode 0 must arrive at the keys page.
    emit page().LimitsGrid->doubleClicked(page().LimitsGrid->model()->index(1, 0));
    EXPECT_EQ(keys.keyShown, K3);
    EXPECT_EQ(keys.guidShown, ring);
    EXPECT_EQ(keys.modeShown, 0);

    selectRow(2);
    ASSERT_TRUE(page().LimitsGotoMaBtn->isEnabled());
    page().LimitsGotoMaBtn->click();
    EXPECT_EQ(persons.itemShown, P);
    // Just one page change is noted: the double click before reached the keys page without a call
    // of showPage.
    EXPECT_EQ(pagesShown, (std::vector<int>{pgPersons}));
    EXPECT_NE(page().LimitsGrid->cells().cell(2, 2).find("Bau"), std::string::npos)
        << "persons show their department: " << page().LimitsGrid->cells().cell(2, 2);
}

TEST_F(DeadlinesPageTest, PrintingNeedsTheRightAndAContentFormAndHandsTheGridToThePrinter)
{
    issue(K, {kEndpointPerson, P}, packDate(2025, 2, 1));
    TContentForm form;
    // This page sits inside a content form, unlike the fixture's page, which has no parent;
    // printing depends on that difference.
    TFrameLimits onForm(form.clientArea());
    ASSERT_EQ(onForm.FillGrid(), 1);
    const TStringGrid* printed = nullptr;
    TContentForm* printedOn = nullptr;
    // The number of errors so far, so the checks below count only what printing adds.
    const std::size_t shown = errors().size();

    onForm.LimitsPrintBtn->click();
    EXPECT_EQ(ui.errorBoxes().size(), shown) << "without a printer only the notice";

    testsupport::TGridPrintingFake printer([&](const TStringGrid* grid, TContentForm* on) {
        printed = grid;
        printedOn = on;
    });
    // Registers the fake as the printing service until the test ends; the click before ran without
    // one.
    TScopedService<ITablePrinting> printing(&printer);
    onForm.LimitsPrintBtn->click();
    EXPECT_EQ(printed, onForm.LimitsGrid);
    EXPECT_EQ(printedOn, &form);

    // Emptied so that null after the next clicks proves the printer was not called.
    printed = nullptr;
    ASSERT_EQ(page().FillGrid(), 1);
    // The grid is filled and the button enabled, so the missing content form is what stops this
    // print.
    page().LimitsPrintBtn->click();
    EXPECT_EQ(printed, nullptr);
    ASSERT_EQ(errors().size(), shown + 1);
    EXPECT_EQ(errors().back(), "Error: wrong type of parent window");

    // The same page printed a moment ago; with the levels withdrawn its click must no longer reach
    // the printer.
    gUserAuth->SetAllLevels(UaNo);
    onForm.LimitsPrintBtn->click();
    EXPECT_EQ(printed, nullptr) << "refused without the print right";
}

TEST_F(DeadlinesPageTest, RefreshingAllViewsRefillsTheGrid)
{
    // RefreshAllViews reaches the page through its registered slot.
    SetPageFrame(pgLimits, &page());
    EXPECT_EQ(page().FillGrid(), 0);
    // Issued after the grid was filled with nothing, so the name found below shows that the
    // refresh read the data again.
    issue(K, {kEndpointPerson, P}, packDate(2025, 2, 10));
    RefreshAllViews(true);
    EXPECT_EQ(column(0), (std::vector<std::string>{db.getDisplayName(K)}));
    EXPECT_EQ(CountDueHoldings(), 1);
}

// A switch of the language while the page is open renews the department box's entry for all departments; a
// department chosen stays chosen.
TEST_F(DeadlinesPageTest, ASwitchOfTheLanguageRenewsTheDepartmentBox)
{
    db.setField(P, "Abt", "Einkauf");
    QComboBox* departments = page().DeptCombo;
    page().DeptComboDropDown();
    EXPECT_EQ(departments->itemText(0).toStdString(), "alle Abteilungen");
    {
        // English holds for this block only. The open page keeps the texts it has until
        // ApplyLanguage is called, so the call is needed on entering and again after leaving.
        LanguageScope english(lngEnglish, true);
        page().ApplyLanguage();
        EXPECT_EQ(departments->itemText(0).toStdString(), "all departments");
        EXPECT_EQ(departments->currentIndex(), 0);
        // Chosen while the page is English, so the last check shows that the choice survives the
        // renewal of the entry above it.
        departments->setCurrentIndex(departments->findText("Einkauf"));
    }
    page().ApplyLanguage();
    EXPECT_EQ(departments->itemText(0).toStdString(), "alle Abteilungen");
    EXPECT_EQ(departments->currentText().toStdString(), "Einkauf");
}

TEST_F(DeadlinesPageTest, TheShippedLanguageFileTranslatesThePage)
{
    LanguageScope english(lngEnglish, true);
    (void)DeadlinesText(1);
    testsupport::expectTableTranslated(english.env(), "FrameLimits");
    // Created under the English scope, so its texts must be right from the constructor on, without
    // a call of ApplyLanguage.
    TFrameLimits translated(nullptr);
    EXPECT_EQ(translated.SeekLabel->text(), "show expired return deadlines");
    EXPECT_EQ(translated.LimitsDaysCombo->itemText(1), "for the next 7 days");
}

} // namespace
