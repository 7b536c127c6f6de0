// Sustained NotifyOnline throughput and the service's memory, measured over loopback.
#include "common/QuillonError.h"
#include "usersvc/Account.h"
#include "usersvc/AccountKey.h"
#include "usersvc/AccountStore.h"
#include "usersvc/loadgen/LoadClient.h"
#include "usersvc/loadgen/LoadOptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {
void seed(const QString &db, qint64 wanted)
{
    AccountStore store;
    store.open(db);
    qint64 have = store.count();
    QElapsedTimer timer;
    timer.start();
    const qint64 start = have;
    while (have < wanted) {
        AccountTransaction tx(store);
        for (int i = 0; i < 5000 && have < wanted; ++i, ++have) {
            Account a;
            a.secret = AccountKey::generateSecret();
            a.domain = QStringLiteral("seed%1.load.quillon.test").arg(have);
            // Served like an operator's account, so publication writes every one.
            a.approvedDomain = a.domain;
            a.email = QStringLiteral("seed%1@load.quillon.test").arg(have);
            a.userName = QStringLiteral("Seed %1").arg(have);
            a.question = QStringLiteral("Seeded?");
            a.answer = AccountKey::generateSecret();
            a.created = QDateTime::currentSecsSinceEpoch();
            store.insert(a);
        }
        tx.commit();
    }
    std::printf("seeded %lld accounts in %.1f s; the database holds %lld\n",
                static_cast<long long>(have - start), timer.elapsed() / 1000.0,
                static_cast<long long>(store.count()));
}

// Resident and peak resident memory of a process, in KiB.
QPair<qint64, qint64> memoryOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    qint64 rss = -1, hwm = -1;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').first().toLongLong();
            else if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    return {rss, hwm};
}

// One account per client, with a domain under a free parent, so its reports are published.
QStringList clientKeys(const LoadOptions &o)
{
    AccountStore store;
    store.open(o.db);
    QStringList keys;
    AccountTransaction tx(store);
    for (int i = 0; i < o.clients; ++i) {
        const QString domain = QStringLiteral("load%1.quillon.example").arg(i);
        std::optional<Account> a = store.findByDomain(domain);
        if (!a) {
            Account fresh;
            fresh.secret = AccountKey::generateSecret();
            fresh.domain = domain;
            fresh.email = QStringLiteral("load%1@load.quillon.test").arg(i);
            fresh.created = QDateTime::currentSecsSinceEpoch();
            fresh.sequence = store.insert(fresh);
            a = fresh;
        }
        keys.append(AccountKey::format(a->sequence, a->secret));
    }
    tx.commit();
    return keys;
}

// User and system CPU time a process has used, in seconds.
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold spaces; the fields after it are counted from its closing ")".
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return fields.size() > 12 ? (fields[11].toLongLong() + fields[12].toLongLong()) / ticks : -1;
}

// Returns the number of calls measured.
size_t load(const QString &host, quint16 port, const LoadOptions &o, const QStringList &keys = {})
{
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int i = 0; i < o.clients; ++i)
        clients.push_back(
            std::make_unique<LoadClient>(host, port, i, keys.value(i), o.moving, o.forwarded));
    std::atomic<bool> stop{false};
    const auto measureFrom = LoadClient::Clock::now() + std::chrono::seconds(o.warmupSeconds);
    std::vector<std::thread> threads;
    for (auto &c : clients)
        threads.emplace_back([&c, &stop, measureFrom] { c->run(stop, measureFrom); });
    std::this_thread::sleep_until(measureFrom + std::chrono::seconds(o.seconds));
    stop = true;
    for (std::thread &t : threads)
        t.join();

    std::vector<double> all;
    qint64 failures = 0;
    for (const auto &c : clients) {
        all.insert(all.end(), c->latenciesMs().begin(), c->latenciesMs().end());
        failures += c->failures();
        if (!c->error().isEmpty())
            std::printf("client error: %s\n", c->error().toUtf8().constData());
    }
    std::sort(all.begin(), all.end());
    const auto pct = [&all](double p) {
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(p * double(all.size())))];
    };
    std::printf("NotifyOnline, %d clients, %d s measured: %zu calls, %.0f calls/s, %lld failures\n",
                o.clients, o.seconds, all.size(), double(all.size()) / o.seconds,
                static_cast<long long>(failures));
    std::printf("latency ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", pct(0.50), pct(0.90),
                pct(0.99), all.empty() ? 0.0 : all.back());
    return all.size();
}

int runService(const LoadOptions &o)
{
    QTemporaryDir dir;
    const QString portFile = dir.filePath(QStringLiteral("port"));
    const QStringList keys = clientKeys(o);
    QStringList arguments = {QStringLiteral("--listen"),    QStringLiteral("127.0.0.1:0"),
                             QStringLiteral("--db"),        o.db,
                             QStringLiteral("--outbox"),    dir.filePath(QStringLiteral("outbox")),
                             QStringLiteral("--port-file"), portFile};
    if (!o.pdns.isEmpty())
        arguments << QStringLiteral("--pdns") << o.pdns << QStringLiteral("--web-address")
                  << QStringLiteral("127.0.0.1");
    if (o.forwarded)
        arguments << QStringLiteral("--trusted-proxy") << QStringLiteral("127.0.0.0/8");
    QProcess svc;
    svc.setStandardErrorFile(dir.filePath(QStringLiteral("service.log")));
    svc.start(o.service, arguments);
    if (!svc.waitForStarted(10000))
        throw QuillonError(QStringLiteral("cannot start %1").arg(o.service));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(portFile) && waited.elapsed() < 300000 &&
           svc.state() == QProcess::Running)
        QThread::msleep(20);
    QFile file(portFile);
    if (!file.open(QIODevice::ReadOnly))
        throw QuillonError(QStringLiteral("the service did not start listening"));
    const quint16 port = quint16(file.readAll().trimmed().toUInt());
    const auto idle = memoryOf(svc.processId());
    const double cpuBefore = cpuSecondsOf(svc.processId());
    const size_t calls = load(QStringLiteral("127.0.0.1"), port, o, keys);
    const double cpu = cpuSecondsOf(svc.processId()) - cpuBefore;
    const auto loaded = memoryOf(svc.processId());
    // Less disturbed by other work on the machine than calls per second: the service's own
    // CPU time (warm-up calls included) over the calls measured.
    std::printf("service CPU %.2f s, %.0f us per measured call\n", cpu,
                calls ? cpu * 1e6 / double(calls) : 0.0);
    AccountStore store;
    store.open(o.db);
    std::printf("service memory with %lld accounts: idle VmRSS %.1f MiB; after load VmRSS %.1f MiB,"
                " peak VmHWM %.1f MiB\n",
                static_cast<long long>(store.count()), idle.first / 1024.0, loaded.first / 1024.0,
                loaded.second / 1024.0);
    svc.terminate();
    svc.waitForFinished(10000);
    return svc.exitStatus() == QProcess::NormalExit && svc.exitCode() == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        const LoadOptions o = LoadOptions::parse(app.arguments());
        if (o.seed > 0)
            seed(o.db, o.seed);
        if (!o.service.isEmpty())
            return runService(o);
        if (!o.connect.isEmpty()) {
            const qsizetype colon = o.connect.lastIndexOf(u':');
            load(o.connect.left(colon), quint16(o.connect.mid(colon + 1).toUInt()), o);
        }
        return 0;
    } catch (const QuillonError &e) {
        std::fprintf(stderr, "quillon-usersvc-loadgen: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
