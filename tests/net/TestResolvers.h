#pragma once

#include "host/net/IHostResolver.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>

// Answers from a table of names; any other name fails. Never asks a name server.
class TTableResolver : public IHostResolver
{
public:
    explicit TTableResolver(QHash<QString, quint32> table) : FTable(std::move(table)) {}
    int Lookup(const QString &host, QObject *context, TResultProc done) override;
    void Cancel(int id) override;

private:
    QHash<QString, quint32> FTable;
    QSet<int> FCancelled;
    int FNextId = 1;
};

// Records every name passed to the inner resolver. The log outlives the resolver, which the
// detector owns.
class TCountingResolver : public IHostResolver
{
public:
    TCountingResolver(std::unique_ptr<IHostResolver> inner, std::shared_ptr<QStringList> log)
        : FInner(std::move(inner)), FLog(std::move(log))
    {}
    int Lookup(const QString &host, QObject *context, TResultProc done) override
    {
        FLog->append(host);
        return FInner->Lookup(host, context, std::move(done));
    }
    void Cancel(int id) override { FInner->Cancel(id); }

private:
    std::unique_ptr<IHostResolver> FInner;
    std::shared_ptr<QStringList> FLog;
};

// 127.0.0.<last> in network byte order, as a resolver answers it.
quint32 LoopbackAddress(quint8 last = 1);
