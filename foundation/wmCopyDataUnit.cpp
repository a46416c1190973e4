/*
 * Carries numbered byte messages between processes over a local socket, with both the receiving
 * and the sending end here. hookReceiveForm takes the caption's lock, starts the server and enters
 * the form in a process-wide list. A connection then runs through acceptConnections and readFrom
 * into handleCopyData, which queues the message and fires the event before the answer goes back.
 * sendCopyData builds the frame that readFrom takes apart, so the two must change together. The
 * form list has no lock of its own: hook, find and destroy forms on one thread.
 */
#include "foundation/wmCopyDataUnit.h"

#include "foundation/StatusMsgList.h"
#include "platform/LocalChannel.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>

namespace
{

// Frame of one message: "CVCD", the number (8 bytes) and the byte count (4 bytes), little-endian, then the
// bytes. The receiver answers with one zero byte once the message was handled.
constexpr char kMagic[4] = {'C', 'V', 'C', 'D'};
// 4 + 8 + 4 bytes; readFrom relies on the number starting at offset 4 and the byte count at offset
// 12.
constexpr std::size_t kHeaderSize = 16;
// A receive window carries signals, not documents: a longer message is refused rather than buffered.
constexpr std::uint32_t kMaxDataSize = 16u * 1024 * 1024;

std::vector<TReceiveForm*>& formList()
{
    static std::vector<TReceiveForm*> forms;
    return forms;
}

// Appends the lowest byte first whatever the machine's byte order: 258 in 4 bytes becomes 02 01 00
// 00.
void putLittleEndian(std::string& target, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        target += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t getLittleEndian(const QByteArray& source, int offset, int bytes)
{
    std::uint64_t value = 0;
    // Runs from the highest byte down, so 02 01 00 00 gives 258 again. The cast keeps a byte of
    // 0x80 or more from being sign-extended over the bytes above it. The caller makes sure that
    // offset + bytes lies within the source.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(source.at(offset + i));
    return value;
}

} // namespace

TReceiveForm::TReceiveForm(QObject* owner) : QObject(owner) {}

TReceiveForm::~TReceiveForm()
{
    // A form that was never hooked is not in the list, and the erase then does nothing. The
    // ownership member is destroyed after this body, so the server has stopped listening before
    // the caption is given up.
    auto& forms = formList();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (m_server)
        m_server->close();
}

void TReceiveForm::handleCopyData(std::uint64_t code, std::string data)
{
    if (code == 0 && data.empty())
        return;
    if (!m_queue)
        m_queue = std::make_unique<std::vector<TQueuedMessage>>();
    // Queued before the event, so the handler finds the new message as the last entry. Entries
    // stay until clearQueue; a reference from queuedMessage does not outlive the next push or
    // clear.
    m_queue->push_back({std::move(data), code});
    if (onReceive)
        onReceive(*this);
}

void TReceiveForm::clearQueue()
{
    if (m_queue)
        m_queue->clear();
}

int TReceiveForm::indexOfCode(std::uint64_t code) const
{
    if (!m_queue)
        return -1;
    for (std::size_t i = 0; i < m_queue->size(); ++i) {
        if ((*m_queue)[i].code == code)
            return static_cast<int>(i);
    }
    return -1;
}

bool TReceiveForm::listen(std::string_view caption)
{
    const std::string path = localChannelPath(caption);
    if (path.empty()) {
        logStatus(3, Status::InvalidFilePath, "wmCopyDataUnit.hookReceiveForm()",
                  "no private runtime folder for the receive window", std::string(caption));
        return false;
    }
    // Held locally until the server listens: each early return below destroys it and leaves the
    // form without ownership.
    auto ownership = std::make_unique<LocalChannelOwnership>();
    if (!ownership->acquire(caption)) {
        logStatus(2, Status::FileAlreadyOpen, "wmCopyDataUnit.hookReceiveForm()",
                  "the receive window's name is held by another process", path);
        return false;
    }
    // Holding the lock, any socket file left there belongs to a process that is gone.
    const QString socketPath = QString::fromStdString(path);
    QLocalServer::removeServer(socketPath);
    auto* server = new QLocalServer(this);
    // Must precede listen(), which creates the socket with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        logStatus(3, Status::CannotCreateFile, "wmCopyDataUnit.hookReceiveForm()", server->errorString().toStdString(),
                  path);
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &TReceiveForm::acceptConnections);
    m_server = server;
    m_ownership = std::move(ownership);
    return true;
}

void TReceiveForm::acceptConnections()
{
    // One signal may stand for several waiting connections, so the loop drains them all.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Bytes that came before readyRead was connected may raise no further signal; without this
        // call such a message could wait forever.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void TReceiveForm::readFrom(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < static_cast<qint64>(kHeaderSize))
        return;
    // Peeked, not read: while the message is incomplete the next readyRead starts again from the
    // whole header. With 5 data bytes, nothing is consumed until 21 have arrived.
    const QByteArray header = socket->peek(kHeaderSize);
    const std::uint64_t length = getLittleEndian(header, 12, 4);
    if (!header.startsWith(QByteArray(kMagic, 4)) || length > kMaxDataSize) {
        logStatus(4, Status::DataError, "wmCopyDataUnit.receive()", "message refused: not a receive-window message");
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < static_cast<qint64>(kHeaderSize + length))
        return;
    socket->read(kHeaderSize);
    const QByteArray data = socket->read(static_cast<qint64>(length));
    const std::uint64_t code = getLittleEndian(header, 4, 8);

    // The receive event may close the connection (for instance by ending the program): answer only if it is open.
    QPointer<QLocalSocket> guardedSocket(socket);
    // Runs the receive event to its end before the answer is written, which is what keeps the
    // sender waiting.
    handleCopyData(code, std::string(data.constData(), static_cast<std::size_t>(data.size())));
    if (guardedSocket) {
        guardedSocket->write("\0", 1);
        guardedSocket->flush();
        // Closes only after pending bytes are written, and the disconnected signal then deletes
        // the socket: one message per connection.
        guardedSocket->disconnectFromServer();
    }
}

bool hookReceiveForm(TReceiveForm* form, std::string_view caption)
{
    if (!form || caption.empty())
        return false;
    if (form->m_hooked)
        return true;
    if (!form->listen(caption))
        return false;
    form->m_hooked = true;
    form->m_caption = caption;
    auto& forms = formList();
    if (std::find(forms.begin(), forms.end(), form) == forms.end())
        forms.push_back(form);
    return true;
}

TReceiveForm* findReceiveForm(std::string_view caption)
{
    for (TReceiveForm* form : formList()) {
        if (form->caption() == caption)
            return form;
    }
    return nullptr;
}

const std::vector<TReceiveForm*>& receiveForms()
{
    // The live list, not a copy: destroying or hooking a form while looping over it invalidates
    // the iterators.
    return formList();
}

bool findReceiveWindow(std::string_view caption, int timeoutMs)
{
    return localChannelListening(caption, timeoutMs);
}

bool sendCopyData(std::string_view caption, std::uint64_t code, std::string_view data, int timeoutMs)
{
    // The receiver's own limit, checked before anything is sent; it also ensures that the size
    // fits the 4-byte count.
    if (data.size() > kMaxDataSize)
        return false;
    std::string frame(kMagic, sizeof(kMagic));
    putLittleEndian(frame, code, 8);
    putLittleEndian(frame, data.size(), 4);
    frame += data;
    std::string reply;
    return sendOverLocalChannel(caption, frame, 1, reply, timeoutMs);
}
