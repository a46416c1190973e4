#include "foundation/ui/WaitPanelUnit.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

TEST(WaitPanel, OneLineMessageThenProgressBarBelowIt)
{
    QWidget window;
    window.resize(800, 600);
    std::unique_ptr<TWaitPanel> panel(showWaitPanel(&window, "Bitte warten"));
    ASSERT_NE(panel, nullptr);
    const QLabel* label = panel->messageLabel();
    EXPECT_EQ(label->pos(), QPoint(30, 30));
    EXPECT_EQ(panel->width(), label->width() + 60);
    EXPECT_EQ(panel->height(), label->height() + 60);
    EXPECT_EQ(panel->nextLineTop(), 30 + label->height() + 30);
    EXPECT_EQ(panel->pos(), QPoint((800 - panel->width()) / 2, (600 - panel->height()) / 2));

    panel->setProgressMax(10);
    const QProgressBar* bar = panel->progressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->y(), panel->nextLineTop());
    EXPECT_GE(bar->width(), 200);
    EXPECT_EQ(panel->width(), std::max(label->width() + 60, 260));
    EXPECT_EQ(panel->height(), bar->y() + bar->height() + 30);
    panel->setProgressPos(-3);
    EXPECT_EQ(panel->progressPos(), 0);
    panel->setProgressPos(4);
    EXPECT_EQ(bar->value(), 4);
}

TEST(WaitPanel, NegativeMaximumMakesNoBar)
{
    QWidget window;
    std::unique_ptr<TWaitPanel> panel(showWaitPanel(&window, "x"));
    panel->setProgressMax(-5);
    EXPECT_EQ(panel->progressMax(), 0);
    EXPECT_EQ(panel->progressBar(), nullptr);
}

TEST(WaitPanel, LongCancelCaptionWidensThePanel)
{
    QWidget window;
    window.resize(2000, 600);
    std::unique_ptr<TWaitPanel> panel(
        showWaitPanel(&window, "x", "Abbrechen und alle bisher gesammelten Daten wieder verwerfen, bitte"));
    const QPushButton* button = panel->cancelButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->x(), 30);
    EXPECT_EQ(panel->width(), button->width() + 60);
    EXPECT_EQ(button->y(), panel->nextLineTop());
    EXPECT_EQ(panel->height(), button->y() + button->height() + 30);

    panel->addCancelButton("second"); // once only
    EXPECT_EQ(panel->cancelButton(), button);
}

TEST(WaitPanel, CancelSetsTheFlagOnceAndDisablesTheButton)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    std::unique_ptr<TWaitPanel> panel(showWaitPanel(&window, "Import läuft", "Abbrechen"));
    panel->setProgressMax(3);
    EXPECT_GT(panel->cancelButton()->y(), panel->progressBar()->y()); // re-placed below the bar
    QSignalSpy clicks(panel->cancelButton(), &QPushButton::clicked);
    EXPECT_FALSE(panel->cancelled());
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->cancelled());
    EXPECT_FALSE(panel->cancelButton()->isEnabled());
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(WaitPanel, SeamShowsAndRemovesThePanel)
{
    QWidget window;
    installWaitPanelFactory(&window);
    {
        auto panel = openWaitPanel("Bitte warten", "");
        EXPECT_EQ(window.findChildren<TWaitPanel*>().size(), 1);
        panel->setProgressMax(5);
        EXPECT_FALSE(panel->cancelled());
    }
    EXPECT_TRUE(window.findChildren<TWaitPanel*>().isEmpty());
    setWaitPanelFactory(nullptr);
}

TEST(DisableControls, ReEnablesOnlyWhatWasEnabled)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* disabledBefore = new QPushButton(&window);
    disabledBefore->setEnabled(false);
    auto* panel = new QWidget(&window); // a plain panel is entered, not disabled
    auto* inner = new QPushButton(panel);

    std::unique_ptr<TControlList> list;
    disableControlsRecursive(&window, list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_TRUE(panel->isEnabled());

    reEnableControls(&window, list, true);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
    EXPECT_FALSE(disabledBefore->isEnabled());
}

TEST(QtPump, RunsPendingEventsInsideTheCountedPump)
{
    installQtMessagePump();
    int depthSeen = -1;
    QMetaObject::invokeMethod(
        qApp, [&] { depthSeen = messagePumpDepth(); }, Qt::QueuedConnection);
    ProcessMessagesCounted();
    EXPECT_EQ(depthSeen, 1);
    EXPECT_EQ(messagePumpDepth(), 0);
}
