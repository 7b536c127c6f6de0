/*
 * Runs the user service behind a loopback HTTP server and records the calls it gets. Handle logs
 * each request, then answers with a set fault or passes the body to the dispatcher. Access to the
 * service stack goes through OnServiceThread, which queues a job for ServiceLoop and blocks until
 * it has run. FQueueLock guards the queue and the stop flag, FLock the recorded calls and faults;
 * neither is held while a job runs.
 */
#include "tests/session/ReferenceService.h"

#include "usersvc/AccountStore.h"
#include "usersvc/OutboxMailer.h"
#include "usersvc/RequestLog.h"
#include "usersvc/SoapDispatcher.h"
#include "usersvc/SystemClock.h"
#include "usersvc/UserServiceCore.h"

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

    // Members are built in this order, whatever the initialiser list says: Core is given the three
    // above it, and Dispatcher is given Core.
    AccountStore Store;
    OutboxMailer Mailer;
    SystemClock Clock;
    UserServiceCore Core;
    SoapDispatcher Dispatcher;
};

ReferenceService::ReferenceService()
{
    RequestLog::setEnabled(false);
    FThread = std::thread([this] { ServiceLoop(); });
    // Created last, since requests may arrive at once; the thread that takes their jobs is already
    // started.
    FServer = std::make_unique<LoopbackHttpServer>(
        [this](const LoopbackHttpRequest &request) { return Handle(request); });
}

ReferenceService::~ReferenceService()
{
    // The server goes first: a request arriving after the loop had ended would wait forever for
    // its job.
    FServer.reset();
    {
        std::lock_guard lock(FQueueLock);
        FStopping = true;
    }
    FQueueChanged.notify_all();
    FThread.join();
}

void ReferenceService::ServiceLoop()
{
    // Built here so that the database is opened, used and closed on this one thread.
    TStack stack(FDir);
    FStack = &stack;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(FQueueLock);
            FQueueChanged.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            // Stopping alone does not end the loop; jobs still queued run first, because their
            // callers are waiting.
            if (FQueue.empty())
                return;
            job = std::move(FQueue.front());
            FQueue.pop_front();
        }
        job();
    }
}

// Must not be called from within a job: the service thread would wait for itself.
void ReferenceService::OnServiceThread(const std::function<void(TStack &)> &work)
{
    std::mutex doneLock;
    std::condition_variable doneChanged;
    bool done = false;
    std::exception_ptr failure;
    {
        std::lock_guard lock(FQueueLock);
        // Capturing locals by reference is sound because this function does not return before the
        // job has set done.
        FQueue.push_back([&] {
            try {
                work(*FStack);
            } catch (...) {
                failure = std::current_exception();
            }
            // Held through the notification, so the caller cannot wake, return and destroy
            // doneChanged while it is still in use.
            std::lock_guard doneGuard(doneLock);
            done = true;
            doneChanged.notify_all();
        });
    }
    FQueueChanged.notify_all();
    std::unique_lock lock(doneLock);
    doneChanged.wait(lock, [&] { return done; });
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

// Applies to every later call of the operation until ClearFaults; a second fault for the same
// operation replaces the first.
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
        // Recorded before the fault check, so calls answered by a fault are listed too.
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
