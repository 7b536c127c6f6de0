#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class QTcpSocket;

struct LoopbackHttpRequest
{
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool hasHeader(const QByteArray &name) const;
    // The value of the first header with this name (any letter case).
    QByteArray header(const QByteArray &name) const;
};

struct LoopbackHttpReply
{
    int status = 200;
    QByteArray reason = "OK";
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    // Written as it is instead of the fields above: malformed or truncated replies.
    QByteArray raw;
    // Write only raw (possibly nothing), then keep the connection open and silent, as a
    // stalled server would.
    bool hang = false;
    // Close the connection without writing anything.
    bool drop = false;
};

// A certificate and its key, both PEM, for a server that speaks HTTPS.
struct LoopbackTlsIdentity
{
    QByteArray certificatePem;
    QByteArray privateKeyPem;
};

// An HTTP/1.1 server on 127.0.0.1 with its own thread and event loop, so that blocking clients
// can call it from the test's thread. Each request goes to the handler (on the server's thread)
// and is recorded.
class LoopbackHttpServer
{
public:
    using Handler = std::function<LoopbackHttpReply(const LoopbackHttpRequest &)>;

    explicit LoopbackHttpServer(Handler handler = {}, const LoopbackTlsIdentity &tls = {});
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    quint16 port() const { return m_port; }
    // "127.0.0.1:port", the form a service host takes.
    QString hostAndPort() const;

    void setHandler(Handler handler);
    QList<LoopbackHttpRequest> requests() const;
    LoopbackHttpRequest lastRequest() const;
    void clearRequests();

private:
    class Thread;
    friend class Thread;

    void onReadyRead(QTcpSocket *socket, QByteArray *buffer);
    LoopbackHttpReply handle(const LoopbackHttpRequest &request);

    // Handed over through std::mutex and std::future, which ThreadSanitizer can see.
    mutable std::mutex m_mutex;
    Handler m_handler;
    QList<LoopbackHttpRequest> m_requests;
    quint16 m_port = 0;
    std::unique_ptr<Thread> m_thread;
};
