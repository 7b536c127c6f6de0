#pragma once

#include "usersvc/Account.h"
#include "usersvc/SqlStatement.h"

#include <QSqlDatabase>
#include <QStringList>
#include <optional>

// Accounts, their sessions and the throttles' counts: in one SQLite file for one machine, or in
// PostgreSQL, which several instances share. Every statement is prepared once and bound, never
// spliced.
class AccountStore
{
public:
    AccountStore();
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    // A file path (created with mode 0600 when missing) or "postgresql:CONNINFO".
    void open(const QString &target);
    // The target names a database that other instances may share.
    static bool isShared(const QString &target);
    bool isShared() const { return FShared; }
    void close();
    // The open connection, for tables that live beside the accounts.
    QSqlDatabase database() const;

    // For AccountTransaction; its transactions take the write lock at once.
    SqlConnection &connection() { return FSql; }

    // The new account's sequence; 0, with nothing stored, when another account has the domain.
    // On PostgreSQL the transaction is spoilt then: the caller ends it.
    qint64 insert(const Account &account);
    qint64 count();
    std::optional<Account> find(qint64 sequence);
    std::optional<Account> findByDomain(const QString &domain);
    // Unfinished accounts that no session is creating any more.
    QList<qint64> pendingWithoutSession();
    QList<qint64> sequencesWithDomain();
    QStringList domainsWithPrefix(const QString &prefix, int limit);
    // Another account's domain lies below domain.
    bool hasDomainBelow(const QString &domain, qint64 except);
    // Accounts whose key is not delivered yet: all, or those made from one address bucket.
    qint64 countUnfinished();
    qint64 countUnfinishedFrom(const QString &bucket);
    QList<qint64> unfinishedCreatedBefore(qint64 time);

    void setOnline(qint64 sequence, const QString &address, int port, qint64 time,
                   const QString &seenAddress = QString());
    // The heartbeat of the live session (user id and number, seen after liveAfter): the
    // account, or nothing when there is no such session. Only reads while the addresses are
    // those stored and the session's time stamp is recent; otherwise moves the time stamp to
    // now and stores the addresses, raising the account's change. When nothing was written
    // and nothing is left to publish, only the sequence, the addresses and the changes are
    // filled in.
    std::optional<Account> heartbeat(qint32 userId, qint32 ranNum, qint64 now, qint64 liveAfter,
                                     const QString &address, int port, const QString &seenAddress);
    void setLastReport(qint64 sequence, qint64 time);
    // The account's records as of change are published.
    void setPublished(qint64 sequence, qint64 change);
    // Every account publishes again at its next heartbeat (settings may differ after a start).
    void setAllUnpublished();
    void setOffline(qint64 sequence);
    // Accounts that are online with no session left (after a restart that lost them).
    void setOfflineWithoutSession();
    void setSecret(qint64 sequence, const QString &secret);
    void setSecurity(qint64 sequence, const QString &email, const QString &question,
                     const QString &answer);
    // False, with nothing stored, when another account has the domain.
    bool setProfile(qint64 sequence, const QString &domain, const QString &email,
                    const QString &userName, const QString &userInfo);
    void setLanguage(qint64 sequence, int language);
    void setKeyPending(qint64 sequence, bool pending);
    void setApprovedDomain(qint64 sequence, const QString &domain);
    void remove(qint64 sequence);

private:
    std::optional<Account> fetchOne(SqlStatement statement);
    QList<qint64> fetchSequences(SqlStatement statement);
    qint64 fetchCount(SqlStatement statement);
    void createSchema();
    const char *dialect(const char *sqlite, const char *postgres) const;
    void addMissingColumns();

    QString FConnectionName;
    SqlConnection FSql;
    bool FShared = false;
};

// Rolls back unless committed: one operation, one transaction.
class AccountTransaction : public SqlTransaction
{
public:
    explicit AccountTransaction(AccountStore &store) : SqlTransaction(store.connection()) {}
};
