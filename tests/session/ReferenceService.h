#pragma once

#include "tests/soap/support/LoopbackHttpServer.h"
#include "tests/soap/support/LoopbackSoap.h"
#include "usersvc/Account.h"

#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The reference user service on a loopback port, with every call it receives recorded. A fault
// set for an operation replaces the service's reply to it, for failures that a real service
// cannot be made to produce on demand. The service keeps to a thread of its own (its database
// connection belongs to one thread); the HTTP side and the test hand it work through a queue
// guarded by standard primitives, which ThreadSanitizer can follow.
class ReferenceService
{
public:
    ReferenceService();
    ~ReferenceService();

    // "127.0.0.1:port", the form a service host takes in the profiles.
    QString Host() const { return FServer->hostAndPort(); }
    // A new account at the service; returns its key.
    QString AddAccount(const QString &domain);

    std::optional<Account> FindAccount(qint64 sequence);
    int SessionCount();

    // Names of the operations received, in order.
    QStringList Operations() const;
    QList<LoopbackSoapCall> Calls() const;
    void ClearCalls();

    void SetFault(const QString &operation, const LoopbackHttpReply &reply);
    void ClearFaults();

private:
    struct TStack;

    LoopbackHttpReply Handle(const LoopbackHttpRequest &request);
    // Runs work on the service's thread and waits for it; its exception comes back here.
    void OnServiceThread(const std::function<void(TStack &)> &work);
    void ServiceLoop();

    QTemporaryDir FDir;
    std::mutex FQueueLock;
    std::condition_variable FQueueChanged;
    std::deque<std::function<void()>> FQueue;
    bool FStopping = false;
    TStack *FStack = nullptr; // used on the service thread only
    std::thread FThread;
    mutable QMutex FLock;
    QList<LoopbackSoapCall> FCalls;
    QHash<QString, LoopbackHttpReply> FFaults;
    std::unique_ptr<LoopbackHttpServer> FServer;
};
