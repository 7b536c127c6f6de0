#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Asynchronous name lookup behind an interface, so that a failed lookup can be caused without
// asking a real name server.
class IHostResolver
{
public:
    // ok false: the name could not be resolved to an IPv4 address. address: IPv4 in network byte
    // order, 0 on failure.
    using TResultProc = std::function<void(bool ok, quint32 address)>;

    virtual ~IHostResolver() = default;

    // Starts a lookup and returns its id. done runs later on the calling thread's event loop, never
    // from within Lookup, and never once context is gone.
    virtual int Lookup(const QString &host, QObject *context, TResultProc done) = 0;
    // The lookup's done will not run.
    virtual void Cancel(int id) = 0;
};
