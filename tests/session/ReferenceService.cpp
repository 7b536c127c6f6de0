#include "ReferenceService.h"

#include "AccountStore.h"
#include "OutboxMailer.h"
#include "RequestLog.h"
#include "SoapDispatcher.h"
#include "SystemClock.h"
#include "UserServiceCore.h"

#include <QMutexLocker>
#include <exception>

struct ReferenceService::TStack
{
    explicit TStack(const QTemporaryDir &dir)
        : Mailer(dir.filePath(QStringLiteral("outbox"))), Core(Store, Mailer, Clock),
          Dispatcher(Core)
    {
        Store.open(dir.filePath(QStringLiteral("accounts.db")));
    }

    AccountStore Store;
    OutboxMailer Mailer;
    SystemClock Clock;
    UserServiceCore Core;
    SoapDispatcher Dispatcher;
};

ReferenceService::ReferenceService()
{
    RequestLog::setEnabled(false);
    FContext = new QObject;
    FContext->moveToThread(&FThread);
    FThread.start();
    OnServiceThread([this](TStack &) {});
    FServer = std::make_unique<LoopbackHttpServer>(
        [this](const LoopbackHttpRequest &request) { return Handle(request); });
}

ReferenceService::~ReferenceService()
{
    FServer.reset();
    QMetaObject::invokeMethod(
        FContext, [this] { FStack.reset(); }, Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
    delete FContext;
}

void ReferenceService::OnServiceThread(const std::function<void(TStack &)> &work)
{
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        FContext,
        [&] {
            try {
                if (!FStack)
                    FStack = std::make_unique<TStack>(FDir);
                work(*FStack);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

QString ReferenceService::AddAccount(const QString &domain)
{
    QString key;
    OnServiceThread([&](TStack &stack) {
        key = stack.Core.addAccount(domain, QStringLiteral("owner@") + domain,
                                    QStringLiteral("Owner"), QStringLiteral("Question"),
                                    QStringLiteral("Answer"));
    });
    return key;
}

std::optional<Account> ReferenceService::FindAccount(qint64 sequence)
{
    std::optional<Account> account;
    OnServiceThread([&](TStack &stack) { account = stack.Store.find(sequence); });
    return account;
}

int ReferenceService::SessionCount()
{
    int count = 0;
    OnServiceThread([&](TStack &stack) { count = stack.Core.sessionCount(); });
    return count;
}

QStringList ReferenceService::Operations() const
{
    QMutexLocker lock(&FLock);
    QStringList names;
    for (const LoopbackSoapCall &call : FCalls)
        names.append(call.operation);
    return names;
}

QList<LoopbackSoapCall> ReferenceService::Calls() const
{
    QMutexLocker lock(&FLock);
    return FCalls;
}

void ReferenceService::ClearCalls()
{
    QMutexLocker lock(&FLock);
    FCalls.clear();
}

void ReferenceService::SetFault(const QString &operation, const LoopbackHttpReply &reply)
{
    QMutexLocker lock(&FLock);
    FFaults.insert(operation, reply);
}

void ReferenceService::ClearFaults()
{
    QMutexLocker lock(&FLock);
    FFaults.clear();
}

LoopbackHttpReply ReferenceService::Handle(const LoopbackHttpRequest &request)
{
    const LoopbackSoapCall call = parseSoapCall(request.body);
    {
        QMutexLocker lock(&FLock);
        FCalls.append(call);
        if (const auto fault = FFaults.constFind(call.operation); fault != FFaults.constEnd())
            return *fault;
    }
    SoapDispatcher::Reply reply;
    OnServiceThread([&](TStack &stack) { reply = stack.Dispatcher.dispatch(request.body); });
    LoopbackHttpReply out;
    out.status = reply.status;
    out.reason = reply.status == 200 ? "OK" : "Internal Server Error";
    out.body = reply.body;
    return out;
}
