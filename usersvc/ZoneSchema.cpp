/*
 * Supplies the SQL text for the tables the zone publisher works on and runs none of it. One list
 * holds the DNS server's tables in the chosen dialect, the other the service's bookkeeping tables.
 * Each list must be run from front to back, because a table comes before its indexes and domains
 * before the tables that refer to it. The publisher's queries spell out table and column names, so
 * a change to the columns of domains, records or the bookkeeping tables has to be made there too.
 */
#include "usersvc/ZoneSchema.h"

namespace {
// The columns are those the backends query; the two dialects differ only in types.
const char *const SQLiteTables[] = {
    "CREATE TABLE domains (id INTEGER PRIMARY KEY, name VARCHAR(255) NOT NULL COLLATE NOCASE,"
    " master VARCHAR(128) DEFAULT NULL, last_check INTEGER DEFAULT NULL,"
    " type VARCHAR(8) NOT NULL, notified_serial INTEGER DEFAULT NULL,"
    " account VARCHAR(40) DEFAULT NULL, options VARCHAR(65535) DEFAULT NULL,"
    " catalog VARCHAR(255) DEFAULT NULL)",
    "CREATE UNIQUE INDEX name_index ON domains(name)",
    "CREATE INDEX catalog_idx ON domains(catalog)",
    "CREATE TABLE records (id INTEGER PRIMARY KEY, domain_id INTEGER DEFAULT NULL,"
    " name VARCHAR(255) DEFAULT NULL, type VARCHAR(10) DEFAULT NULL,"
    " content VARCHAR(65535) DEFAULT NULL, ttl INTEGER DEFAULT NULL, prio INTEGER DEFAULT NULL,"
    " disabled BOOLEAN DEFAULT 0, ordername VARCHAR(255), auth BOOL DEFAULT 1,"
    " FOREIGN KEY(domain_id) REFERENCES domains(id) ON DELETE CASCADE ON UPDATE CASCADE)",
    "CREATE INDEX records_lookup_idx ON records(name, type)",
    "CREATE INDEX records_lookup_id_idx ON records(domain_id, name, type)",
    "CREATE INDEX records_order_idx ON records(domain_id, ordername)",
    "CREATE TABLE supermasters (ip VARCHAR(64) NOT NULL,"
    " nameserver VARCHAR(255) NOT NULL COLLATE NOCASE, account VARCHAR(40) NOT NULL)",
    "CREATE UNIQUE INDEX ip_nameserver_pk ON supermasters(ip, nameserver)",
    "CREATE TABLE comments (id INTEGER PRIMARY KEY, domain_id INTEGER NOT NULL,"
    " name VARCHAR(255) NOT NULL, type VARCHAR(10) NOT NULL, modified_at INT NOT NULL,"
    " account VARCHAR(40) DEFAULT NULL, comment VARCHAR(65535) NOT NULL,"
    " FOREIGN KEY(domain_id) REFERENCES domains(id) ON DELETE CASCADE ON UPDATE CASCADE)",
    "CREATE INDEX comments_idx ON comments(domain_id, name, type)",
    "CREATE INDEX comments_order_idx ON comments (domain_id, modified_at)",
    "CREATE TABLE domainmetadata (id INTEGER PRIMARY KEY, domain_id INT NOT NULL,"
    " kind VARCHAR(32) COLLATE NOCASE, content TEXT,"
    " FOREIGN KEY(domain_id) REFERENCES domains(id) ON DELETE CASCADE ON UPDATE CASCADE)",
    "CREATE INDEX domainmetaidindex ON domainmetadata(domain_id)",
    "CREATE TABLE cryptokeys (id INTEGER PRIMARY KEY, domain_id INT NOT NULL, flags INT NOT NULL,"
    " active BOOL, published BOOL DEFAULT 1, content TEXT,"
    " FOREIGN KEY(domain_id) REFERENCES domains(id) ON DELETE CASCADE ON UPDATE CASCADE)",
    "CREATE INDEX domainidindex ON cryptokeys(domain_id)",
    "CREATE TABLE tsigkeys (id INTEGER PRIMARY KEY, name VARCHAR(255) COLLATE NOCASE,"
    " algorithm VARCHAR(50) COLLATE NOCASE, secret VARCHAR(255))",
    "CREATE UNIQUE INDEX namealgoindex ON tsigkeys(name, algorithm)",
};

// The lower-case checks make PostgreSQL refuse a row named "A.test", so names have to be lowered
// before they are written. SQLite's domains table instead compares without regard to case, which
// makes "A.test" and "a.test" collide in its unique index. PostgreSQL also enforces the VARCHAR
// lengths, which SQLite does not: a record name of 256 characters fails only here. Record ids are
// 64-bit while domain ids are 32-bit. Index names share one namespace per schema, so a new index
// needs a name no other table's index has.
const char *const PostgreSQLTables[] = {
    "CREATE TABLE domains (id SERIAL PRIMARY KEY, name VARCHAR(255) NOT NULL,"
    " master VARCHAR(128) DEFAULT NULL, last_check INT DEFAULT NULL, type TEXT NOT NULL,"
    " notified_serial BIGINT DEFAULT NULL, account VARCHAR(40) DEFAULT NULL,"
    " options TEXT DEFAULT NULL, catalog TEXT DEFAULT NULL,"
    " CONSTRAINT c_lowercase_name CHECK (((name)::TEXT = LOWER((name)::TEXT))))",
    "CREATE UNIQUE INDEX name_index ON domains(name)",
    "CREATE INDEX catalog_idx ON domains(catalog)",
    "CREATE TABLE records (id BIGSERIAL PRIMARY KEY, domain_id INT DEFAULT NULL,"
    " name VARCHAR(255) DEFAULT NULL, type VARCHAR(10) DEFAULT NULL,"
    " content VARCHAR(65535) DEFAULT NULL, ttl INT DEFAULT NULL, prio INT DEFAULT NULL,"
    " disabled BOOL DEFAULT 'f', ordername VARCHAR(255), auth BOOL DEFAULT 't',"
    " CONSTRAINT domain_exists FOREIGN KEY(domain_id) REFERENCES domains(id) ON DELETE CASCADE,"
    " CONSTRAINT c_lowercase_name CHECK (((name)::TEXT = LOWER((name)::TEXT))))",
    "CREATE INDEX rec_name_index ON records(name)",
    "CREATE INDEX nametype_index ON records(name,type)",
    "CREATE INDEX domain_id ON records(domain_id)",
    "CREATE INDEX recordorder ON records (domain_id, ordername text_pattern_ops)",
    "CREATE TABLE supermasters (ip INET NOT NULL, nameserver VARCHAR(255) NOT NULL,"
    " account VARCHAR(40) NOT NULL, PRIMARY KEY(ip, nameserver))",
    "CREATE TABLE comments (id SERIAL PRIMARY KEY, domain_id INT NOT NULL,"
    " name VARCHAR(255) NOT NULL, type VARCHAR(10) NOT NULL, modified_at INT NOT NULL,"
    " account VARCHAR(40) DEFAULT NULL, comment VARCHAR(65535) NOT NULL,"
    " CONSTRAINT domain_exists FOREIGN KEY(domain_id) REFERENCES domains(id) ON DELETE CASCADE,"
    " CONSTRAINT c_lowercase_name CHECK (((name)::TEXT = LOWER((name)::TEXT))))",
    "CREATE INDEX comments_domain_id_idx ON comments (domain_id)",
    "CREATE INDEX comments_name_type_idx ON comments (name, type)",
    "CREATE INDEX comments_order_idx ON comments (domain_id, modified_at)",
    "CREATE TABLE domainmetadata (id SERIAL PRIMARY KEY,"
    " domain_id INT REFERENCES domains(id) ON DELETE CASCADE, kind VARCHAR(32), content TEXT)",
    "CREATE INDEX domainidmetaindex ON domainmetadata(domain_id)",
    "CREATE TABLE cryptokeys (id SERIAL PRIMARY KEY,"
    " domain_id INT REFERENCES domains(id) ON DELETE CASCADE, flags INT NOT NULL, active BOOL,"
    " published BOOL DEFAULT TRUE, content TEXT)",
    "CREATE INDEX domainidindex ON cryptokeys(domain_id)",
    "CREATE TABLE tsigkeys (id SERIAL PRIMARY KEY, name VARCHAR(255), algorithm VARCHAR(50),"
    " secret VARCHAR(255),"
    " CONSTRAINT c_lowercase_name CHECK (((name)::TEXT = LOWER((name)::TEXT))))",
    "CREATE UNIQUE INDEX namealgoindex ON tsigkeys(name, algorithm)",
};

// Taking the array by reference lets the compiler work out N, so a statement can be added without
// touching a count. The order of the array is kept.
template <size_t N> QStringList listOf(const char *const (&statements)[N])
{
    QStringList list;
    // One array element is one statement: adjacent literals join until a comma, so a comma left
    // out would fuse two statements into one string.
    for (const char *sql : statements)
        list.append(QString::fromLatin1(sql));
    return list;
}
} // namespace

// These statements fail if the tables exist, so the caller must first see that the database has
// neither domains nor records, as ZonePublisher::createSchema() does.
QStringList ZoneSchema::serverTables(Dialect dialect)
{
    return dialect == Dialect::SQLite ? listOf(SQLiteTables) : listOf(PostgreSQLTables);
}

// The primary key on record_id gives a record at most one owning account. A zone with no
// quillon_zones row counts as made elsewhere, and owner 0 means that no account owns it. Neither
// table refers to the server's tables by foreign key, so whoever deletes a record or zone must
// delete the matching row here as well.
QStringList ZoneSchema::serviceTables(Dialect dialect)
{
    // Both keys are copied from ids the server's tables hand out, so no automatic numbering is
    // needed, which is where the dialects would differ. IF NOT EXISTS leaves an existing table as
    // it is: a column added to the text below does not reach a database that already has the
    // table.
    Q_UNUSED(dialect);
    // Plain types that both databases take alike.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS quillon_owned (record_id BIGINT PRIMARY KEY,"
                       " sequence BIGINT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS quillon_owned_sequence"
                       " ON quillon_owned(sequence)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS quillon_zones (domain_id BIGINT PRIMARY KEY,"
                       " serial BIGINT NOT NULL, owner BIGINT NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS quillon_zones_owner ON quillon_zones(owner)"),
    };
}
