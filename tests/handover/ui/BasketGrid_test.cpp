// The basket grid over the basket table: what the cell editor accepts, the read-only columns and Tab past them,
// marked rows turned into orders and cabinets given to marked rows.
#include "handover/TransferFixture.h"

#include "handover/TransferOrders.h"
#include "handover/ui/BasketGridUnit.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

class BasketGridTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(700, 400);
        grid = new TBasketGrid(host.get());
        grid->setGeometry(0, 0, 700, 400);
        basket = new TBasketTable;
        grid->SetTable(basket, true, true);
        host->show();
    }
    void TearDown() override
    {
        host.reset();
        TransferFixture::TearDown();
    }
    void refill()
    {
        grid->RefreshFromTable(true);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> host;
    TBasketGrid* grid = nullptr;
    TBasketTable* basket = nullptr;
};

struct QuantityCase {
    const char* text;
    bool accepted;
};

class BasketQuantityTest : public BasketGridTest, public ::testing::WithParamInterface<QuantityCase>
{
};

TEST_P(BasketQuantityTest, AKeyRowTakesOnlyWholeNumbersOfAtLeastZero)
{
    basket->AddRecord(K, "", 0);
    basket->AddRecord(P, "", 0);
    refill();
    EXPECT_EQ(grid->SetEditText(bcQuantity, 1, GetParam().text), GetParam().accepted);
    EXPECT_EQ(grid->GetEditText(bcQuantity, 1), GetParam().accepted ? GetParam().text : "1");
    EXPECT_TRUE(grid->SetEditText(bcQuantity, 2, GetParam().text)) << "other kinds take any text";
}

INSTANTIATE_TEST_SUITE_P(Texts, BasketQuantityTest,
                         ::testing::Values(QuantityCase{"0", true}, QuantityCase{"4", true}, QuantityCase{"-1", false},
                                           QuantityCase{"zwei", false}, QuantityCase{"", false},
                                           QuantityCase{"1.5", false}));

TEST_F(BasketGridTest, OnlyMarkingQuantityDeadlineAndRemarkAreEditable)
{
    basket->AddRecord(K, "", 0);
    refill();
    EXPECT_TRUE(grid->hasAnyItems());
    for (int col = 0; col < bcColumnCount; ++col) {
        const bool editable = col == bcMarking || col == bcQuantity || col == bcDeadline || col == bcRemark;
        EXPECT_EQ(bool(grid->model()->flags(grid->model()->index(1, col)) & Qt::ItemIsEditable), editable) << col;
    }
    EXPECT_FALSE(bool(grid->model()->flags(grid->model()->index(0, bcRemark)) & Qt::ItemIsEditable))
        << "the heading row";
    EXPECT_FALSE(grid->SetEditText(bcEntry, 1, "changed"));
    EXPECT_EQ(grid->FixedRows(), 1);
}

TEST_F(BasketGridTest, EnglishHeadingsStartWithACapital)
{
    const LanguageScope english(lngEnglish, true);
    TBasketTable table;
    ASSERT_TRUE(table.MakeHeading());
    for (int col = bcEntry; col < bcColumnCount; ++col) {
        const std::string text = table.GetRow(0)->GetCellText(col);
        ASSERT_FALSE(text.empty()) << col;
        EXPECT_FALSE(text[0] >= 'a' && text[0] <= 'z') << text;
    }
}

TEST_F(BasketGridTest, NothingMarkedGivesNoOrders)
{
    EXPECT_FALSE(grid->hasAnyItems());
    basket->AddRecord(K, "", 0);
    basket->AddRecord(K2, "", 0);
    refill();
    TTransferOrderList orders;
    int failed = 5;
    EXPECT_EQ(grid->fillTransferOrderList(&orders, failed), Status::Ok);
    EXPECT_EQ(orders.count(), 0);
    EXPECT_EQ(failed, -1);

    grid->MarkRange(2, 2);
    EXPECT_EQ(grid->fillTransferOrderList(&orders, failed), Status::Ok);
    ASSERT_EQ(orders.count(), 1);
    EXPECT_EQ(orders.order(0)->Key, K2);

    TBasketStatisticsRec marked, others;
    ASSERT_TRUE(grid->makeStatistics(marked, others));
    EXPECT_EQ(marked.RowCount, 1);
    EXPECT_EQ(others.RowCount, 1);
}

TEST_F(BasketGridTest, MarkedKeyRowsTakeTheCabinet)
{
    basket->AddRecord(K2, "", 0);
    basket->AddRecord(P, "", 0);
    refill();
    grid->MarkRange(2, 2);
    EXPECT_FALSE(grid->assignCabinets_markedRows(C)) << "no key among the marked rows";
    grid->MarkAllRows();
    EXPECT_TRUE(grid->assignCabinets_markedRows(C));
    EXPECT_EQ(grid->getBasketTableRow(1)->Cabinet, C);
    EXPECT_EQ(grid->getBasketTableRow(1)->GetCellText(bcCabinet), "C");
    EXPECT_EQ(grid->getBasketTableRow(2)->Cabinet, 0);
    EXPECT_EQ(grid->getBasketTableRow(0), nullptr);
}

TEST_F(BasketGridTest, AGridOverAnotherTableIsNoBasket)
{
    grid->SetTable(new TTable, true, true);
    EXPECT_EQ(grid->getBasketTable(), nullptr);
    EXPECT_FALSE(grid->hasAnyItems());
    TBasketStatisticsRec marked, others;
    EXPECT_FALSE(grid->makeStatistics(marked, others));
}

// Typed into the basket as a user types: each Tab goes on to the next cell that takes text, past "Issued" and
// "Cabinet" and on to the next row, Shift+Tab back; what was typed stays in the cells it was typed into.
TEST_F(BasketGridTest, TabGoesFromCellToCellThatTakesTextAndKeepsWhatWasTyped)
{
    basket->AddRecord(K, "", 0);
    basket->AddRecord(K2, "", 0);
    refill();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(grid->model()->index(1, bcMarking));
    // Each key to the widget that has the focus then: the first typed into a cell opens its editor.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    const auto type = [](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
    };
    const auto cell = [this] { return std::pair<int, int>{grid->currentIndex().row(), grid->currentIndex().column()}; };
    using TCell = std::pair<int, int>;
    for (const TCell& next : {TCell{1, bcQuantity}, TCell{1, bcDeadline}, TCell{1, bcRemark}, TCell{2, bcMarking}}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(cell(), next);
    }
    press(Qt::Key_Backtab);
    EXPECT_EQ(cell(), (TCell{1, bcRemark}));
    press(Qt::Key_Backtab);
    EXPECT_EQ(cell(), (TCell{1, bcDeadline}));

    grid->setCurrentIndex(grid->model()->index(1, bcMarking));
    const std::string issued = grid->GetEditText(bcIssued, 1);
    const std::string cabinet = grid->GetEditText(bcCabinet, 1);
    type("M7");
    press(Qt::Key_Tab);
    type("2");
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    type("Notiz");
    press(Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its text over after the key
    EXPECT_EQ(grid->GetEditText(bcMarking, 1), "M7");
    EXPECT_EQ(grid->GetEditText(bcQuantity, 1), "2");
    EXPECT_EQ(grid->GetEditText(bcRemark, 1), "Notiz");
    EXPECT_EQ(grid->GetEditText(bcIssued, 1), issued);
    EXPECT_EQ(grid->GetEditText(bcCabinet, 1), cabinet);
}

} // namespace

// With the keys the grid frames the cell a key typed goes into: the marked row alone did not say which of its cells
// that was.
TEST_F(BasketGridTest, TheCellThatTakesTheTypingIsFramed)
{
    basket->AddRecord(K, "", 0);
    basket->AddRecord(K2, "", 0);
    refill();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    grid->setCurrentIndex(grid->model()->index(1, bcRemark));
    const QRect cell = grid->visualRect(grid->currentIndex());
    const QRect other = grid->visualRect(grid->model()->index(1, bcQuantity));
    const auto edgeOf = [this](const QRect& rect) {
        const QImage image = grid->viewport()->grab().toImage();
        std::vector<QRgb> line;
        for (int x = rect.left() + 2; x < rect.right() - 2; ++x)
            line.push_back(image.pixel(x, rect.top() + 1));
        return line;
    };
    grid->clearFocus();
    QApplication::processEvents();
    const std::vector<QRgb> without = edgeOf(cell);
    const std::vector<QRgb> otherWithout = edgeOf(other);
    grid->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_NE(edgeOf(cell), without) << "the current cell is framed";
    EXPECT_EQ(edgeOf(other), otherWithout) << "its neighbour in the row is not";
}

// The quantity typed into a key row's cell by keyboard alone: the first key opens the cell's editor, a key that
// would make no figure is refused there with the word that names what the cell takes, and what is left is stored;
// an emptied cell's editor stays at Return with the word, instead of dropping back to the old figure unsaid.
TEST_F(BasketGridTest, AQuantityTypedIntoTheCellIsStoredOrItsKeyRefusedWithAWord)
{
    basket->AddRecord(K, "", 0);
    refill();
    host->activateWindow();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, bcQuantity));
    QTest::keyClick(grid, Qt::Key_5);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid) << "the key opened the editor";
    QTest::keyClick(editor, Qt::Key_Backspace);
    QToolTip::hideText();
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), editor) << "an empty quantity is not taken";
    EXPECT_TRUE(QToolTip::isVisible());
    QToolTip::hideText();
    QTest::keyClicks(editor, "-2");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_NE(QToolTip::text().indexOf(QStringLiteral("0 bis 2147483647")), -1) << QToolTip::text().toStdString();
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid->GetEditText(bcQuantity, 1), "2");
    QToolTip::hideText();
}
