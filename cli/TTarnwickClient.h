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
    TTarnwickClient(const QDBusConnection &bus, const QString &progId);
    ~TTarnwickClient();

    TTarnwickClient(const TTarnwickClient &) = delete;
    TTarnwickClient &operator=(const TTarnwickClient &) = delete;

    QVariant Call(const QString &method, const QVariantList &arguments = {});
    QVariant Property(const QString &name);
    void SetProperty(const QString &name, const QVariant &value);

    const QString &Path() const { return FPath; }

private:
    QVariant Send(const QString &path, const QString &interface, const QString &method,
                  const QVariantList &arguments);

    QDBusConnection FBus;
    QString FInterface;
    QString FPath;
};
