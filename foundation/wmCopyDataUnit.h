#pragma once
// The receive window: how a running instance of the program is reached by other processes. A second start hands
// over to the running instance through it. Messages carry a number and a block of bytes; they are queued and
// announced by the receive event. The sender finds the window by its caption and waits until the message was
// handled.
//
// Each hooked form listens on a per-user local socket named after its caption; a lock file beside the socket
// tells which process owns the caption, so a socket left by a crashed instance is taken over.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLocalServer;
class QLocalSocket;
class LocalChannelOwnership;

// Message numbers between instances.
constexpr std::uint64_t kCopyDataCloseLoader = 1;
constexpr std::uint64_t kCopyDataActivate = 2;

class TReceiveForm : public QObject
{
    Q_OBJECT
public:
    struct TQueuedMessage {
        std::string text;       // the message's bytes, unconverted
        std::uint64_t code = 0; // the message's number
    };

    explicit TReceiveForm(QObject* owner = nullptr);
    ~TReceiveForm() override;

    // Fired after a message was queued. It runs while the sender waits, so it must not wait for the sender; it
    // runs inside the connection's signal, so it must not delete the form directly (deleteLater is fine).
    std::function<void(TReceiveForm&)> onReceive;

    bool hooked() const { return m_hooked; }
    const std::string& caption() const { return m_caption; }

    // Queues a message as it arrived: one with neither number nor bytes is dropped without an event.
    void handleCopyData(std::uint64_t code, std::string data);

    void clearQueue();
    // The index of the first queued message with that number; -1 when there is none.
    int indexOfCode(std::uint64_t code) const;
    int queueCount() const { return m_queue ? static_cast<int>(m_queue->size()) : 0; }
    const TQueuedMessage& queuedMessage(int index) const { return m_queue->at(static_cast<std::size_t>(index)); }

private:
    friend bool hookReceiveForm(TReceiveForm* form, std::string_view caption);
    bool listen(std::string_view caption);
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    bool m_hooked = false;
    std::string m_caption;
    std::unique_ptr<std::vector<TQueuedMessage>> m_queue; // made by the first message
    std::unique_ptr<LocalChannelOwnership> m_ownership;
    QLocalServer* m_server = nullptr; // child of this object
};

// Hooks the form under the caption so that senders reach it; true when the form is hooked afterwards. Nothing
// happens for a missing form or caption or a form already hooked (its caption stays). False when the caption is
// owned by another process or no private socket can be made (logged); the form then stays unhooked.
bool hookReceiveForm(TReceiveForm* form, std::string_view caption);
// The first hooked form of this process with that caption, or nullptr.
TReceiveForm* findReceiveForm(std::string_view caption);
// The hooked forms of this process; a form leaves the list when it is destroyed.
const std::vector<TReceiveForm*>& receiveForms();

// Sending side.
// True when a receive window with that caption is reachable.
bool findReceiveWindow(std::string_view caption, int timeoutMs = 2000);
// Sends one message and waits until the receiver has handled it; false when no receiver answered in time.
[[nodiscard]] bool sendCopyData(std::string_view caption, std::uint64_t code, std::string_view data = {},
                                int timeoutMs = 10000);
