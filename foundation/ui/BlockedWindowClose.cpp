// The window system's close request of a window a box blocks: the toolkit drops it, so that a window whose loop asks
// a question could not be closed until the question was answered. It is read here before the toolkit sees it.
#include "foundation/ui/MsgDlgHost.h"

#include <QGuiApplication>

#if defined(CLAVORA_HAVE_XCB) && QT_CONFIG(xcb)
#define CLAVORA_READS_XCB_CLOSE 1
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

#ifdef CLAVORA_READS_XCB_CLOSE
namespace
{

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The title bar's close button asks by the message WM_DELETE_WINDOW of the protocols the window takes part in.
class TCloseRequestFilter : public QAbstractNativeEventFilter
{
public:
    TCloseRequestFilter(xcb_atom_t protocols, xcb_atom_t deleteWindow)
        : m_protocols(protocols), m_deleteWindow(deleteWindow)
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_deleteWindow)
            return false;
        // Done where the window closed past its boxes; otherwise the toolkit drops the request as before.
        return blockedWindowCloseRequested(static_cast<WId>(client->window));
    }

private:
    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

} // namespace
#endif

void watchCloseRequestsOfBlockedWindows()
{
#ifdef CLAVORA_READS_XCB_CLOSE
    static bool installed = false;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (installed || !app)
        return;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t protocols = atomNamed(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atomNamed(connection, "WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE)
        return;
    static TCloseRequestFilter filter(protocols, deleteWindow);
    app->installNativeEventFilter(&filter);
    installed = true;
#endif
}
