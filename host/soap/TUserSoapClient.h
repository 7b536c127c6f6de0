/*
 * Declares the IUserOperation implementation that talks to the service directly, with a URL and a
 * transport fixed at construction. Each operation goes through Call, some by way of CallSession.
 * No session state is kept here, so the caller passes UserId and RanNum to each operation that
 * needs them.
 */
#pragma once

#include "host/soap/IUserOperation.h"
#include "host/soap/TCurlTransport.h"

class TSoapEnvelopeWriter;
class TSoapReply;

// A plain SOAP client of the user service: one envelope out, one reply in, per operation.
class TUserSoapClient : public IUserOperation
{
public:
    // Stores url without checking it; TOperateInvoker validates it before constructing a client.
    TUserSoapClient(const QString &url, const TSoapTransportOptions &options);

    const QString &Url() const { return FUrl; }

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

private:
    // The request is not const because Finish closes its document, so build a new one for each
    // call.
    TSoapReply Call(TSoapEnvelopeWriter &request) const;
    void CallSession(const QString &operation, qint32 UserId, qint32 RanNum) const;

    QString FUrl;
    TCurlTransport FTransport;
};
