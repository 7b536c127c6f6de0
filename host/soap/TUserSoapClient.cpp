/*
 * Maps each user operation to one SOAP request over HTTP. A method builds an envelope named after
 * the operation, adds its parameters in wire order and passes it to Call, which posts it and
 * returns a parsed reply or throws. Methods with a result read it from that reply; the void ones
 * drop it, since a fault has already been thrown by then. Operation and parameter names are part
 * of the wire format, so renaming one changes the request.
 */
#include "host/soap/TUserSoapClient.h"

#include "common/QuillonError.h"
#include "host/soap/TSoapEnvelopeWriter.h"
#include "host/soap/TSoapReply.h"

TUserSoapClient::TUserSoapClient(const QString &url, const TSoapTransportOptions &options)
    : FUrl(url), FTransport(options)
{}

TSoapReply TUserSoapClient::Call(TSoapEnvelopeWriter &request) const
{
    // Finish runs before Post, so a value that cannot be encoded throws without anything being
    // sent.
    const THttpReply reply = FTransport.Post(FUrl, request.Finish());
    if (reply.Status >= 300) {
        // A fault's own text is preferred to the HTTP status, which is the fallback when the body
        // holds no readable fault.
        if (TCurlTransport::MayCarryFault(reply.Status)) {
            if (auto fault = TSoapReply::FaultText(reply.Body))
                throw QuillonError(*fault);
        }
        // Status 404 with the text "Not Found" gives "Not Found (404)".
        throw QuillonError(QStringLiteral("%1 (%2)").arg(reply.StatusText).arg(reply.Status));
    }
    // A fault can also come with a status below 300; the TSoapReply constructor throws it.
    return TSoapReply(reply.Body);
}

// Serves the operations that take just these two parameters and return nothing. The reply is
// discarded, but constructing it still reports a fault.
void TUserSoapClient::CallSession(const QString &operation, qint32 UserId, qint32 RanNum) const
{
    TSoapEnvelopeWriter request(operation);
    request.AddInt(QStringLiteral("UserId"), UserId).AddInt(QStringLiteral("RanNum"), RanNum);
    Call(request);
}

qint32 TUserSoapClient::LogIn(const QString &RegKey, qint32 LangId, qint32 RanNum)
{
    TSoapEnvelopeWriter request(QStringLiteral("LogIn"));
    request.AddString(QStringLiteral("RegKey"), RegKey)
        .AddInt(QStringLiteral("LangId"), LangId)
        .AddInt(QStringLiteral("RanNum"), RanNum);
    return Call(request).ReturnInt();
}

void TUserSoapClient::LogOut(qint32 UserId, qint32 RanNum)
{
    CallSession(QStringLiteral("LogOut"), UserId, RanNum);
}

void TUserSoapClient::NotifyOnline(qint32 UserId, qint32 RanNum, qint32 OnlineIP, qint32 OnlinePort)
{
    TSoapEnvelopeWriter request(QStringLiteral("NotifyOnline"));
    // These values go out as signed decimals: the bit pattern 0xC0A80001 in OnlineIP is sent as
    // -1062731775.
    request.AddInt(QStringLiteral("UserId"), UserId)
        .AddInt(QStringLiteral("RanNum"), RanNum)
        .AddInt(QStringLiteral("OnlineIP"), OnlineIP)
        .AddInt(QStringLiteral("OnlinePort"), OnlinePort);
    Call(request);
}

void TUserSoapClient::KeepOnline(qint32 UserId, qint32 RanNum)
{
    CallSession(QStringLiteral("KeepOnline"), UserId, RanNum);
}

QString TUserSoapClient::GetUserInfo(qint32 UserId, qint32 RanNum)
{
    TSoapEnvelopeWriter request(QStringLiteral("GetUserInfo"));
    request.AddInt(QStringLiteral("UserId"), UserId).AddInt(QStringLiteral("RanNum"), RanNum);
    return Call(request).ReturnString();
}

qint32 TUserSoapClient::PutUserInfo(qint32 UserId, qint32 RanNum, const QString &UserData)
{
    TSoapEnvelopeWriter request(QStringLiteral("PutUserInfo"));
    request.AddInt(QStringLiteral("UserId"), UserId)
        .AddInt(QStringLiteral("RanNum"), RanNum)
        .AddString(QStringLiteral("UserData"), UserData);
    return Call(request).ReturnInt();
}

void TUserSoapClient::ModifySecuInfo(qint32 UserId, qint32 RanNum, const QString &Answer,
                                     TSecuProps SecuProperty, const QString &NewStr)
{
    TSoapEnvelopeWriter request(QStringLiteral("ModifySecuInfo"));
    // SecuProperty travels as its identifier text, for instance spQuestion, and not as its number.
    request.AddInt(QStringLiteral("UserId"), UserId)
        .AddInt(QStringLiteral("RanNum"), RanNum)
        .AddString(QStringLiteral("Answer"), Answer)
        .AddSecuProps(QStringLiteral("SecuProperty"), SecuProperty)
        .AddString(QStringLiteral("NewStr"), NewStr);
    Call(request);
}

void TUserSoapClient::RebuildKey(qint32 UserId, qint32 RanNum)
{
    CallSession(QStringLiteral("RebuildKey"), UserId, RanNum);
}

void TUserSoapClient::ResendAnwser(qint32 UserId, qint32 RanNum)
{
    // This spelling is the element name sent to the service.
    CallSession(QStringLiteral("ResendAnwser"), UserId, RanNum);
}

void TUserSoapClient::ResendKey(const QString &Domain, qint32 LangId)
{
    TSoapEnvelopeWriter request(QStringLiteral("ResendKey"));
    request.AddString(QStringLiteral("Domain"), Domain).AddInt(QStringLiteral("LangId"), LangId);
    Call(request);
}

TMultiString TUserSoapClient::GetDomainList(const QString &Domain)
{
    TSoapEnvelopeWriter request(QStringLiteral("GetDomainList"));
    request.AddString(QStringLiteral("Domain"), Domain);
    // A nil or empty array gives an empty list, while a missing result element throws.
    return Call(request).ReturnStringArray();
}

bool TUserSoapClient::CheckExist(const QString &Domain)
{
    TSoapEnvelopeWriter request(QStringLiteral("CheckExist"));
    request.AddString(QStringLiteral("Domain"), Domain);
    // False comes only from an explicit answer; a failed call throws.
    return Call(request).ReturnBool();
}

qint32 TUserSoapClient::GetSeqByDomain(const QString &Domain)
{
    TSoapEnvelopeWriter request(QStringLiteral("GetSeqByDomain"));
    request.AddString(QStringLiteral("Domain"), Domain);
    return Call(request).ReturnInt();
}
