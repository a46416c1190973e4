// Where the main window stands at its first start, with no placement stored: the program itself on a screen of
// 800 x 600 and of 1280 x 900 (the offscreen platform with a configuration), with a window manager's frame around
// windows and without, and with a window system that grants the maximised state the window asks for and one that
// does not (X11 without a window manager).
#include "support/TestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{

struct TScreenCase {
    int width;
    int height;
    bool frame;     // the platform draws a frame around windows
    bool maximised; // the window system grants the maximised state
};

std::string caseText(const TScreenCase& c)
{
    return std::to_string(c.width) + "x" + std::to_string(c.height) + (c.frame ? "Framed" : "Bare") +
           (c.maximised ? "Maximised" : "NotMaximised");
}

std::string caseName(const testing::TestParamInfo<TScreenCase>& info)
{
    return caseText(info.param);
}

void PrintTo(const TScreenCase& c, std::ostream* out)
{
    *out << caseText(c);
}

class FirstStartPlacement : public testing::TestWithParam<TScreenCase>
{
};

// The window fills the work area: maximised where the window system grants it, else at the size the Window menu's
// "Optimal size" gives, which on these screens is the whole work area. Before, a window nobody maximised stood at
// its normal bounds, 100 pixels in from every edge, and cut off the login and the pages.
TEST_P(FirstStartPlacement, TheWindowFillsTheWorkArea)
{
    const TScreenCase& screen = GetParam();
    testsupport::TempDir dir;
    for (const char* folder : {"home", "config", "data", "run", "clients"})
        std::filesystem::create_directories(dir.path() / folder);
    std::filesystem::permissions(dir.path() / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const std::string config = dir.file("screen.json");
    // The window system's events come at once, so that the probe's window system can answer the maximising before
    // the window is exposed.
    testsupport::writeFileBytes(config, "{\"synchronousWindowSystemEvents\": true, \"windowFrameMargins\": " +
                                            std::string(screen.frame ? "true" : "false") +
                                            ", \"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " +
                                            std::to_string(screen.width) +
                                            ", \"height\": " + std::to_string(screen.height) + "}]}");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(dir.file("home")));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(dir.file("data")));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.file("run")));
    environment.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + config));
    if (!screen.maximised)
        environment.insert("CLAVORA_PROBE_UNMAXIMISED", "1");
    else
        environment.remove("CLAVORA_PROBE_UNMAXIMISED");
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QString(TEST_PROGS_DIR) + "/shell_firststart",
                {"datapath=" + QString::fromStdString(dir.file("clients")), "multistart"});
    ASSERT_TRUE(probe.waitForFinished(120000)) << "the start did not end";
    const std::string out = probe.readAllStandardOutput().toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    std::istringstream line(out.substr(std::min(out.find("frame "), out.size())));
    std::string word;
    QRect frame;
    QRect area;
    int l = 0, t = 0, w = 0, h = 0;
    line >> word >> l >> t >> w >> h;
    frame = QRect(l, t, w, h);
    line >> word >> l >> t >> w >> h;
    area = QRect(l, t, w, h);
    ASSERT_EQ(area, QRect(0, 0, screen.width, screen.height)) << out;
    EXPECT_EQ(frame, area) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                           << frame.height();
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstStartPlacement,
                         testing::Values(TScreenCase{800, 600, false, false}, TScreenCase{800, 600, true, false},
                                         TScreenCase{800, 600, false, true}, TScreenCase{800, 600, true, true},
                                         TScreenCase{1280, 900, false, false}, TScreenCase{1280, 900, true, false},
                                         TScreenCase{1280, 900, false, true}, TScreenCase{1280, 900, true, true}),
                         caseName);

} // namespace
