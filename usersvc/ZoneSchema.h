#pragma once

#include <QStringList>

// The tables that the DNS server's generic SQL backends read, and the service's own
// bookkeeping beside them: which rows each account wrote, and each zone's serial.
class ZoneSchema
{
public:
    enum class Dialect
    {
        SQLite,
        PostgreSQL
    };

    // The server's tables, for a database that has none yet.
    static QStringList serverTables(Dialect dialect);
    // The service's own tables; safe to run on every start.
    static QStringList serviceTables(Dialect dialect);
};
