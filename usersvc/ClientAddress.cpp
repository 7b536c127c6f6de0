/*
 * Works out which address a request counts under. parseProxies() turns the configured text into
 * the subnets that isTrusted() searches, and resolve() uses isTrusted() to decide how far to
 * believe a forwarded list. Both sides of each comparison pass through normalized(), because an
 * IPv4 address and its IPv6-mapped form would otherwise not match.
 */
#include "usersvc/ClientAddress.h"

#include <QStringList>

bool ClientAddress::parseProxies(const QString &text, QList<QPair<QHostAddress, int>> *out)
{
    QList<QPair<QHostAddress, int>> list;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts)) {
        const QString t = item.trimmed();
        QPair<QHostAddress, int> subnet;
        if (t.contains(u'/')) {
            subnet = QHostAddress::parseSubnet(t);
        } else {
            const QHostAddress a(t);
            subnet = {a, a.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128};
        }
        if (subnet.first.isNull() || subnet.second < 0)
            return false;
        // A mapped subnet becomes an IPv4 one, so its prefix must lose the 96 leading bits: /104
        // turns into /8. A bare mapped address goes from 128 to 32 the same way.
        subnet.first = normalized(subnet.first);
        if (subnet.first.protocol() == QAbstractSocket::IPv4Protocol && subnet.second > 32)
            subnet.second -= 96;
        list.append(subnet);
    }
    *out = list;
    return true;
}

QHostAddress ClientAddress::normalized(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QHostAddress(v4);
    QHostAddress plain = address;
    plain.setScopeId(QString());
    return plain;
}

bool ClientAddress::isTrusted(const QHostAddress &address) const
{
    const QHostAddress a = normalized(address);
    for (const auto &subnet : FTrusted)
        if (a.isInSubnet(subnet))
            return true;
    return false;
}

QHostAddress ClientAddress::resolve(const QHostAddress &peer, const QByteArray &forwardedFor) const
{
    const QHostAddress direct = normalized(peer);
    if (forwardedFor.isEmpty() || !isTrusted(direct))
        return direct;
    // The rightmost entries were added by our own proxies; the first one they did not add is
    // the client as the outermost trusted proxy saw it.
    const QList<QByteArray> hops = forwardedFor.split(',');
    // With entries X, C, P and only P trusted, P is skipped and C returned; X is never looked at,
    // since the client could have written it. An unreadable entry ends the walk with the peer's
    // address, and if all entries are trusted the leftmost one is used.
    for (qsizetype i = hops.size() - 1; i >= 0; --i) {
        QByteArray hop = hops[i].trimmed();
        if (hop.startsWith('[') && hop.contains(']'))
            hop = hop.mid(1, hop.indexOf(']') - 1);
        const QHostAddress a(QString::fromLatin1(hop));
        if (a.isNull())
            return direct;
        if (i == 0 || !isTrusted(a))
            return normalized(a);
    }
    return direct;
}

QString ClientAddress::bucketOf(const QString &address)
{
    const QHostAddress a = normalized(QHostAddress(address));
    if (a.protocol() == QAbstractSocket::IPv4Protocol)
        return a.toString();
    if (a.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    Q_IPV6ADDR bytes = a.toIPv6Address();
    // Clears the lower 64 bits, so addresses that differ only in their host part share a key.
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}
