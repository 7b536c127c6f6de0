#pragma once

#include <QString>

// The contract packs a.b.c.d as a + b*2^8 + c*2^16 + d*2^24, read as a signed 32-bit value.
class PackedIpv4
{
public:
    static QString toDotted(qint32 packed);
    // 0 for a text that is not a dotted IPv4 address.
    static qint32 fromDotted(const QString &dotted);
};
