/*
 * Checks transactions, error reporting, value binding and reconnecting of SqlConnection against
 * real databases. SqlFixture gives a test its own SQLite file; SqlReconnectTest starts a
 * PostgreSQL cluster, since losing a connection takes a server process that can be ended. Both
 * register a named Qt connection, attach it to a SqlConnection and take the two apart in the
 * opposite order. Expected contents build up within a test, so its blocks depend on the ones
 * before them.
 */
#include "usersvc/SqlStatement.h"
#include "common/QuillonError.h"
#include "tests/usersvc/PostgresCluster.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {
// A real SQLite file with one table whose name is unique, behind a SqlConnection.
class SqlFixture
{
public:
    // Qt keeps connections in a global table by name; the object's address in the name keeps
    // fixtures that live at the same time apart.
    explicit SqlFixture(const QString &beginStatement)
        : FName(QStringLiteral("sql-statement-test-%1").arg(quintptr(this), 0, 16)),
          FSql(QStringLiteral("test error: "), QStringLiteral("Fixed message"))
    {
        {
            // The handle lives in this inner block so that no copy of it is left over when the
            // destructor removes the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
            db.setDatabaseName(FDir.filePath(QStringLiteral("test.sqlite")));
            EXPECT_TRUE(db.open());
        }
        // The false asks for the connection without opening it, as it is open already.
        FSql.attach(QSqlDatabase::database(FName, false));
        // Without a begin statement the connection keeps to the driver's own transaction calls.
        if (!beginStatement.isEmpty())
            FSql.setBeginStatement(beginStatement);
        FSql.execAll({QStringLiteral("CREATE TABLE t (name TEXT NOT NULL UNIQUE, note TEXT)")});
    }
    ~SqlFixture()
    {
        // removeDatabase() wants no handle still in use, so the connection is detached and closed
        // first. The file's folder goes last, when the members are destroyed.
        FSql.detach();
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }

    SqlConnection &sql() { return FSql; }
    // The name column is UNIQUE, so adding a name twice throws QuillonError; the nested
    // transaction test depends on that.
    void add(const QString &name)
    {
        FSql.prepare("INSERT INTO t (name) VALUES (?)").bind(name).execute();
    }
    QStringList names()
    {
        QStringList result;
        FSql.prepare("SELECT name FROM t ORDER BY name").forEachRow([&](SqlStatement &row) {
            result.append(row.value(0).toString());
        });
        return result;
    }

private:
    QTemporaryDir FDir;
    QString FName;
    SqlConnection FSql;
};

// The driver's transactions, and SQLite's BEGIN IMMEDIATE statement.
class SqlTransactionTest : public testing::TestWithParam<const char *>
{
};
} // namespace

TEST_P(SqlTransactionTest, RollsBackUnlessCommittedAndNestsIntoTheOutermost)
{
    SqlFixture db{QString::fromLatin1(GetParam())};
    {
        // This one leaves its scope without commit(), which must undo the insert.
        SqlTransaction tx(db.sql());
        db.add(QStringLiteral("dropped"));
    }
    {
        SqlTransaction tx(db.sql());
        db.add(QStringLiteral("kept"));
        tx.commit();
    }
    EXPECT_EQ(db.names(), QStringList{QStringLiteral("kept")});

    // An inner commit does not end the outer transaction: its rollback drops both.
    {
        SqlTransaction outer(db.sql());
        db.add(QStringLiteral("outer"));
        {
            SqlTransaction inner(db.sql());
            db.add(QStringLiteral("inner"));
            // The inner commit succeeds, yet the outer transaction ends without one, so neither
            // "outer" nor "inner" may remain.
            inner.commit();
        }
    }
    EXPECT_EQ(db.names(), QStringList{QStringLiteral("kept")});

    // A failure inside an inner transaction, caught outside it, leaves the outer one whole.
    {
        SqlTransaction outer(db.sql());
        db.add(QStringLiteral("first"));
        try {
            SqlTransaction inner(db.sql());
            // "kept" was committed by the second block above, so this insert breaks the UNIQUE
            // rule and throws. The inner transaction is then unwound uncommitted, and the two
            // lines after it are not reached.
            db.add(QStringLiteral("kept"));
            inner.commit();
            ADD_FAILURE() << "a duplicate name was accepted";
        } catch (const QuillonError &) {
        }
        // The outer transaction must still accept work and commit: "first" and "second" join the
        // existing "kept".
        db.add(QStringLiteral("second"));
        outer.commit();
    }
    EXPECT_EQ(db.names(), (QStringList{QStringLiteral("first"), QStringLiteral("kept"),
                                       QStringLiteral("second")}));

    // A rollback that ends a read still in progress.
    {
        SqlTransaction tx(db.sql());
        db.add(QStringLiteral("third"));
        SqlStatement read = db.sql().prepare("SELECT name FROM t");
        read.run();
        // One row is fetched and the rest left unread, so the SELECT is unfinished when the scope
        // ends.
        ASSERT_TRUE(read.next());
    }
    EXPECT_FALSE(db.names().contains(QStringLiteral("third")));
}

// The whole test runs once per value; the empty string selects the driver's transactions.
INSTANTIATE_TEST_SUITE_P(Modes, SqlTransactionTest, testing::Values("", "BEGIN IMMEDIATE"));

TEST(SqlStatementTest, ErrorsCarryTheFixedMessageAndNoValue)
{
    SqlFixture db{QString()};
    db.add(QStringLiteral("taken"));
    // The value is bound in the cases below and also written out in the trigger's message, so it
    // could reach the log by either way.
    const QString secret = QStringLiteral("s3cret-answer");
    // A trigger's message spread over lines, as PostgreSQL's DETAIL lines quote values.
    db.sql().execAll({QStringLiteral("CREATE TRIGGER guard BEFORE UPDATE ON t BEGIN"
                                     " SELECT RAISE(ABORT, 'refused\nDETAIL: value s3cret-answer');"
                                     " END")});

    const struct
    {
        const char *what;
        std::function<void()> run;
    } cases[] = {
        {"constraint",
         [&] {
             // "taken" is stored already, so the insert fails on the name while the note carries
             // the secret.
             db.sql()
                 .prepare("INSERT INTO t (name, note) VALUES (?, ?)")
                 .bind(QStringLiteral("taken"), secret)
                 .execute();
         }},
        {"multi-line driver text",
         [&] { db.sql().prepare("UPDATE t SET note = ?").bind(secret).execute(); }},
        {"prepare", [&] { db.sql().prepare("SELECT nothing FROM nowhere"); }},
        {"no returned row",
         [&] { db.sql().prepare("SELECT rowid FROM t WHERE name = ?").bind(secret).returnedId(); }},
    };
    // Stderr is captured anew for each case, so the log that is checked belongs to that case
    // alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const QuillonError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Fixed message"));
        }
        const std::string log = testing::internal::GetCapturedStderr();
        // The prefix proves that the failure was logged at all; without this check an empty log
        // would pass the next one.
        EXPECT_NE(log.find("test error: "), std::string::npos) << log;
        // Only the beginning of the value is searched for, so a shortened copy of it fails too.
        EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    }
}

TEST(SqlStatementTest, BindsInOrderOrByNameAndReadsBack)
{
    SqlFixture db{QString()};
    // The names are bound in the opposite order to the columns, which shows that the name decides
    // and not the position.
    db.sql()
        .prepare("INSERT INTO t (name, note) VALUES (:name, :note)")
        .bindName(QStringLiteral(":note"), sqlNullable(QString()))
        .bindName(QStringLiteral(":name"), QStringLiteral("named"))
        .execute();
    db.sql()
        .prepare("INSERT INTO t (name, note) VALUES (?, ?)")
        .bind(QStringLiteral("plain"), sqlText(QString()))
        .execute();

    // Only the nullable form turns a missing text into NULL.
    QStringList nullNotes;
    db.sql().prepare("SELECT name FROM t WHERE note IS NULL").forEachRow([&](SqlStatement &row) {
        nullNotes.append(row.value(0).toString());
    });
    EXPECT_EQ(nullNotes, QStringList{QStringLiteral("named")});
    EXPECT_FALSE(
        db.sql().prepare("SELECT 1 FROM t WHERE name = ?").bind(QStringLiteral("none")).exists());
    // With no row to read, scalar() gives an invalid QVariant.
    EXPECT_FALSE(db.sql()
                     .prepare("SELECT note FROM t WHERE name = ?")
                     .bind(QStringLiteral("none"))
                     .scalar()
                     .isValid());
    // A statement in hand stays usable while many others are prepared.
    SqlStatement held = db.sql().prepare("SELECT COUNT(*) FROM t WHERE name <> ?");
    // The number makes each text different, so a hundred separate statements are prepared while
    // the first one is held.
    for (int i = 0; i < 100; ++i)
        db.sql().prepare(QStringLiteral("SELECT %1").arg(i)).execute();
    // Two rows, "named" and "plain", differ from "none".
    EXPECT_EQ(held.bind(QStringLiteral("none")).scalar().toInt(), 2);

    // Quotes in a bound value stay data.
    db.add(QStringLiteral("x'); DROP TABLE t; --"));
    // The table still exists and holds the two earlier rows plus the one with the quotes in its
    // name.
    EXPECT_EQ(db.names().size(), 3);
}

namespace {
// A SqlConnection on a throwaway PostgreSQL cluster, and a second connection that ends the
// first one's server process, as a restart or a fail-over would.
class SqlReconnectTest : public testing::Test
{
protected:
    // Skips where the Qt driver or the server is absent, so the suite also runs on machines
    // without PostgreSQL.
    void SetUp() override
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")) ||
            !PostgresCluster::missing().isEmpty())
            GTEST_SKIP() << "PostgreSQL is not installed";
        ASSERT_TRUE(FCluster.start()) << FCluster.error().toStdString();
        for (const QString &name : {Served, Killer}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            // The driver passes its connect options on to libpq, so the key=value string can be
            // given here whole.
            db.setConnectOptions(FCluster.conninfo());
            ASSERT_TRUE(db.open());
        }
        FSql.attach(QSqlDatabase::database(Served, false));
        FSql.execAll({QStringLiteral("CREATE TABLE t (n INTEGER)")});
    }
    // GoogleTest calls this after a skipped or failed SetUp() as well, so it has to cope with
    // connections that were never added.
    void TearDown() override
    {
        FSql.detach();
        for (const QString &name : {Served, Killer}) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    void loseConnection()
    {
        // The process number is asked for over FSql itself, so it names the server process behind
        // that connection. The other connection ends it, and FSql meets the loss at its next
        // statement.
        const QVariant pid = FSql.prepare("SELECT pg_backend_pid()").scalar();
        QSqlQuery kill(QSqlDatabase::database(Killer, false));
        ASSERT_TRUE(kill.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.toInt())));
    }
    // Counts over the second connection, which sees committed rows only and leaves FSql's state
    // alone. A failed query gives -1, which no expected count equals.
    qint64 rows()
    {
        QSqlQuery q(QSqlDatabase::database(Killer, false));
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM t")) && q.next() ? q.value(0).toLongLong()
                                                                           : -1;
    }

    const QString Served = QStringLiteral("reconnect-served");
    const QString Killer = QStringLiteral("reconnect-killer");
    // Declared before FSql, so the cluster is destroyed after the connection that uses it.
    PostgresCluster FCluster;
    SqlConnection FSql{QStringLiteral("test error: "), QStringLiteral("Fixed message")};
};
} // namespace

TEST_F(SqlReconnectTest, RunsAgainOnlyWhenNothingCanHaveBeenCommitted)
{
    const auto insert = [&] { FSql.prepare("INSERT INTO t VALUES (1)").execute(); };
    const auto count = [&] { return FSql.prepare("SELECT COUNT(*) FROM t").scalar().toLongLong(); };
    int runs = 0;

    // A read: run again on a new connection.
    EXPECT_EQ(FSql.retryOnce([&] {
        // The first run loses the connection and its count() fails; the second skips the loss and
        // returns 0 from the empty table.
        if (++runs == 1)
            loseConnection();
        return count();
    }),
              0);
    EXPECT_EQ(runs, 2);

    // A transaction that the loss rolled back: run again, its row stored once.
    runs = 0;
    FSql.retryOnce([&] {
        SqlTransaction tx(FSql);
        insert();
        if (++runs == 1)
            loseConnection();
        // The dead connection shows here, before commit() is reached, so it is certain that
        // nothing was stored and a second run is allowed.
        count();
        tx.commit();
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(rows(), 1);

    // A write that was committed before the loss: never applied a second time.
    runs = 0;
    EXPECT_THROW(FSql.retryOnce([&] {
        ++runs;
        // Outside a transaction the insert is committed at once. Running the block again would
        // store a second row, so the error must come out and runs stay at 1.
        insert();
        loseConnection();
        count();
    }),
                 QuillonError);
    EXPECT_EQ(runs, 1);
    // One row from the transaction above and one from this block.
    EXPECT_EQ(rows(), 2);
    // The next call finds a new connection.
    EXPECT_EQ(FSql.retryOnce(count), 2);
}
