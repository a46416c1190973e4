// The activation a window takes as it shows: the program's next window gets it where none of the program's holds it,
// but never from another program the user went on to type in.
#include "foundation/ui/WindowActivation.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{

class WindowActivationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installWindowActivation();
        main = std::make_unique<QWidget>();
        main->setWindowTitle(QStringLiteral("main"));
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        later = std::make_unique<QWidget>();
        later->setWindowTitle(QStringLiteral("shown later"));
    }

    std::unique_ptr<QWidget> main;
    std::unique_ptr<QWidget> later;
};

// The user went on to type in another program, the program's window still shown: a window a timer shows then waits
// for the user and leaves the typing where it is. Before, it took the activation and the keys typed into the other
// program went into it.
TEST_F(WindowActivationTest, AWindowShownWhileTheUserTypesInAnotherProgramLeavesTheActivationThere)
{
    QApplication::setActiveWindow(nullptr); // another program's window has the keyboard
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    // The offscreen platform activates every window it shows, as a window manager may, once its events are
    // delivered: the program's own taking of the activation is seen before that.
    later->show();
    EXPECT_EQ(QApplication::activeWindow(), nullptr);

    // Back in the program: its window closes and gives the activation up, and the next window shown takes it.
    later->hide();
    QApplication::setActiveWindow(main.get()); // the user clicks into the program again
    ASSERT_EQ(QApplication::activeWindow(), main.get());
    main->hide();
    for (int wait = 0; wait < 200 && QApplication::activeWindow(); ++wait)
        QTest::qWait(10);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    later->show();
    EXPECT_EQ(QApplication::activeWindow(), later.get());
}

} // namespace
