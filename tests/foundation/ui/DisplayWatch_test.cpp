// The display's connection breaks (a closed remote session, an X server that died) while a loop of the toolkit's own
// runs (a box's, a frame's, a processEvents call): the toolkit's display source would meet it first and end the program
// on the spot, the work below never unwinding (an import pass kept none of its rows). The watch meets it first in any
// loop: the program ends as on a terminating signal, and the toolkit's source never runs again.
#include "foundation/ui/DisplayWatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>

#ifdef CLAVORA_HAVE_XLIB
#include <X11/Xlib.h>
#endif

namespace
{

// Stands for the xcb plugin's source: its reader wakes it when the connection breaks, and its processing would then
// end the program.
struct TDisplaySource {
    GSource source;
    const bool* woken;
    int* processed;
};

gboolean displayPrepare(GSource* source, gint* timeout)
{
    *timeout = -1;
    return *reinterpret_cast<TDisplaySource*>(source)->woken;
}

gboolean displayCheck(GSource* source)
{
    return *reinterpret_cast<TDisplaySource*>(source)->woken;
}

gboolean displayDispatch(GSource* source, GSourceFunc, gpointer)
{
    ++*reinterpret_cast<TDisplaySource*>(source)->processed;
    return G_SOURCE_CONTINUE;
}

GSourceFuncs g_displayFuncs = {displayPrepare, displayCheck, displayDispatch, nullptr, nullptr, nullptr};

struct TLoopCase {
    const char* name;
    // Runs a loop of the toolkit's own until quit is called.
    std::function<void(std::function<void()>& quit)> run;
};

void PrintTo(const TLoopCase& loop, std::ostream* out)
{
    *out << loop.name;
}

class DisplayWatch : public ::testing::TestWithParam<TLoopCase>
{
protected:
    void TearDown() override
    {
        setDisplayLostHandler({});
        setDisplayLostProbe({});
        setDisplaySourceTest({});
        if (m_source) {
            g_source_destroy(&m_source->source);
            g_source_unref(&m_source->source);
        }
    }

    TDisplaySource* attachDisplaySource()
    {
        m_source = reinterpret_cast<TDisplaySource*>(g_source_new(&g_displayFuncs, sizeof(TDisplaySource)));
        m_source->woken = &m_woken;
        m_source->processed = &m_processed;
        g_source_attach(&m_source->source, g_main_context_default());
        return m_source;
    }

    TDisplaySource* m_source = nullptr;
    bool m_woken = false;
    int m_processed = 0;
};

TEST_P(DisplayWatch, ADisplayDeathTheToolkitsOwnLoopMeetsFirstEndsTheProgramAsASignalDoes)
{
    setDisplaySourceTest(
        [](const void* dispatch) { return dispatch == reinterpret_cast<const void*>(&displayDispatch); });
    TDisplaySource* display = attachDisplaySource();
    bool gone = false;
    setDisplayLostProbe([&gone] { return gone; });
    std::function<void()> quit;
    int ended = 0;
    // As the signal's end leaves the boxes open: their loops end.
    setDisplayLostHandler([&] {
        ++ended;
        if (quit)
            quit();
    });

    QTimer::singleShot(0, [&] {
        gone = true;
        m_woken = true;
        g_main_context_wakeup(g_main_context_default());
    });
    // Only a guard: the loop of the old code ran on with the display gone.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&quit] {
        if (quit)
            quit();
    });
    guard.start(10000);
    GetParam().run(quit);

    EXPECT_EQ(ended, 1) << "the program's end was not asked";
    EXPECT_EQ(m_processed, 0) << "the toolkit processed the dead display (and would have ended the program)";
    EXPECT_TRUE(g_source_is_destroyed(&display->source)) << "the toolkit's display source stayed in the loop";

    // The program's end needs the loop's other events; they still run, and the end is not asked again.
    int later = 0;
    QTimer::singleShot(0, [&later] { ++later; });
    QEventLoop after;
    QTimer::singleShot(20, &after, &QEventLoop::quit);
    after.exec();
    EXPECT_EQ(later, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(m_processed, 0);
}

// A box's own loop.
void boxLoop(std::function<void()>& quit)
{
    QEventLoop box;
    quit = [&box] { box.quit(); };
    box.exec();
    quit = {};
}

// processEvents calls of the program's code.
void processEventsCalls(std::function<void()>& quit)
{
    bool done = false;
    quit = [&done] { done = true; };
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    quit = {};
}

// The table import's pass, which pumps on its own and asks first.
void importPassPump(std::function<void()>& quit)
{
    bool done = false;
    quit = [&done] { done = true; };
    while (!done)
        processEventsWhileTheDisplayLives();
    quit = {};
}

INSTANTIATE_TEST_SUITE_P(Loops, DisplayWatch,
                         ::testing::Values(TLoopCase{"ABoxsLoop", &boxLoop},
                                           TLoopCase{"ProcessEventsCalls", &processEventsCalls},
                                           TLoopCase{"TheImportPassPump", &importPassPump}),
                         [](const ::testing::TestParamInfo<TLoopCase>& info) { return std::string(info.param.name); });

#ifdef CLAVORA_HAVE_XLIB
// Xlib, which the toolkit uses beside xcb, ended the program on the spot where one of its calls met the broken
// connection (its own handler, and the toolkit's, call exit()), before any loop turned again. While the watch stands,
// Xlib's handler notes the death and returns, and the watch ends the program at the loop's next turn; afterwards
// Xlib's own handler is back.
TEST(DisplayWatchXlib, AnXlibCallThatMeetsTheDeadDisplayEndsTheProgramAsASignalDoes)
{
    const auto handlerNow = [] {
        const XIOErrorHandler current = XSetIOErrorHandler(nullptr);
        const XIOErrorHandler xlibsOwn = XSetIOErrorHandler(current);
        return std::pair(current, xlibsOwn);
    };
    int ended = 0;
    setDisplayLostHandler([&ended] { ++ended; });
    const auto [current, xlibsOwn] = handlerNow();
    EXPECT_NE(current, xlibsOwn) << "Xlib's own handler ends the program at the dead display";
    if (current != xlibsOwn) {
        EXPECT_EQ(current(nullptr), 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(ended, 1) << "the program's end was not asked";
    }
    setDisplayLostHandler({});
    setDisplayLostProbe({});
    const auto [after, ownAfter] = handlerNow();
    EXPECT_EQ(after, ownAfter) << "Xlib's handler was not given back";
}
#endif

} // namespace
