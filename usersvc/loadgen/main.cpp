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
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {
// Fills the database up to a total, counting what it already holds: with 12000 present and 20000
// wanted, it adds seed12000 to seed19999 in batches of 5000 and 3000. If enough are there, nothing
// is written.
void seed(const QString &db, qint64 wanted)
{
    AccountStore store;
    store.open(db);
    qint64 have = store.count();
    QElapsedTimer timer;
    timer.start();
    const qint64 start = have;
    while (have < wanted) {
        // Batches spare SQLite a commit for each row, which would dominate the time, and keep a
        // single transaction from growing with the total.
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
    // These remain -1 when the process is gone or its status cannot be read.
    qint64 rss = -1, hwm = -1;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n')) {
            // From "VmRSS:    5120 kB" the text after the colon is trimmed to "5120 kB" and its
            // first word is taken, giving 5120.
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
    // One transaction spans the lookups and inserts of all clients. The keys are handed out only
    // after the commit, and runService starts the services after that.
    AccountTransaction tx(store);
    for (int i = 0; i < o.clients; ++i) {
        const QString domain = QStringLiteral("load%1.quillon.example").arg(i);
        // An account left by an earlier run is used again, so repeated runs on one file do not add
        // more.
        std::optional<Account> a = store.findByDomain(domain);
        if (!a) {
            Account fresh;
            fresh.secret = AccountKey::generateSecret();
            fresh.domain = domain;
            fresh.email = QStringLiteral("load%1@load.quillon.test").arg(i);
            fresh.created = QDateTime::currentSecsSinceEpoch();
            // The key is made from the sequence number and the secret together, so the number that
            // insert returns has to be kept.
            fresh.sequence = store.insert(fresh);
            a = fresh;
        }
        keys.append(AccountKey::format(a->sequence, a->secret));
    }
    tx.commit();
    return keys;
}

// On PostgreSQL the accounts are made by the service program itself, which alone knows that
// schema. The database may hold the accounts of an earlier run, so the names carry this run's
// mark instead of being looked up.
QStringList clientKeysThroughService(const LoadOptions &o)
{
    // The time in milliseconds is cut to eight decimal digits and written in base 36, at most six
    // characters: 60466176 becomes "100000".
    const QString mark = QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000, 36);
    QStringList keys;
    for (int i = 0; i < o.clients; ++i) {
        QProcess add;
        // Standard output must hold nothing but the key, so messages on standard error are kept
        // apart and used for the exception.
        add.setProcessChannelMode(QProcess::SeparateChannels);
        add.start(o.service,
                  {QStringLiteral("add-account"), QStringLiteral("--db"), o.db,
                   QStringLiteral("--domain"),
                   QStringLiteral("load%1-%2.quillon.example").arg(i).arg(mark),
                   QStringLiteral("--email"), QStringLiteral("load%1@load.quillon.test").arg(i)});
        // The child sees end of input at once and cannot wait for any.
        add.closeWriteChannel();
        // Also fails when the program could not be started at all or takes longer than a minute.
        // The first failure abandons the whole run.
        if (!add.waitForFinished(60000) || add.exitStatus() != QProcess::NormalExit ||
            add.exitCode() != 0)
            throw QuillonError(QStringLiteral("add-account failed: %1")
                                   .arg(QString::fromLocal8Bit(add.readAllStandardError())
                                            .trimmed()));
        keys.append(QString::fromLatin1(add.readAllStandardOutput()).trimmed());
    }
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
    // The search is for the last ")" because the name may contain one itself. Skipping ") " makes
    // index 0 the third field of the line, so user and system time, fields 14 and 15, are at 11
    // and 12. At 100 ticks a second, 250 and 50 ticks give 3.0 s.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return fields.size() > 12 ? (fields[11].toLongLong() + fields[12].toLongLong()) / ticks : -1;
}

// Set by the signal handler and polled by the wait for a service to start and by the wait in load.
std::atomic<bool> Interrupted{false};

// Very little is permitted inside a signal handler, so it just sets the flag and leaves the
// stopping to the loops that poll it.
void interrupt(int)
{
    Interrupted = true;
}

// Calls counts successful reports that started after the warm-up; perService splits the same calls
// in the order of the services passed to load.
struct LoadResult
{
    size_t calls = 0;
    qint64 failures = 0;
    std::vector<qint64> perService;
};

// Runs one thread per client against the services, waits out the warm-up and the measured time,
// then merges and prints the figures. Client i signs in with key i; value() yields an empty string
// past the end of the list, so without keys each client signs in as a new account.
LoadResult load(const QList<LoadEndpoint> &services, const LoadOptions &o,
                const QStringList &keys = {})
{
    // The list is complete before the first thread starts and is not changed while they run,
    // because the threads hold references to its elements.
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int i = 0; i < o.clients; ++i)
        clients.push_back(std::make_unique<LoadClient>(
            services, i,
            LoadClient::Settings{keys.value(i), o.moving, o.forwarded, o.intervalSeconds,
                                 o.verbose}));
    std::atomic<bool> stop{false};
    // One start time is shared by all clients. With a warm-up of 1 s and 10 s to measure, calls
    // that start from second 1 on are recorded and the load ends at second 11.
    const auto measureFrom = LoadClient::Clock::now() + std::chrono::seconds(o.warmupSeconds);
    const auto until = measureFrom + std::chrono::seconds(o.seconds);
    std::vector<std::thread> threads;
    for (auto &c : clients)
        threads.emplace_back([&c, &stop, measureFrom] { c->run(stop, measureFrom); });
    // Sleeps at most 100 ms at a time so that an interrupt takes effect soon.
    while (LoadClient::Clock::now() < until && !Interrupted)
        std::this_thread::sleep_for(
            std::min<LoadClient::Clock::duration>(until - LoadClient::Clock::now(),
                                                  std::chrono::milliseconds(100)));
    // Taken before the threads are joined, as they still have calls to finish and sign-outs to
    // send. An interrupt at second 4 after a warm-up of 1 s gives 3 s; one during the warm-up
    // gives a negative value.
    const double measured =
        std::chrono::duration<double>(std::min(LoadClient::Clock::now(), until) - measureFrom)
            .count();
    // The clients' counters and latencies have no lock, so they may be read only once every thread
    // has been joined.
    stop = true;
    for (std::thread &t : threads)
        t.join();

    LoadResult result;
    result.perService.assign(size_t(services.size()), 0);
    std::vector<double> all;
    qint64 failures = 0;
    for (const auto &c : clients) {
        all.insert(all.end(), c->latenciesMs().begin(), c->latenciesMs().end());
        failures += c->failures();
        for (size_t s = 0; s < result.perService.size(); ++s)
            result.perService[s] += c->callsPerService()[s];
        if (!c->error().isEmpty())
            std::printf("client error: %s\n", c->error().toUtf8().constData());
    }
    std::sort(all.begin(), all.end());
    // Takes the element at p times the count, rounded down: of 10 latencies, p50 is index 5 and
    // p99 is index 9. The cap keeps the index inside the list, and an empty list gives 0.
    const auto pct = [&all](double p) {
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(p * double(all.size())))];
    };
    // The floor keeps the division below from meeting zero or a negative time when the warm-up was
    // cut short.
    const double seconds = std::max(measured, 1e-3);
    std::printf("NotifyOnline, %d clients, %d services, %.0f s measured: %zu calls, %.0f calls/s, "
                "%lld failures\n",
                o.clients, int(services.size()), seconds, all.size(),
                double(all.size()) / seconds, static_cast<long long>(failures));
    std::printf("latency ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", pct(0.50), pct(0.90),
                pct(0.99), all.empty() ? 0.0 : all.back());
    result.calls = all.size();
    result.failures = failures;
    return result;
}

// Decides how the clients sign in. A key from stdin goes first, whichever way the services are
// reached; services that are already running get no keys, so their clients open new accounts;
// otherwise an account is prepared for each client.
QStringList keysFor(const LoadOptions &o)
{
    if (o.keyFromStdin) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            throw QuillonError(QStringLiteral("cannot read the key from stdin"));
        // Reads one line of limited length and drops its line end. One key is enough, since the
        // options allow a single client here.
        const QString key = QString::fromLatin1(in.readLine(256)).trimmed();
        if (key.isEmpty())
            throw QuillonError(QStringLiteral("no key on stdin"));
        return {key};
    }
    if (o.service.isEmpty())
        return {};
    return o.onPostgres() ? clientKeysThroughService(o) : clientKeys(o);
}

// What is kept per service process: where it listens and its readings from before the load.
// Destroying a QProcess kills a child that is still running, so an exception during start-up
// leaves none behind.
struct Instance
{
    std::unique_ptr<QProcess> process;
    LoadEndpoint endpoint;
    QPair<qint64, qint64> idleMemory;
    double cpuBefore = 0;
};

// Prepares the accounts, starts the services, takes readings, runs the load, takes readings again
// and stops the services. The second readings must come before the stop, because /proc has no
// entry for a process that has gone. Returns 1 if a client failed or a service ended badly.
int runService(const LoadOptions &o)
{
    // Declared ahead of the instances and so destroyed after them: the directory is removed once
    // the processes writing into it are gone.
    QTemporaryDir dir;
    const QStringList keys = keysFor(o);
    std::vector<Instance> instances(size_t(o.instances));
    for (size_t i = 0; i < instances.size(); ++i) {
        const QString own = dir.filePath(QStringLiteral("instance%1").arg(i + 1));
        QDir().mkpath(own);
        // Port 0 lets the system pick a free port, which the service reports through its port
        // file. A directory for each instance keeps these files apart.
        QStringList arguments = {
            QStringLiteral("--listen"),    QStringLiteral("127.0.0.1:0"),
            QStringLiteral("--db"),        o.db,
            QStringLiteral("--outbox"),    own + QStringLiteral("/outbox"),
            QStringLiteral("--port-file"), own + QStringLiteral("/port")};
        if (!o.pdns.isEmpty())
            arguments << QStringLiteral("--pdns") << o.pdns << QStringLiteral("--web-address")
                      << QStringLiteral("127.0.0.1");
        if (o.forwarded)
            arguments << QStringLiteral("--trusted-proxy") << QStringLiteral("127.0.0.0/8");
        if (!o.verbose)
            arguments << QStringLiteral("--quiet");
        auto &svc = instances[i].process;
        svc = std::make_unique<QProcess>();
        svc->setStandardErrorFile(own + QStringLiteral("/service.log"));
        svc->start(o.service, arguments);
        if (!svc->waitForStarted(10000))
            throw QuillonError(QStringLiteral("cannot start %1").arg(o.service));
        // One after the other: the first one makes the tables of an empty database.
        const QString portFile = own + QStringLiteral("/port");
        QElapsedTimer waited;
        waited.start();
        // An absent file has size 0, so this waits until the port is written. It gives up after
        // 300 s, or sooner if the process ends or the run is interrupted.
        while (QFileInfo(portFile).size() == 0 && waited.elapsed() < 300000 &&
               svc->state() == QProcess::Running && !Interrupted)
            QThread::msleep(20);
        QFile file(portFile);
        if (!file.open(QIODevice::ReadOnly)) {
            // The directory vanishes with the exception, so the last 2000 bytes of the log go into
            // the message.
            QFile log(dir.filePath(QStringLiteral("instance%1/service.log").arg(i + 1)));
            log.open(QIODevice::ReadOnly);
            throw QuillonError(QStringLiteral("service %1 did not start listening: %2")
                                   .arg(i + 1)
                                   .arg(QString::fromUtf8(log.readAll().right(2000)).trimmed()));
        }
        instances[i].endpoint = {QStringLiteral("127.0.0.1"),
                                 quint16(file.readAll().trimmed().toUInt())};
    }
    // The readings are taken once all services listen, so the CPU time spent on starting up is
    // left out of the figures.
    QList<LoadEndpoint> endpoints;
    for (Instance &in : instances) {
        endpoints.append(in.endpoint);
        in.idleMemory = memoryOf(in.process->processId());
        in.cpuBefore = cpuSecondsOf(in.process->processId());
    }
    const LoadResult result = load(endpoints, o, keys);
    // Less disturbed by other work on the machine than calls per second: the services' own
    // CPU time (warm-up calls included) over the calls measured.
    double cpuTotal = 0;
    // The endpoints were added in the order of the instances, so index i means the same service in
    // both lists.
    for (size_t i = 0; i < instances.size(); ++i) {
        const Instance &in = instances[i];
        const qint64 pid = in.process->processId();
        const double cpu = cpuSecondsOf(pid) - in.cpuBefore;
        const qint64 served = result.perService[i];
        const auto loaded = memoryOf(pid);
        cpuTotal += cpu;
        // 2.5 s of CPU over 50000 calls is 50 us per call; with no calls, 0 is printed instead of
        // dividing by zero. The memory readings are in KiB, hence the division by 1024.
        std::printf("instance %zu at %s: %lld calls measured, CPU %.2f s (%.0f us per call), "
                    "VmRSS idle %.1f MiB, after load %.1f MiB, peak VmHWM %.1f MiB\n",
                    i + 1, in.endpoint.text().toLatin1().constData(),
                    static_cast<long long>(served), cpu, served ? cpu * 1e6 / double(served) : 0.0,
                    in.idleMemory.first / 1024.0, loaded.first / 1024.0, loaded.second / 1024.0);
    }
    std::printf("service CPU %.2f s, %.0f us per measured call\n", cpuTotal,
                result.calls ? cpuTotal * 1e6 / double(result.calls) : 0.0);
    if (!o.onPostgres()) {
        AccountStore store;
        store.open(o.db);
        std::printf("accounts in the database: %lld\n", static_cast<long long>(store.count()));
    }
    int status = result.failures > 0 ? 1 : 0;
    // terminate sends SIGTERM. A service has to catch it and exit with 0, for one killed by the
    // signal counts as a crash and makes the status 1.
    for (Instance &in : instances) {
        in.process->terminate();
        in.process->waitForFinished(10000);
        if (in.process->exitStatus() != QProcess::NormalExit || in.process->exitCode() != 0)
            status = 1;
    }
    return status;
}
} // namespace

// Seeding comes first, so one command can fill a file and then load a service on it. The exit code
// is 1 after a failed client, a service that ended badly or a QuillonError.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Stops the load early but still signs the clients out and stops the services.
    std::signal(SIGINT, interrupt);
    // SIGTERM gets the same orderly stop as an interrupt from the keyboard.
    std::signal(SIGTERM, interrupt);
    try {
        const LoadOptions o = LoadOptions::parse(app.arguments());
        if (o.seed > 0)
            seed(o.db, o.seed);
        if (!o.service.isEmpty())
            return runService(o);
        if (!o.connect.isEmpty()) {
            // The options exclude giving this together with a service program, so at most one of
            // the two loads runs.
            const LoadResult result = load(o.connect, o, keysFor(o));
            for (qsizetype i = 0; i < o.connect.size(); ++i)
                std::printf("%s: %lld calls measured\n", o.connect[i].text().toLatin1().constData(),
                            static_cast<long long>(result.perService[size_t(i)]));
            return result.failures > 0 ? 1 : 0;
        }
        // Reached when seeding was the whole task.
        return 0;
    } catch (const QuillonError &e) {
        std::fprintf(stderr, "quillon-usersvc-loadgen: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
