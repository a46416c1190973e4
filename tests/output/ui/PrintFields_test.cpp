// The column chooser of the handover protocols: loading in the stored order, moving lines, the stored text, and
// saving from its window (setting stored, views refreshed, window closed).
#include "output/ui/PrintFieldsFrame.h"

#include "foundation/Base32.h"
#include "foundation/ui/UpDown.h"
#include "tables/FieldTestDatabase.h"
#include "output/ItemTableOfAPerson.h"
#include "shell/ShellPages.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/DataFileUnit.h"

#include <QToolButton>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

class PrintFieldsTest : public FieldTestDatabase
{
protected:
    void SetUp() override
    {
        FieldTestDatabase::SetUp();
        // The callbacks are shared beyond this test and the new lambdas hold this fixture, so the
        // old set is copied first for TearDown to put back.
        savedCallbacks = pageCallbacks();
        pageCallbacks().database = [this] { return &db; };
        pageCallbacks().refreshFilters = [this] { ++refreshes; };
        form = new TContentForm;
        form->resize(900, 700);
        form->show();
    }
    void TearDown() override
    {
        delete form.data();
        pageCallbacks() = savedCallbacks;
        FieldTestDatabase::TearDown();
    }

    std::vector<std::int32_t> shownColumns(const TPrintFieldsFrame& frame)
    {
        // The returned text is dropped; the list arrives through the pointer and holds just the
        // checked columns, in line order.
        std::vector<std::int32_t> numbers;
        (void)frame.FieldsText(&numbers, false);
        return numbers;
    }

    TPageCallbacks savedCallbacks;
    QPointer<TContentForm> form;
    int refreshes = 0;
};

TEST_F(PrintFieldsTest, LinesMoveWithTheUpDownAndChecksEnableSaving)
{
    THandoverProtocolFieldsFrame frame(form);
    // The text names two columns, 9 with the shown flag and 4 without. They lead the list in that
    // order, the unnamed ones follow, and so all 17 lines are there with only 9 checked.
    frame.LoadFields(ProtocolFieldList(), intToBase32(9 | kProtocolFieldShown) + ";4", &ProtocolFieldHeading);
    ASSERT_EQ(frame.Box->count(), 17);
    EXPECT_EQ(frame.Box->item(0)->text().toStdString(), "Schließung");
    EXPECT_EQ(shownColumns(frame), (std::vector<std::int32_t>{9}));
    EXPECT_FALSE(frame.SaveBtn->isEnabled());

    frame.Box->setCurrentRow(1);
    frame.UpDown->UpBtn->click();
    EXPECT_EQ(frame.Box->currentRow(), 0);
    EXPECT_EQ(frame.Box->item(0)->text().toStdString(), "Anzahl");
    EXPECT_TRUE(frame.SaveBtn->isEnabled());
    frame.UpDownClick(true);
    EXPECT_EQ(frame.Box->currentRow(), 0) << "the first line stays first";

    frame.LoadFields(ProtocolFieldList(), "", &ProtocolFieldHeading);
    EXPECT_FALSE(frame.SaveBtn->isEnabled());
    frame.Box->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(frame.SaveBtn->isEnabled());
    // The empty text gives the default, 1 to 6 checked with the unchecked 9 on the second line.
    // Checking that line puts 9 between 1 and 2.
    EXPECT_EQ(shownColumns(frame), (std::vector<std::int32_t>{1, 9, 2, 3, 4, 5, 6}));
}

TEST_F(PrintFieldsTest, SavingStoresTheSettingRefreshesTheViewsAndClosesTheWindow)
{
    int result = -1;
    // Queued before the call below, because that call returns only once the window is closed; the
    // lambda runs inside its modal loop.
    QTimer::singleShot(0, [this] {
        auto* window = qobject_cast<TWindowFrame*>(form->TopModalFrame());
        ASSERT_NE(window, nullptr);
        auto* frame = window->findChild<THandoverProtocolFieldsFrame*>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(shownColumns(*frame), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(ShowHandoverProtocolFields(form), 0) << "one chooser at a time";
        frame->Box->item(0)->setCheckState(Qt::Unchecked);
        frame->Box->setCurrentRow(2);
        // The lines start as 1, 9, 2, 3. Moving the third line up gives 1, 2, 9, 3, with 1 now
        // unchecked.
        frame->UpDownClick(true);
        QTest::mouseClick(frame->SaveBtn, Qt::LeftButton);
    });
    result = ShowHandoverProtocolFields(form);
    EXPECT_EQ(result, kModalClose);
    EXPECT_EQ(ProtocolColumnsOfText(PrtFieldsLendCtrl(), true), (std::vector<std::int32_t>{2, 3, 4, 5, 6}));
    // With false the hidden columns stay in the list and shown ones carry the flag in their
    // number, so it is masked off before comparing. Column 1 is still first, which puts 2 at index
    // 1.
    EXPECT_EQ(ProtocolColumnsOfText(PrtFieldsLendCtrl(), false).at(1) & ~kProtocolFieldShown, 2);
    EXPECT_EQ(refreshes, 1);

    EXPECT_EQ(ShowHandoverProtocolFields(nullptr), 0) << "only on a content form";
}

} // namespace
