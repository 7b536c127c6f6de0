#pragma once

#include <QString>

// One row of the DNS server's records table, names in lower case without the final dot.
struct ZoneRecord
{
    QString name;
    QString type;
    QString content;
    int ttl = 0;
    int priority = 0;

    friend bool operator==(const ZoneRecord &, const ZoneRecord &) = default;
};
