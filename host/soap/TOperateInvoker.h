#pragma once

#include "host/soap/IUserOperation.h"
#include "host/soap/TInvokerHooks.h"
#include "host/soap/TSoapTransportOptions.h"

#include <memory>

class TUserSoapClient;

// The proxy every remote call passes through: reports the call state around each call and
// turns every failure into a plain error with the message alone.
class TOperateInvoker : public IUserOperation
{
public:
    // Throws QuillonError("Invalid url") unless the scheme is http or https.
    explicit TOperateInvoker(const QString &url, TInvokerHooks hooks = {},
                             const TSoapTransportOptions &options = {});
    ~TOperateInvoker() override;

    qint32 LogIn(const QString &RegKey, qint32 LangId, qint32 RanNum) override;
    void LogOut(qint32 UserId, qint32 RanNum) override;
    void NotifyOnline(qint32 UserId, qint32 RanNum, qint32 OnlineIP, qint32 OnlinePort) override;
    void KeepOnline(qint32 UserId, qint32 RanNum) override;
    QString GetUserInfo(qint32 UserId, qint32 RanNum) override;
    qint32 PutUserInfo(qint32 UserId, qint32 RanNum, const QString &UserData) override;
    void ModifySecuInfo(qint32 UserId, qint32 RanNum, const QString &Answer,
                        TSecuProps SecuProperty, const QString &NewStr) override;
    void RebuildKey(qint32 UserId, qint32 RanNum) override;
    void ResendAnwser(qint32 UserId, qint32 RanNum) override;
    void ResendKey(const QString &Domain, qint32 LangId) override;
    TMultiString GetDomainList(const QString &Domain) override;
    bool CheckExist(const QString &Domain) override;
    qint32 GetSeqByDomain(const QString &Domain) override;

    // Records the message for a session call when prefixed, then raises it as a plain error.
    [[noreturn]] void RaiseServiceError(const QString &message, bool prefixed) const;

private:
    template <typename Call> auto Invoke(bool prefixed, Call &&call);
    void NotifyCallState(int phase) const;

    std::unique_ptr<TUserSoapClient> FClient;
    IUserOperation *FOperation = nullptr;
    TInvokerHooks FHooks;
};
