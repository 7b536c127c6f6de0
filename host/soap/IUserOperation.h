#pragma once

#include "host/soap/UserSoapType.h"

#include <QString>

// The user service's interface. Every failure is a QuillonError carrying the message alone.
// Not thread-safe by itself: callers on different threads must not overlap.
class IUserOperation
{
public:
    virtual ~IUserOperation() = default;

    virtual qint32 LogIn(const QString &RegKey, qint32 LangId, qint32 RanNum) = 0;
    virtual void LogOut(qint32 UserId, qint32 RanNum) = 0;
    virtual void NotifyOnline(qint32 UserId, qint32 RanNum, qint32 OnlineIP, qint32 OnlinePort) = 0;
    virtual void KeepOnline(qint32 UserId, qint32 RanNum) = 0;
    virtual QString GetUserInfo(qint32 UserId, qint32 RanNum) = 0;
    virtual qint32 PutUserInfo(qint32 UserId, qint32 RanNum, const QString &UserData) = 0;
    virtual void ModifySecuInfo(qint32 UserId, qint32 RanNum, const QString &Answer,
                                TSecuProps SecuProperty, const QString &NewStr) = 0;
    virtual void RebuildKey(qint32 UserId, qint32 RanNum) = 0;
    // The misspelling is the operation's name on the wire.
    virtual void ResendAnwser(qint32 UserId, qint32 RanNum) = 0;
    virtual void ResendKey(const QString &Domain, qint32 LangId) = 0;
    virtual TMultiString GetDomainList(const QString &Domain) = 0;
    virtual bool CheckExist(const QString &Domain) = 0;
    virtual qint32 GetSeqByDomain(const QString &Domain) = 0;
};
