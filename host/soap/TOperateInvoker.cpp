/*
 * Wraps a SOAP client so that callers get call-state notifications and one kind of error. Each
 * operation hands a lambda to Invoke, which reports phase 0, runs the call through FOperation,
 * then either reports phase 1 or passes the failure to RaiseServiceError. The prefixed flag marks
 * the session calls, whose failures also go to the SetServiceError hook.
 */
#include "host/soap/TOperateInvoker.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "host/soap/TUserSoapClient.h"

#include <QUrl>
#include <type_traits>

namespace {
void CheckUrl(const QString &url)
{
    // Strict mode makes isValid fail on malformed input that the tolerant mode would repair.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw QuillonError(QStringLiteral("Invalid url"));
}

// Lets the check run inside the initializer list, so a bad url throws before the client is built.
// The result is the argument itself and lives only as long as it does.
const QString &Checked(const QString &url)
{
    CheckUrl(url);
    return url;
}
} // namespace

// FClient is declared before FOperation, so it is already set when FOperation borrows its raw
// pointer. Reordering those members would break this.
TOperateInvoker::TOperateInvoker(const QString &url, TInvokerHooks hooks,
                                 const TSoapTransportOptions &options)
    : FClient(std::make_unique<TUserSoapClient>(Checked(url), options)), FOperation(FClient.get()),
      FHooks(std::move(hooks))
{}

// Defined here because unique_ptr needs the complete TUserSoapClient to delete it.
TOperateInvoker::~TOperateInvoker() = default;

void TOperateInvoker::NotifyCallState(int phase) const
{
    if (FHooks.NotifyCallState)
        FHooks.NotifyCallState(phase);
}

void TOperateInvoker::RaiseServiceError(const QString &message, bool prefixed) const
{
    // The hook runs before the throw, so the text is recorded by the time the caller catches the
    // error. The thrown message does not carry the prefix.
    if (prefixed && FHooks.SetServiceError)
        FHooks.SetServiceError(LoadResText(528) + QLatin1Char('\r') + message);
    throw QuillonError(message);
}

// The return type is deduced, so this definition must stay above the methods that call it.
template <typename Call> auto TOperateInvoker::Invoke(bool prefixed, Call &&call)
{
    NotifyCallState(0);
    const auto guarded = [&] {
        // Just the remote call is guarded; an exception from the NotifyCallState hook leaves
        // unchanged. RaiseServiceError does not return, so the catch branches need no value and
        // phase 1 is skipped.
        try {
            return call();
        } catch (const QuillonError &error) {
            RaiseServiceError(error.message(), prefixed);
        } catch (const std::exception &error) {
            RaiseServiceError(QString::fromLocal8Bit(error.what()), prefixed);
        }
    };
    if constexpr (std::is_void_v<decltype(call())>) {
        guarded();
        NotifyCallState(1);
    } else {
        // The value is held so that phase 1 is reported before it is returned; a void result
        // cannot be held, hence the two branches.
        auto result = guarded();
        NotifyCallState(1);
        return result;
    }
}

qint32 TOperateInvoker::LogIn(const QString &RegKey, qint32 LangId, qint32 RanNum)
{
    return Invoke(true, [&] { return FOperation->LogIn(RegKey, LangId, RanNum); });
}

void TOperateInvoker::LogOut(qint32 UserId, qint32 RanNum)
{
    Invoke(true, [&] { FOperation->LogOut(UserId, RanNum); });
}

void TOperateInvoker::NotifyOnline(qint32 UserId, qint32 RanNum, qint32 OnlineIP, qint32 OnlinePort)
{
    Invoke(true, [&] { FOperation->NotifyOnline(UserId, RanNum, OnlineIP, OnlinePort); });
}

void TOperateInvoker::KeepOnline(qint32 UserId, qint32 RanNum)
{
    Invoke(true, [&] { FOperation->KeepOnline(UserId, RanNum); });
}

QString TOperateInvoker::GetUserInfo(qint32 UserId, qint32 RanNum)
{
    return Invoke(false, [&] { return FOperation->GetUserInfo(UserId, RanNum); });
}

qint32 TOperateInvoker::PutUserInfo(qint32 UserId, qint32 RanNum, const QString &UserData)
{
    return Invoke(false, [&] { return FOperation->PutUserInfo(UserId, RanNum, UserData); });
}

void TOperateInvoker::ModifySecuInfo(qint32 UserId, qint32 RanNum, const QString &Answer,
                                     TSecuProps SecuProperty, const QString &NewStr)
{
    Invoke(false,
           [&] { FOperation->ModifySecuInfo(UserId, RanNum, Answer, SecuProperty, NewStr); });
}

void TOperateInvoker::RebuildKey(qint32 UserId, qint32 RanNum)
{
    Invoke(false, [&] { FOperation->RebuildKey(UserId, RanNum); });
}

void TOperateInvoker::ResendAnwser(qint32 UserId, qint32 RanNum)
{
    Invoke(false, [&] { FOperation->ResendAnwser(UserId, RanNum); });
}

void TOperateInvoker::ResendKey(const QString &Domain, qint32 LangId)
{
    Invoke(false, [&] { FOperation->ResendKey(Domain, LangId); });
}

TMultiString TOperateInvoker::GetDomainList(const QString &Domain)
{
    return Invoke(false, [&] { return FOperation->GetDomainList(Domain); });
}

bool TOperateInvoker::CheckExist(const QString &Domain)
{
    return Invoke(false, [&] { return FOperation->CheckExist(Domain); });
}

qint32 TOperateInvoker::GetSeqByDomain(const QString &Domain)
{
    return Invoke(false, [&] { return FOperation->GetSeqByDomain(Domain); });
}
