/*
 * Runs pdns_server as a child process out of a temporary folder and reads its answers back through
 * dig. The constructor picks a port, writes pdns.conf and starts the program without waiting for
 * it, so waitReady() has to succeed before an empty answer means anything. ask() is where queries
 * are sent and parsed; waitReady() and contents() are built on it. The destructor ends the process
 * while the folder with its configuration and log still exists.
 */
#include "tests/usersvc/PdnsServer.h"

#include "tests/support/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QUdpSocket>

namespace {
QString serverPath()
{
    // Given a list of folders, findExecutable() looks there and not in PATH, which often lacks
    // /usr/sbin for ordinary users.
    return QStandardPaths::findExecutable(
        QStringLiteral("pdns_server"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// A port free for both UDP and TCP on loopback at the time of asking.
quint16 freePort()
{
    // The kernel picks a free UDP port and the same number is then tried for TCP; if TCP has it
    // taken, the next round draws another. Both sockets close on return, which leaves the number
    // for the server to bind. The result is 0 after 20 failed rounds.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress::LocalHost, 0))
            continue;
        const quint16 port = udp.localPort();
        QTcpServer tcp;
        if (tcp.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}
} // namespace

QString PdnsServer::missing()
{
    QStringList absent;
    if (serverPath().isEmpty())
        absent << QStringLiteral("pdns_server (pdns-server)");
    if (QStandardPaths::findExecutable(QStringLiteral("dig")).isEmpty())
        absent << QStringLiteral("dig (bind9-dnsutils)");
    return absent.join(QStringLiteral(", "));
}

PdnsServer::PdnsServer(const QStringList &backend)
{
    FPort = freePort();
    QFile conf(FDir.filePath(QStringLiteral("pdns.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return;
    QStringList lines = backend;
    // With the cache lifetimes at 0, a change a test makes in the backend shows in the very next
    // answer.
    lines << QStringLiteral("local-address=127.0.0.1") << QStringLiteral("local-port=%1").arg(FPort)
          << QStringLiteral("socket-dir=") + FDir.path() << QStringLiteral("guardian=no")
          << QStringLiteral("daemon=no") << QStringLiteral("webserver=no")
          << QStringLiteral("cache-ttl=0") << QStringLiteral("negquery-cache-ttl=0")
          << QStringLiteral("query-cache-ttl=0") << QStringLiteral("zone-cache-refresh-interval=0")
          << QStringLiteral("loglevel=4");
    conf.write(lines.join(u'\n').toUtf8() + '\n');
    // Closing flushes the lines to disk before the server starts reading them.
    conf.close();
    // Channel mode and output file take effect at start(), so both are set before it; stderr then
    // lands in pdns.log together with stdout.
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    EndWithTest(FProcess);
    FProcess.setStandardOutputFile(FDir.filePath(QStringLiteral("pdns.log")));
    FProcess.start(serverPath(), {QStringLiteral("--config-dir=") + FDir.path()});
}

PdnsServer::~PdnsServer()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
}

QString PdnsServer::log() const
{
    QFile file(FDir.filePath(QStringLiteral("pdns.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool PdnsServer::waitReady(const QString &zone)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        // If the constructor could not write pdns.conf, nothing was started, and this gives up
        // after about a second instead of 30.
        if (FProcess.state() == QProcess::NotRunning && timer.elapsed() > 1000)
            return false;
        // A zone has an SOA record at its top, so a non-empty answer shows that the backend serves
        // the zone, not merely that the port is open.
        if (!ask(zone, QStringLiteral("SOA")).isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

QList<PdnsServer::Answer> PdnsServer::ask(const QString &name, const QString &type) const
{
    QProcess dig;
    // One try of two seconds keeps a query to a silent server short, so waitReady() can poll.
    dig.start(QStringLiteral("dig"),
              {QStringLiteral("@127.0.0.1"), QStringLiteral("-p"), QString::number(FPort),
               QStringLiteral("+norec"), QStringLiteral("+noall"), QStringLiteral("+answer"),
               QStringLiteral("+time=2"), QStringLiteral("+tries=1"), name, type});
    dig.waitForFinished(10000);
    QList<Answer> answers;
    for (const QString &line : QString::fromUtf8(dig.readAllStandardOutput()).split(u'\n')) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() < 5 || line.startsWith(u';'))
            continue;
        QString owner = f[0];
        owner.chop(owner.endsWith(u'.') ? 1 : 0);
        // Content may hold spaces: for an MX record "10 mail.test." is joined again from two
        // fields and loses its final dot, giving "10 mail.test".
        QString content = f.mid(4).join(u' ');
        content.chop(content.endsWith(u'.') ? 1 : 0);
        answers.append({owner, f[1].toInt(), f[3], content});
    }
    return answers;
}

QStringList PdnsServer::contents(const QString &name, const QString &type) const
{
    QStringList list;
    // An answer can also carry the CNAME records that led to it, so other types are dropped. The
    // comparison is case-sensitive and dig prints types in capitals: pass "A", not "a".
    for (const Answer &a : ask(name, type))
        if (a.type == type)
            list.append(a.content);
    list.sort();
    return list;
}
