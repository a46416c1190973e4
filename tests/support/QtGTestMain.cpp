// Shared main of every widget test: a QApplication on the offscreen platform, so the tests run without a display
// (test discovery starts the binary without the test environment, hence the setenv here).
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
