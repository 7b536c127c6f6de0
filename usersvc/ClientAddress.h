#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

// Who a request comes from: the peer, or the address a trusted proxy forwarded. Counts and
// limits keep their tallies per "bucket": an IPv4 address, or the /64 of an IPv6 address
// (one host usually holds the whole /64).
class ClientAddress
{
public:
    ClientAddress() = default;
    explicit ClientAddress(const QList<QPair<QHostAddress, int>> &trustedProxies)
        : FTrusted(trustedProxies)
    {}

    // "ADDRESS[/PREFIX],..."; false when an item is not an address or subnet.
    static bool parseProxies(const QString &text, QList<QPair<QHostAddress, int>> *out);

    // The client's address: the peer's, unless the peer is a trusted proxy and the forwarded
    // list (every X-Forwarded-For value, comma-joined) names one; then the nearest entry that
    // is not itself a trusted proxy.
    QHostAddress resolve(const QHostAddress &peer, const QByteArray &forwardedFor) const;
    bool isTrusted(const QHostAddress &address) const;

    // IPv4-mapped IPv6 as plain IPv4; scope ids dropped.
    static QHostAddress normalized(const QHostAddress &address);
    // The tally key of an address given as text; the text itself when it is no address.
    static QString bucketOf(const QString &address);

private:
    QList<QPair<QHostAddress, int>> FTrusted;
};
