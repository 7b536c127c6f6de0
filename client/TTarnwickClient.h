#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Whether creating the object may have the bus start Tarnwick. Only a client's first connection
// may: a client that reconnects after Tarnwick went away must not undo a person's Exit.
enum class TTarnwickStart
{
    MayStart,
    AlreadyRunning,
};

// One object of the host, created for this process and released when the client goes.
// Every failure is a QuillonError carrying the host's message, or one of the client's own for
// a failure of the bus; no text of the bus itself reaches a person. Calls after the object's
// creation go to the Tarnwick that made it, by its unique name: they never start a Tarnwick,
// and never reach a later one, whose objects may have the same paths.
class TTarnwickClient
{
public:
    // Calls that reach the user service may wait for several slow remote calls in a row.
    static constexpr int DefaultTimeoutMs = 5 * 60 * 1000;

    TTarnwickClient(const QDBusConnection &bus, const QString &progId,
                    int createTimeoutMs = DefaultTimeoutMs,
                    TTarnwickStart start = TTarnwickStart::MayStart);
    ~TTarnwickClient();

    TTarnwickClient(const TTarnwickClient &) = delete;
    TTarnwickClient &operator=(const TTarnwickClient &) = delete;

    // A call that gets no answer within timeoutMs fails like any other.
    QVariant Call(const QString &method, const QVariantList &arguments = {},
                  int timeoutMs = DefaultTimeoutMs);
    QVariant Property(const QString &name, int timeoutMs = DefaultTimeoutMs);
    void SetProperty(const QString &name, const QVariant &value);

    const QString &Path() const { return FPath; }

private:
    QVariant Send(const QString &path, const QString &interface, const QString &method,
                  const QVariantList &arguments, int timeoutMs, bool mayStart = false);

    QDBusConnection FBus;
    QString FDestination;
    QString FInterface;
    QString FPath;
};
