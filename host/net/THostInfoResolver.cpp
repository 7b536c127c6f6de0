#include "host/net/THostInfoResolver.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QtEndian>

namespace {

// The probe socket is IPv4, so an answer that starts with an IPv6 address still counts when an
// IPv4 one follows.
quint32 FirstIPv4(const QHostInfo &info)
{
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return qToBigEndian(address.toIPv4Address());
    }
    return 0;
}

} // namespace

int THostInfoResolver::Lookup(const QString &host, QObject *context, TResultProc done)
{
    return QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo &info) {
        const quint32 address = info.error() == QHostInfo::NoError ? FirstIPv4(info) : 0;
        done(address != 0, address);
    });
}

void THostInfoResolver::Cancel(int id)
{
    QHostInfo::abortHostLookup(id);
}
