/*
 * Runs a small HTTP or HTTPS server on its own thread for tests. The constructor starts the thread
 * and blocks until the port is known; the thread then gathers the bytes of each connection until a
 * whole request is there, records it, asks the handler for a reply and writes it. The request list
 * and the handler are shared between the test's thread and the server's, so both are touched under
 * one mutex. The destructor raises a flag that the thread polls, then waits until the sockets are
 * gone.
 */
#include "tests/soap/support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <optional>

namespace {
// Takes one whole request off the front of buffer. An incomplete one gives nullopt and leaves
// buffer untouched, so the caller can append more bytes and try again.
std::optional<LoopbackHttpRequest> takeRequest(QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    LoopbackHttpRequest request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // Splitting at '\n' leaves a '\r' at the end of lines, which trimmed() removes here and below.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append(
                {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // Without the header the value is empty and converts to 0, so the request ends at the blank
    // line.
    const qsizetype length = request.header("Content-Length").toLongLong();
    // For "POST /a HTTP/1.1" with "Content-Length: 2", headEnd is 35, so 35 + 4 + 2 = 41 bytes
    // must have arrived.
    if (buffer.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    return request;
}

QByteArray serialise(const LoopbackHttpReply &reply)
{
    // A raw reply replaces everything, status line included.
    if (!reply.raw.isEmpty())
        return reply.raw;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + reply.body;
}
} // namespace

// Tells a missing header from an empty one; header() returns an empty value for both.
bool LoopbackHttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray LoopbackHttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The server and its sockets live and die inside run(), on the thread that serves them.
class LoopbackHttpServer::Thread : public QThread
{
public:
    Thread(LoopbackHttpServer &owner, const LoopbackTlsIdentity &tls) : m_owner(owner), m_tls(tls)
    {}

    std::promise<quint16> listening;
    std::promise<void> finished;
    // Set by the owner; the thread ends its own loop. Waking the loop from another thread
    // would go through the event dispatcher, whose hand-over ThreadSanitizer cannot see.
    std::atomic<bool> stop = false;

protected:
    void run() override
    {
        {
            const std::unique_ptr<QTcpServer> owned = makeServer();
            QTcpServer &server = *owned;
            server.listen(QHostAddress::LocalHost, 0);
            // Emitted after the handshake for TLS, unlike newConnection.
            QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server,
                             [this, &server] { accept(server); });
            QTimer stopPoll;
            QObject::connect(&stopPoll, &QTimer::timeout, &stopPoll, [this] {
                if (stop)
                    exit();
            });
            stopPoll.start(10);
            listening.set_value(server.serverPort());
            exec();
        }
        // Set after the inner scope has closed, so whoever waits on it knows that the server and
        // its sockets are destroyed.
        finished.set_value();
    }

private:
    std::unique_ptr<QTcpServer> makeServer() const
    {
        // An empty certificate selects plain HTTP.
        if (m_tls.certificatePem.isEmpty())
            return std::make_unique<QTcpServer>();
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(m_tls.certificatePem, QSsl::Pem));
        config.setPrivateKey(QSslKey(m_tls.privateKeyPem, QSsl::Rsa, QSsl::Pem));
        server->setSslConfiguration(config);
        return server;
    }

    void accept(QTcpServer &server)
    {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // The lambda shares ownership of the buffer, so partial requests survive between
            // signals for as long as the connection exists.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket, buffer] { m_owner.onReadyRead(socket, buffer.get()); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Bytes may have arrived before readyRead was connected, and no further signal would
            // announce them.
            if (socket->bytesAvailable() > 0)
                m_owner.onReadyRead(socket, buffer.get());
        }
    }

    LoopbackHttpServer &m_owner;
    LoopbackTlsIdentity m_tls;
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const LoopbackTlsIdentity &tls)
    : m_handler(std::move(handler)), m_thread(std::make_unique<Thread>(*this, tls))
{
    std::future<quint16> port = m_thread->listening.get_future();
    m_thread->start();
    m_port = port.get();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag is read by a 10 ms timer in the thread's event loop, so a handler that is still
    // running delays the destructor until it returns.
    std::future<void> finished = m_thread->finished.get_future();
    m_thread->stop = true;
    finished.wait();
    m_thread->wait();
}

QString LoopbackHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

QList<LoopbackHttpRequest> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

LoopbackHttpRequest LoopbackHttpServer::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.isEmpty() ? LoopbackHttpRequest() : m_requests.last();
}

void LoopbackHttpServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void LoopbackHttpServer::onReadyRead(QTcpSocket *socket, QByteArray *buffer)
{
    buffer->append(socket->readAll());
    // One request per connection: every reply closes it.
    if (std::optional<LoopbackHttpRequest> request = takeRequest(*buffer)) {
        const LoopbackHttpReply reply = handle(*request);
        // Checked before drop, so hang wins when both are set.
        if (reply.hang) {
            socket->write(reply.raw);
            return;
        }
        if (!reply.drop)
            socket->write(serialise(reply));
        // Qt closes the socket only after the pending reply bytes are written.
        socket->disconnectFromHost();
    }
}

LoopbackHttpReply LoopbackHttpServer::handle(const LoopbackHttpRequest &request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        // Copied so that the handler runs without the lock and may itself call requests() or
        // setHandler(). The request is already recorded by then, so the handler can find it there.
        handler = m_handler;
    }
    if (handler)
        return handler(request);
    LoopbackHttpReply notFound;
    notFound.status = 404;
    notFound.reason = "Not Found";
    return notFound;
}
