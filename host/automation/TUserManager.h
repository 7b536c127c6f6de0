#pragma once

#include "host/automation/TAutomationObject.h"

#include <QString>
#include <QStringList>

class IUserOperation;
class TSessionController;
class TXMLNode;
class TXMLUserInfoType;

// The object through which a client reads and changes the account that the host keeps online.
// It keeps nothing but the security answer it was given; everything else belongs to the session.
// Calls that reach the user service hold the session's operation lock; local reads and saves
// take only its document lock, so they answer while a remote call is stalled.
class TUserManager : public TAutomationObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brevant.Tarnwick.IUserManager")
    Q_PROPERTY(int UserState READ UserState)
    Q_PROPERTY(QString Answer READ Answer WRITE SetAnswer)
    Q_PROPERTY(bool Online READ Online)
public:
    TUserManager(TSessionController &session, const QString &owner, QObject *parent = nullptr);

    int UserState();
    QString Answer();
    void SetAnswer(const QString &value);
    bool Online();

public Q_SLOTS:
    void ChangeUser(const QString &RegKey);
    void ResendKey(const QString &Domain);
    QString LoadUser(bool remote);
    void SaveUser(const QString &UserData, bool remote);
    QString LoadSetting();
    void SaveSetting(const QString &LocalSetting);
    void RebuildKey();
    void ResendAnswer();
    QStringList GetDomainList(const QString &Domain);
    bool CheckExist(const QString &Domain);
    void NewUser(const QString &UserName, const QString &Domain, const QString &Email,
                 const QString &Answer);
    int GetSeqByDomain(const QString &Domain);
    bool SignIn();
    void SignOut();

private:
    void CheckInitialized() const;
    void CheckActiveUser() const;
    void CheckSignedIn() const;
    void CheckOnline() const;
    IUserOperation &Service() const;
    qint32 Language() const;

    void SendUser(const TXMLUserInfoType &received, const QString &UserData);
    void RegisterAccount(qint32 id, const QString &UserName, const QString &Domain,
                         const QString &Email, const QString &Answer);
    void StoreChild(const char *name, const TXMLNode &element);

    TSessionController &FSession;
    QString FAnswer;
};
