/*
 * Puts typed methods over TTarnwickClient for two kinds of remote object, and picks the bus to
 * reach them on. Each connection owns one client, so constructing it creates the remote object and
 * can throw, and destroying it sends the release. Methods pack their arguments into a list, mostly
 * wait under a limit from FTimeouts, and convert the QVariant that comes back; failures pass
 * through as the client's QuillonError.
 */
#include "client/TTarnwickConnection.h"

#include "client/TTarnwickClient.h"
#include "client/TarnwickDBus.h"

#include <QDBusConnectionInterface>

namespace {
namespace Member = TarnwickDBus::UserManager;

QString Name(const char *member)
{
    return QString::fromLatin1(member);
}
} // namespace

// Asking whether the name is registered does not start the service. A failed query counts as not
// owned, and the session bus is returned unchecked, since TTarnwickClient's constructor throws on
// a bus that is not connected.
QDBusConnection TarnwickBusConnection()
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        const auto owned =
            system.interface()->isServiceRegistered(QString::fromLatin1(TarnwickDBus::ServiceName));
        if (owned.isValid() && owned.value())
            return system;
    }
    return QDBusConnection::sessionBus();
}

// The client takes its limit from the parameter because FClient is declared, and so initialised,
// before FTimeouts.
TUserManagerConn::TUserManagerConn(const QDBusConnection &bus, TCallTimeouts timeouts,
                                   TTarnwickStart start)
    : FClient(std::make_unique<TTarnwickClient>(
          bus, QString::fromLatin1(TarnwickDBus::UserManagerProgId), timeouts.CreateMs, start)),
      FTimeouts(timeouts)
{}

TUserManagerConn::~TUserManagerConn() = default;

QVariant TUserManagerConn::Operation(const char *method, const QVariantList &arguments)
{
    return FClient->Call(Name(method), arguments, FTimeouts.OperationMs);
}

void TUserManagerConn::ChangeUser(const QString &regKey)
{
    Operation(Member::ChangeUser, {regKey});
}

void TUserManagerConn::ResendKey(const QString &domain)
{
    Operation(Member::ResendKey, {domain});
}

// With the default limits, LoadUser(false) gives up after 1500 ms and LoadUser(true) after 300000
// ms.
QString TUserManagerConn::LoadUser(bool remote)
{
    // A local load is a state read: the tick asks for it.
    const int timeout = remote ? FTimeouts.OperationMs : FTimeouts.StateReadMs;
    return FClient->Call(Name(Member::LoadUser), {remote}, timeout).toString();
}

void TUserManagerConn::SaveUser(const QString &userData, bool remote)
{
    Operation(Member::SaveUser, {userData, remote});
}

QString TUserManagerConn::LoadSetting()
{
    return FClient->Call(Name(Member::LoadSetting), {}, FTimeouts.StateReadMs).toString();
}

void TUserManagerConn::SaveSetting(const QString &localSetting)
{
    Operation(Member::SaveSetting, {localSetting});
}

void TUserManagerConn::RebuildKey()
{
    Operation(Member::RebuildKey);
}

void TUserManagerConn::ResendAnswer()
{
    Operation(Member::ResendAnswer);
}

QStringList TUserManagerConn::GetDomainList(const QString &domain)
{
    // A reply without a value does not throw: it converts to an empty list here, and to false or 0
    // in the methods that use toBool or toInt.
    return Operation(Member::GetDomainList, {domain}).toStringList();
}

bool TUserManagerConn::CheckExist(const QString &domain)
{
    return Operation(Member::CheckExist, {domain}).toBool();
}

void TUserManagerConn::NewUser(const QString &userName, const QString &domain, const QString &email,
                               const QString &answer)
{
    Operation(Member::NewUser, {userName, domain, email, answer});
}

qint32 TUserManagerConn::GetSeqByDomain(const QString &domain)
{
    return Operation(Member::GetSeqByDomain, {domain}).toInt();
}

bool TUserManagerConn::SignIn()
{
    return Operation(Member::SignIn).toBool();
}

void TUserManagerConn::SignOut()
{
    Operation(Member::SignOut);
}

qint32 TUserManagerConn::UserState()
{
    return FClient->Property(Name(Member::UserStateProperty), FTimeouts.StateReadMs).toInt();
}

QString TUserManagerConn::Answer()
{
    return FClient->Property(Name(Member::AnswerProperty), FTimeouts.StateReadMs).toString();
}

void TUserManagerConn::SetAnswer(const QString &value)
{
    // SetProperty takes no limit, so this waits under the client's own DefaultTimeoutMs, whatever
    // FTimeouts holds.
    FClient->SetProperty(Name(Member::AnswerProperty), value);
}

bool TUserManagerConn::Online()
{
    return FClient->Property(Name(Member::OnlineProperty), FTimeouts.StateReadMs).toBool();
}

TSvcInvokerConn::TSvcInvokerConn(const QDBusConnection &bus, TCallTimeouts timeouts,
                                 TTarnwickStart start)
    : FClient(std::make_unique<TTarnwickClient>(
          bus, QString::fromLatin1(TarnwickDBus::SvcInvokerProgId), timeouts.CreateMs, start)),
      FTimeouts(timeouts)
{}

TSvcInvokerConn::~TSvcInvokerConn() = default;

void TSvcInvokerConn::RegService()
{
    FClient->Call(Name(TarnwickDBus::SvcInvoker::RegService), {}, FTimeouts.OperationMs);
}

// Waits under the state-read limit, 1500 ms by default, where RegService may take as long as an
// operation.
void TSvcInvokerConn::RegServer()
{
    FClient->Call(Name(TarnwickDBus::SvcInvoker::RegServer), {}, FTimeouts.StateReadMs);
}
