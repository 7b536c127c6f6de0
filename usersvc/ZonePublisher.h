#pragma once

#include "usersvc/IZonePublisher.h"
#include "usersvc/PublishSettings.h"
#include "usersvc/SqlStatement.h"
#include "usersvc/ZoneSchema.h"

class IClock;

// Writes the accounts' zones into the tables of the DNS server's generic SQL backends, in one
// SQLite file or in PostgreSQL. Each change is one transaction that also raises the serial of
// every zone it touched.
class ZonePublisher : public IZonePublisher
{
public:
    ZonePublisher(const PublishSettings &settings, const IClock &clock);
    ~ZonePublisher() override;
    ZonePublisher(const ZonePublisher &) = delete;
    ZonePublisher &operator=(const ZonePublisher &) = delete;

    // Connects, creates the tables when the database has none, and makes sure every free parent
    // zone exists. Throws QuillonError.
    void open();

    void publish(const Account &account, const AccountRecords::ForeignName &foreign) override;
    void withdraw(qint64 sequence) override;
    void batch(const std::function<void()> &work) override;
    bool isForeignName(const QString &name) override;

    // "sqlite:FILE" or "postgresql:CONNINFO" is well formed.
    static bool isValidTarget(const QString &target);

private:
    struct Owned
    {
        QString zone;
        ZoneRecord record;
        qint64 id = 0;
        qint64 domainId = 0;
    };

    void connectDatabase();
    void publishOnce(const Account &account, const AccountRecords::ForeignName &foreign);
    bool isForeignNameOnce(const QString &name);
    void createSchema();
    QList<Owned> owned(qint64 sequence);
    bool updateInPlace(const QList<Owned> &have, const AccountRecords &wanted);
    void replace(const Account &account, const AccountRecords &wanted);
    void lockAccount(qint64 sequence);
    qint64 ensureZone(const QString &zone, qint64 owner);
    void insertOwned(qint64 sequence, qint64 domainId, const ZoneRecord &record);
    QSet<qint64> removeOwned(qint64 sequence);
    QSet<qint64> dropOwnZones(qint64 sequence, const QString &keep);
    void raiseSerial(qint64 domainId);
    QString soaContent(const QString &zone, qint64 serial) const;

    PublishSettings FSettings;
    const IClock &FClock;
    ZoneSchema::Dialect FDialect = ZoneSchema::Dialect::SQLite;
    QString FConnectionName;
    SqlConnection FSql;
};
