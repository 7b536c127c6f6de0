/*
 * Finds the bus that carries Tarnwick and turns typed calls into D-Bus requests.
 * TarnwickBusConnection picks the connection; the two connection classes each hold one
 * TTarnwickClient for their own ProgId and pass it method names as text, so a misspelt name is not
 * caught at compile time. Replies arrive as QVariant and are converted here. FTimeouts divides the
 * waiting: CreateMs goes to the client's constructor, OperationMs to ordinary operations,
 * StateReadMs to state reads and RegServer.
 */
#include "TTarnwickConnection.h"

#include "TTarnwickClient.h"
#include "TarnwickBus.h"

#include <QDBusConnectionInterface>

// The system bus is chosen only when it is reachable and somebody owns Tarnwick's name on it.
// Otherwise the session bus is returned, without a look at whether it is connected.
QDBusConnection TarnwickBusConnection()
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        const auto owned =
            system.interface()->isServiceRegistered(QString::fromLatin1(TarnwickBus::ServiceName));
        // The reply is invalid when the query itself fails, which counts as not owned.
        if (owned.isValid() && owned.value())
            return system;
    }
    return QDBusConnection::sessionBus();
}

TUserManagerConn::TUserManagerConn(const QDBusConnection &bus, TCallTimeouts timeouts)
    : FClient(std::make_unique<TTarnwickClient>(
          bus, QString::fromLatin1(TarnwickBus::UserManagerProgId), timeouts.CreateMs)),
      FTimeouts(timeouts)
{}

// Defined where TTarnwickClient is complete, which a unique_ptr needs to destroy it.
TUserManagerConn::~TUserManagerConn() = default;

QVariant TUserManagerConn::Operation(const char *method, const QVariantList &arguments)
{
    return FClient->Call(QString::fromLatin1(method), arguments, FTimeouts.OperationMs);
}

void TUserManagerConn::ChangeUser(const QString &regKey)
{
    Operation("ChangeUser", {regKey});
}

void TUserManagerConn::ResendKey(const QString &domain)
{
    Operation("ResendKey", {domain});
}

QString TUserManagerConn::LoadUser(bool remote)
{
    // A local load is a state read: the tick asks for it.
    const int timeout = remote ? FTimeouts.OperationMs : FTimeouts.StateReadMs;
    return FClient->Call(QStringLiteral("LoadUser"), {remote}, timeout).toString();
}

void TUserManagerConn::SaveUser(const QString &userData, bool remote)
{
    Operation("SaveUser", {userData, remote});
}

QString TUserManagerConn::LoadSetting()
{
    return FClient->Call(QStringLiteral("LoadSetting"), {}, FTimeouts.StateReadMs).toString();
}

void TUserManagerConn::SaveSetting(const QString &localSetting)
{
    Operation("SaveSetting", {localSetting});
}

void TUserManagerConn::RebuildKey()
{
    Operation("RebuildKey");
}

void TUserManagerConn::ResendAnswer()
{
    Operation("ResendAnswer");
}

QStringList TUserManagerConn::GetDomainList(const QString &domain)
{
    // QVariant gives an empty list for a reply it cannot convert; toBool and toInt below likewise
    // give false and 0.
    return Operation("GetDomainList", {domain}).toStringList();
}

bool TUserManagerConn::CheckExist(const QString &domain)
{
    return Operation("CheckExist", {domain}).toBool();
}

void TUserManagerConn::NewUser(const QString &userName, const QString &domain, const QString &email,
                               const QString &answer)
{
    // All four are strings matched by position, so the compiler would not notice a changed order.
    Operation("NewUser", {userName, domain, email, answer});
}

qint32 TUserManagerConn::GetSeqByDomain(const QString &domain)
{
    return Operation("GetSeqByDomain", {domain}).toInt();
}

bool TUserManagerConn::SignIn()
{
    return Operation("SignIn").toBool();
}

void TUserManagerConn::SignOut()
{
    Operation("SignOut");
}

qint32 TUserManagerConn::UserState()
{
    return FClient->Property(QStringLiteral("UserState"), FTimeouts.StateReadMs).toInt();
}

QString TUserManagerConn::Answer()
{
    return FClient->Property(QStringLiteral("Answer"), FTimeouts.StateReadMs).toString();
}

void TUserManagerConn::SetAnswer(const QString &value)
{
    // Takes no limit from FTimeouts, unlike the property reads.
    FClient->SetProperty(QStringLiteral("Answer"), value);
}

bool TUserManagerConn::Online()
{
    return FClient->Property(QStringLiteral("Online"), FTimeouts.StateReadMs).toBool();
}

TSvcInvokerConn::TSvcInvokerConn(const QDBusConnection &bus, TCallTimeouts timeouts)
    : FClient(std::make_unique<TTarnwickClient>(
          bus, QString::fromLatin1(TarnwickBus::SvcInvokerProgId), timeouts.CreateMs)),
      FTimeouts(timeouts)
{}

TSvcInvokerConn::~TSvcInvokerConn() = default;

void TSvcInvokerConn::RegService()
{
    FClient->Call(QStringLiteral("RegService"), {}, FTimeouts.OperationMs);
}

void TSvcInvokerConn::RegServer()
{
    FClient->Call(QStringLiteral("RegServer"), {}, FTimeouts.StateReadMs);
}
