#pragma once

#include "client/IUserManager.h"
#include "client/TTarnwickClient.h"

#include <QDBusConnection>
#include <memory>

// Time limits of the calls a client makes. In a window, state reads run ten times a second and
// must never hold it; operations may wait for the user service.
struct TCallTimeouts
{
    int CreateMs = 25000; // includes starting Tarnwick through bus activation
    int StateReadMs = 1500;
    int OperationMs = 5 * 60 * 1000;
};

// For a client with no window to keep answering (a command line): every call may wait as long
// as an operation.
inline constexpr TCallTimeouts PatientTimeouts{5 * 60 * 1000, 5 * 60 * 1000, 5 * 60 * 1000};

// The bus Tarnwick serves on: the system bus when the service holds its name there, otherwise
// the session bus, whose activation file starts Tarnwick.
QDBusConnection TarnwickBusConnection();

class TUserManagerConn : public IUserManager
{
public:
    TUserManagerConn(const QDBusConnection &bus, TCallTimeouts timeouts = {},
                     TTarnwickStart start = TTarnwickStart::MayStart);
    ~TUserManagerConn() override;

    void ChangeUser(const QString &regKey) override;
    void ResendKey(const QString &domain) override;
    QString LoadUser(bool remote) override;
    void SaveUser(const QString &userData, bool remote) override;
    QString LoadSetting() override;
    void SaveSetting(const QString &localSetting) override;
    void RebuildKey() override;
    void ResendAnswer() override;
    QStringList GetDomainList(const QString &domain) override;
    bool CheckExist(const QString &domain) override;
    void NewUser(const QString &userName, const QString &domain, const QString &email,
                 const QString &answer) override;
    qint32 GetSeqByDomain(const QString &domain) override;
    bool SignIn() override;
    void SignOut() override;
    qint32 UserState() override;
    QString Answer() override;
    void SetAnswer(const QString &value) override;
    bool Online() override;

private:
    QVariant Operation(const char *method, const QVariantList &arguments = {});

    std::unique_ptr<TTarnwickClient> FClient;
    TCallTimeouts FTimeouts;
};

class TSvcInvokerConn : public ISvcInvoker
{
public:
    TSvcInvokerConn(const QDBusConnection &bus, TCallTimeouts timeouts = {},
                    TTarnwickStart start = TTarnwickStart::MayStart);
    ~TSvcInvokerConn() override;

    void RegService() override;
    void RegServer() override;

private:
    std::unique_ptr<TTarnwickClient> FClient;
    TCallTimeouts FTimeouts;
};
