#include "foundation/ui/WaitPanelUnit.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"

#include <QCoreApplication>

#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QRegion>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <vector>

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

// A panel over a control shows over that control where it fits; a control that cannot show it whole (put into a
// shown window's layout just now and not laid out yet, or too small) leaves it to the nearest widget that can, the
// panel centred there, and it stays centred when that widget is resized.
TEST(WaitPanel, StandsWholeOverItsControlOrTheNearestWidgetThatHoldsIt)
{
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new QWidget(&window); // a plain panel between window and control
    layout->addWidget(pane, 1);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    auto* big = new QWidget(pane);
    paneLayout->addWidget(big, 1);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_GT(big->width(), 400);

    struct Case {
        const char* name;
        QWidget* control;
        QWidget* holder;
    };
    auto* fresh = new QWidget(pane); // put into the layout, not laid out yet
    paneLayout->insertWidget(0, fresh, 1);
    auto* small = new QWidget(big);
    small->setGeometry(600, 10, 120, 30);
    small->show();
    for (const Case& c : {Case{"large", big, big}, Case{"fresh", fresh, pane}, Case{"small", small, big}}) {
        std::unique_ptr<TWaitPanel> panel(showWaitPanel(c.control, "Bitte warten"));
        panel->setProgressMax(100);
        EXPECT_EQ(panel->parentWidget(), c.holder) << c.name;
        EXPECT_TRUE(panel->isVisible()) << c.name;
        const QRect area(panel->mapTo(&window, QPoint(0, 0)), panel->size());
        const QRect holder(c.holder->mapTo(&window, QPoint(0, 0)), c.holder->size());
        EXPECT_TRUE(holder.contains(area)) << c.name;
        EXPECT_LE(std::abs(area.center().x() - holder.center().x()), 1) << c.name;
        EXPECT_LE(std::abs(area.center().y() - holder.center().y()), 1) << c.name;
    }

    std::unique_ptr<TWaitPanel> panel(showWaitPanel(&window, "Bitte warten"));
    window.resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->pos(), QPoint((1000 - panel->width()) / 2, (700 - panel->height()) / 2));
}

// Over a window smaller than itself (a tool's small dialog) the panel is not cut off: the window grows to hold its
// bar and Cancel while it stands, and has its own size again when it goes.
TEST(WaitPanel, ASmallWindowGrowsToHoldThePanelWhileItStands)
{
    QWidget window;
    window.resize(180, 60);
    window.show();
    QCoreApplication::processEvents();
    {
        std::unique_ptr<TWaitPanel> panel(showWaitPanel(&window, "Bitte warten", "Abbrechen"));
        panel->setProgressMax(100);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->parentWidget(), &window);
        const QRect cancel(panel->cancelButton()->mapTo(&window, QPoint(0, 0)), panel->cancelButton()->size());
        EXPECT_TRUE(window.rect().contains(cancel)) << window.width() << "x" << window.height();
        EXPECT_TRUE(window.rect().contains(QRect(panel->pos(), panel->size())));
    }
    EXPECT_EQ(window.size(), QSize(180, 60));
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

// Once the work comes to its save the panel turns: a new message, the bar below it again, and no Cancel (the panel's
// height ends below the bar).
TEST(WaitPanel, ANewMessageKeepsTheBarBelowItAndTheCancelCanGo)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    installWaitPanelFactory(&window);
    auto seam = openWaitPanel("Es werden sehr viele Datensätze gelöscht, bitte warten", "Abbrechen");
    auto* panel = window.findChild<TWaitPanel*>();
    ASSERT_NE(panel, nullptr);
    seam->setProgressMax(100);
    seam->setText("Wird gespeichert ...\nZeile zwei");
    const QLabel* label = panel->messageLabel();
    const QProgressBar* bar = panel->progressBar();
    EXPECT_EQ(bar->y(), label->y() + label->height() + 30) << "below the two lines";
    EXPECT_EQ(bar->width(), std::max(label->width(), 200));
    EXPECT_GT(panel->cancelButton()->y(), bar->y());
    EXPECT_EQ(panel->height(), panel->cancelButton()->y() + panel->cancelButton()->height() + 30);

    seam->removeCancelButton();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->cancelButton(), nullptr);
    EXPECT_TRUE(panel->findChildren<QPushButton*>().isEmpty());
    EXPECT_EQ(panel->height(), bar->y() + bar->height() + 30);
    EXPECT_EQ(panel->pos(), QPoint((800 - panel->width()) / 2, (600 - panel->height()) / 2));
    seam->removeCancelButton(); // once gone, nothing more
    EXPECT_FALSE(seam->cancelled());
    seam.reset();
    setWaitPanelFactory(nullptr);
}

// Work that lets no messages run (a reread of the data file) or seldom: the window is not painted meanwhile, and what
// stood over the panel's place would stay in view inside it. At each move of its bar the panel paints itself whole at
// once (its own area, its message, its bar and its Cancel), without a message running; a step that does not move the
// bar paints nothing.
TEST(WaitPanel, EachMoveOfTheBarPaintsThePanelWholeAtOnce)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::unique_ptr<TWaitPanel> panel(showWaitPanel(&window, "Bitte warten", "Abbrechen"));
    panel->setProgressMax(100);
    QCoreApplication::processEvents();

    struct PaintLog : QObject {
        std::map<QObject*, QRegion> painted;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted[watched] += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } log;
    const std::vector<QWidget*> parts = {panel.get(), panel->messageLabel(), panel->progressBar(),
                                         panel->cancelButton()};
    for (QWidget* part : parts)
        part->installEventFilter(&log);
    panel->setProgressPos(5);
    for (QWidget* part : parts)
        EXPECT_EQ(log.painted[part], QRegion(part->rect())) << part->objectName().toStdString();

    log.painted.clear();
    panel->setProgressPos(5);
    EXPECT_TRUE(log.painted.empty());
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
