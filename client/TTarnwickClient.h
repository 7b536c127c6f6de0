#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One object of the host, created for this process and released when the client goes.
// Every failure is a QuillonError carrying the host's message.
class TTarnwickClient
{
public:
    // Calls that reach the user service may wait for several slow remote calls in a row.
    static constexpr int DefaultTimeoutMs = 5 * 60 * 1000;

    TTarnwickClient(const QDBusConnection &bus, const QString &progId,
                    int createTimeoutMs = DefaultTimeoutMs);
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
                  const QVariantList &arguments, int timeoutMs);

    QDBusConnection FBus;
    QString FInterface;
    QString FPath;
};
