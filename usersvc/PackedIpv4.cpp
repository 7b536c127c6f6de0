#include "usersvc/PackedIpv4.h"

#include <QHostAddress>

QString PackedIpv4::toDotted(qint32 packed)
{
    const quint32 v = quint32(packed);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v & 0xff)
        .arg((v >> 8) & 0xff)
        .arg((v >> 16) & 0xff)
        .arg((v >> 24) & 0xff);
}

qint32 PackedIpv4::fromDotted(const QString &dotted)
{
    bool ok = false;
    const quint32 hostOrder = QHostAddress(dotted).toIPv4Address(&ok);
    if (!ok)
        return 0;
    // Host order puts the first number in the top byte; the packing wants it at the bottom.
    const quint32 packed = ((hostOrder >> 24) & 0xff) | (((hostOrder >> 16) & 0xff) << 8) |
                           (((hostOrder >> 8) & 0xff) << 16) | ((hostOrder & 0xff) << 24);
    return qint32(packed);
}
