#include "foundation/ui/DisplayWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>

#include <dlfcn.h>
#include <glib.h>

#include <atomic>
#include <string_view>
#include <utility>

#if defined(CLAVORA_HAVE_XCB) && QT_CONFIG(xcb)
#define CLAVORA_SEES_XCB_DEATH 1
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>
#ifdef CLAVORA_HAVE_XLIB
#define CLAVORA_SEES_XLIB_DEATH 1
#include <X11/Xlib.h>
#endif
#endif

namespace
{

// Xlib, which the toolkit uses beside xcb, met the broken connection.
std::atomic<bool> g_xlibBroken = false;

// Whether the connection to the display broke. The connection is looked up once per application: the watch asks at
// every turn of every loop.
bool displayConnectionBroken()
{
    if (g_xlibBroken)
        return true;
#ifdef CLAVORA_SEES_XCB_DEATH
    static const QGuiApplication* askedOf = nullptr;
    static xcb_connection_t* connection = nullptr;
    if (askedOf != qGuiApp) {
        askedOf = qGuiApp;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        connection = x11 ? x11->connection() : nullptr;
    }
    return connection && xcb_connection_has_error(connection) != 0;
#else
    return false;
#endif
}

// The xcb platform plugin's event source: the one whose processing calls exit() at a broken connection.
bool madeByTheXcbPlugin(const void* dispatch)
{
    Dl_info info{};
    return dladdr(dispatch, &info) != 0 && info.dli_fname &&
           std::string_view(info.dli_fname).find("XcbQpa") != std::string_view::npos;
}

std::function<bool()>& displayLostProbe()
{
    static std::function<bool()> probe = &displayConnectionBroken;
    return probe;
}

std::function<void()>& displayLostHandler()
{
    static std::function<void()> handler;
    return handler;
}

std::function<bool(const void*)>& displaySourceTest()
{
    static std::function<bool(const void*)> test = &madeByTheXcbPlugin;
    return test;
}

bool g_displayLost = false;

bool brokenNow()
{
    return g_displayLost || (displayLostProbe() && displayLostProbe()());
}

// The toolkit's display sources leave the loop: the events of a dead display are not processed again. Sources carry
// increasing ids; a source attached now has the next one, which bounds the search.
void dropDisplaySources(GMainContext* context)
{
    GSource* bound = g_idle_source_new();
    const guint top = g_source_attach(bound, context);
    g_source_destroy(bound);
    g_source_unref(bound);
    for (guint id = 1; id < top; ++id) {
        GSource* source = g_main_context_find_source_by_id(context, id);
        if (source && source->source_funcs && source->source_funcs->dispatch &&
            displaySourceTest()(reinterpret_cast<const void*>(source->source_funcs->dispatch)))
            g_source_destroy(source);
    }
}

// The watch stands in the loop's context before every other source: glib prepares and checks the sources by their
// priority and dispatches only the most urgent of those ready, so that in the turn the death is seen (the toolkit's
// reader wakes the loop when the connection breaks) the toolkit's source does not run, and it is gone afterwards.
gboolean watchPrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return brokenNow();
}

gboolean watchCheck(GSource*)
{
    return brokenNow();
}

gboolean watchDispatch(GSource*, GSourceFunc, gpointer)
{
    (void)displayGone();
    return G_SOURCE_REMOVE;
}

GSourceFuncs g_watchFuncs = {watchPrepare, watchCheck, watchDispatch, nullptr, nullptr, nullptr};

#ifdef CLAVORA_SEES_XLIB_DEATH
// Xlib ends the program on the spot where one of its calls meets the broken connection (its default handlers, and
// the toolkit's, call exit()): while the watch stands, they note it and return, Xlib's later calls on the display do
// nothing, and the watch ends the program at the loop's next turn.
int noteXlibIoError(Display*)
{
    g_xlibBroken = true;
    return 0;
}

void noteXlibIoErrorExit(Display*, void*)
{
    g_xlibBroken = true;
}

struct TXlibHandlers {
    Display* display = nullptr;
    XIOErrorHandler previous = nullptr;
    bool set = false;
};

TXlibHandlers& xlibHandlers()
{
    static TXlibHandlers handlers;
    return handlers;
}

void takeXlibIoErrors()
{
    TXlibHandlers& handlers = xlibHandlers();
    if (handlers.set)
        return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    handlers.display = x11 ? x11->display() : nullptr;
    handlers.previous = XSetIOErrorHandler(&noteXlibIoError);
    if (handlers.display)
        XSetIOErrorExitHandler(handlers.display, &noteXlibIoErrorExit, nullptr);
    handlers.set = true;
}

void giveBackXlibIoErrors()
{
    TXlibHandlers& handlers = xlibHandlers();
    if (!handlers.set)
        return;
    (void)XSetIOErrorHandler(handlers.previous);
    if (handlers.display)
        XSetIOErrorExitHandler(handlers.display, nullptr, nullptr);
    handlers = {};
}
#else
void takeXlibIoErrors() {}
void giveBackXlibIoErrors() {}
#endif

GSource*& watchSource()
{
    static GSource* source = nullptr;
    return source;
}

void endWatch()
{
    // Once the display died, the program's own end still closes the toolkit's display: Xlib's handlers would end the
    // program there with status 1.
    if (!g_displayLost && !g_xlibBroken)
        giveBackXlibIoErrors();
    if (GSource*& source = watchSource()) {
        g_source_destroy(source);
        g_source_unref(source);
        source = nullptr;
    }
}

// Only a loop run by glib (the toolkit's default on Linux) takes the watch; the main thread's loop turns the default
// context.
void startWatch()
{
    endWatch();
    const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (!displayLostHandler() || !loop || !loop->inherits("QEventDispatcherGlib"))
        return;
    GSource* source = g_source_new(&g_watchFuncs, sizeof(GSource));
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_name(source, "display watch");
    g_source_attach(source, g_main_context_default());
    watchSource() = source;
    takeXlibIoErrors();
}

} // namespace

bool displayGone()
{
    if (g_displayLost)
        return true;
    if (!displayLostProbe() || !displayLostProbe()())
        return false;
    g_displayLost = true;
    // Before the end runs: its loops must not meet the dead display in the toolkit's source.
    if (watchSource())
        dropDisplaySources(g_main_context_default());
    if (displayLostHandler())
        displayLostHandler()();
    return true;
}

void processEventsWhileTheDisplayLives()
{
    if (!displayGone())
        QCoreApplication::processEvents();
}

void setDisplayLostHandler(std::function<void()> handler)
{
    displayLostHandler() = std::move(handler);
    startWatch();
}

void setDisplayLostProbe(std::function<bool()> probe)
{
    displayLostProbe() = probe ? std::move(probe) : std::function<bool()>(&displayConnectionBroken);
    g_displayLost = false;
    g_xlibBroken = false;
    startWatch();
}

void setDisplaySourceTest(std::function<bool(const void* dispatch)> test)
{
    displaySourceTest() = test ? std::move(test) : std::function<bool(const void*)>(&madeByTheXcbPlugin);
}
