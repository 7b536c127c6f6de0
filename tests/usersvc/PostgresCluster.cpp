/*
 * Drives initdb and pg_ctl to create, start, stop and restart a PostgreSQL server whose data, log
 * and socket live in one temporary folder. The constructor only reserves a port number; start()
 * must come first, since it creates the data folder that startAgain() reuses. Commands go through
 * run(), which switches to the postgres account when the caller is root and records the output of
 * a failure for error(). FStarted tells whether there is a server to stop, and the destructor
 * relies on it.
 */
#include "tests/usersvc/PostgresCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace {
QString binDir()
{
    // The newest installed server version.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                               .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Compared as numbers, because by name "9" would come after "16". A folder name that is not a
    // whole number counts as 0 and sorts to the front.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return versions.isEmpty() ? QString()
                              : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
}

bool asRoot()
{
    return ::geteuid() == 0;
}
} // namespace

QString PostgresCluster::missing()
{
    const QString bin = binDir();
    if (bin.isEmpty() || !QFile::exists(bin + QStringLiteral("/initdb")))
        return QStringLiteral("initdb (postgresql)");
    if (asRoot() && !::getpwnam("postgres"))
        return QStringLiteral("the postgres account");
    return QString();
}

PostgresCluster::PostgresCluster()
{
    // The probe gives its port up when the constructor returns, so the server can bind it. FPort
    // stays 0 if listening failed.
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, 0))
        FPort = probe.serverPort();
}

PostgresCluster::~PostgresCluster()
{
    // The data is about to be deleted, so the immediate mode skips the orderly shutdown work. This
    // runs before FDir is destroyed and its folder removed.
    if (FStarted)
        run(binDir() + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("stop")});
}

bool PostgresCluster::run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The "--" ends runuser's own options, so that arguments such as -D reach the program.
    if (asRoot())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                            program} +
                    arguments);
    else
        p.start(program, arguments);
    // A program that cannot be started, runs past two minutes, crashes or exits non-zero is a
    // failure alike. FError holds the latest one and is not cleared by a later success.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        FError = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

bool PostgresCluster::start()
{
    // The temporary folder belongs to root and is closed to others, so initdb under the postgres
    // account could not write in it without this change of owner.
    if (asRoot()) {
        const passwd *pw = ::getpwnam("postgres");
        if (!pw ||
            ::chown(QFile::encodeName(FDir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            FError = QStringLiteral("cannot hand the folder to postgres");
            return false;
        }
    }
    const QString data = FDir.filePath(QStringLiteral("data"));
    if (!run(binDir() + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"),
              QStringLiteral("-U"), user(), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--no-sync")}))
        return false;
    return startServer();
}

bool PostgresCluster::startServer()
{
    const QString data = FDir.filePath(QStringLiteral("data"));
    // The socket goes into the temporary folder, as the default place may not be writable for this
    // user. -F turns off fsync, which throwaway data does not need.
    const QString options =
        QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -F").arg(FDir.path()).arg(FPort);
    // With -w, pg_ctl returns once the server accepts connections, so true means that clients can
    // connect.
    FStarted = run(binDir() + QStringLiteral("/pg_ctl"),
                   {QStringLiteral("-D"), data, QStringLiteral("-l"),
                    FDir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                    QStringLiteral("-w"), QStringLiteral("start")});
    return FStarted;
}

bool PostgresCluster::stop()
{
    if (!FStarted)
        return true;
    // The fast mode disconnects clients instead of waiting for them to leave. If stopping fails,
    // FStarted stays true and the destructor tries again.
    FStarted = !run(binDir() + QStringLiteral("/pg_ctl"),
                    {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")),
                     QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                     QStringLiteral("stop")});
    return !FStarted;
}

bool PostgresCluster::startAgain()
{
    return FStarted || startServer();
}

QString PostgresCluster::conninfo() const
{
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=%2").arg(FPort).arg(user());
}
