#pragma once

#include <QString>
#include <QStringList>

// Tarnwick's user manager as its clients see it. Every failure is a QuillonError carrying
// Tarnwick's text.
class IUserManager
{
public:
    virtual ~IUserManager() = default;

    virtual void ChangeUser(const QString &regKey) = 0;
    virtual void ResendKey(const QString &domain) = 0;
    virtual QString LoadUser(bool remote) = 0;
    virtual void SaveUser(const QString &userData, bool remote) = 0;
    virtual QString LoadSetting() = 0;
    virtual void SaveSetting(const QString &localSetting) = 0;
    virtual void RebuildKey() = 0;
    virtual void ResendAnswer() = 0;
    virtual QStringList GetDomainList(const QString &domain) = 0;
    virtual bool CheckExist(const QString &domain) = 0;
    virtual void NewUser(const QString &userName, const QString &domain, const QString &email,
                         const QString &answer) = 0;
    virtual qint32 GetSeqByDomain(const QString &domain) = 0;
    virtual bool SignIn() = 0;
    virtual void SignOut() = 0;

    virtual qint32 UserState() = 0;
    virtual QString Answer() = 0;
    virtual void SetAnswer(const QString &value) = 0;
    virtual bool Online() = 0;
};

// Tarnwick's service invoker: a configuration tool announces itself so Tarnwick is not ended
// under it.
class ISvcInvoker
{
public:
    virtual ~ISvcInvoker() = default;
    virtual void RegService() = 0;
    virtual void RegServer() = 0;
};
