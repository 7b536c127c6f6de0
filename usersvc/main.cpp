/*
 * Runs a user account service over HTTP, or performs one account or domain change from the command
 * line and exits. The parsed mode picks the path: a one-shot command opens the store, builds a
 * core around it and makes one call, while serving wires store, mail queue, core, optional zone
 * publisher and up to two listeners together, then enters the Qt event loop. Setup failures travel
 * as QuillonError to main, which prints them and returns 1. While serving, one core is shared by
 * the dispatcher and the session timer, and is fully configured before any port is opened.
 */
#include "common/QuillonError.h"
#include "usersvc/AccountStore.h"
#include "usersvc/ClientAddress.h"
#include "usersvc/DomainPolicy.h"
#include "usersvc/DomainWebServer.h"
#include "usersvc/MailQueue.h"
#include "usersvc/OutboxMailer.h"
#include "usersvc/QueuedMailer.h"
#include "usersvc/RequestLog.h"
#include "usersvc/SignalWatcher.h"
#include "usersvc/SmtpMailer.h"
#include "usersvc/SoapDispatcher.h"
#include "usersvc/SystemClock.h"
#include "usersvc/UserServiceCore.h"
#include "usersvc/UserSvcHttpServer.h"
#include "usersvc/UserSvcOptions.h"
#include "usersvc/ZonePublisher.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Adding an account by hand hands the key to the operator, not to the mail.
class NoMailer : public IMailer
{
public:
    // The core needs a mailer even in the one-shot modes. Throwing turns an unexpected mail into a
    // failed command with exit status 1, where an empty body would lose the message silently.
    void send(const MailMessage &) override
    {
        throw QuillonError(QStringLiteral("No mail is sent when adding an account"));
    }
};

int addAccount(const UserSvcOptions &o)
{
    AccountStore store;
    store.open(o.db);
    NoMailer mailer;
    SystemClock clock;
    UserServiceCore core(store, mailer, clock);
    const QString key = core.addAccount(o.domain, o.email, o.name, o.question, o.answer);
    // The key goes to stdout alone on its line and errors go to stderr, so a script can capture
    // the key directly.
    std::printf("%s\n", key.toUtf8().constData());
    return 0;
}

// Used both when serving and when approving, so the two judge free parents and reserved names by
// the same options.
DomainPolicy policyOf(const UserSvcOptions &o)
{
    return DomainPolicy(
        {o.publish.freeDomains, o.publish.nameServers, o.access.webNames, o.access.reserved});
}

// The operator's word on an own domain; with --pdns the zone appears or goes at once,
// otherwise at the account's next change or the service's next start.
int approveDomain(const UserSvcOptions &o)
{
    AccountStore store;
    store.open(o.db);
    NoMailer mailer;
    SystemClock clock;
    UserServiceCore core(store, mailer, clock);
    // Stays null without a publish target, and the core then changes the store without a
    // publisher. The core gets only a raw pointer; ownership stays here.
    std::unique_ptr<ZonePublisher> publisher;
    if (!o.publish.target.isEmpty()) {
        publisher = std::make_unique<ZonePublisher>(o.publish, clock);
        publisher->open();
        core.setPublisher(publisher.get());
    }
    // main sends every mode except AddAccount and Serve here, so any mode other than ApproveDomain
    // counts as withdrawing the approval. A new mode needs its own branch in main first.
    const bool approve = o.mode == UserSvcOptions::Mode::ApproveDomain;
    if (!core.approveDomain(o.domain, approve))
        throw QuillonError(QStringLiteral("No account has the domain %1").arg(o.domain));
    // Only a remark: the approval has already been made by this point and the command still
    // returns 0.
    if (approve && policyOf(o).isUnderFreeParent(o.domain))
        RequestLog::note(
            QStringLiteral("%1 is under a free parent and needed no approval").arg(o.domain));
    return 0;
}

// QSaveFile writes to a temporary file and renames it on commit, so a reader never sees a
// half-written port. A failed write also makes commit return false, which is why the result of
// write is not tested separately.
void writePortFile(const QString &path, quint16 port)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QuillonError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    file.write(QByteArray::number(port) + '\n');
    if (!file.commit())
        throw QuillonError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QString shownAddress(const QHostAddress &host, quint16 port)
{
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + host.toString() + u']'
                             : host.toString();
    return QStringLiteral("%1:%2").arg(text).arg(port);
}

// Returns null when no publish target is set, so callers must test the result before use.
std::unique_ptr<ZonePublisher> startPublication(const UserSvcOptions &o, const IClock &clock)
{
    if (o.publish.target.isEmpty())
        return nullptr;
    auto publisher = std::make_unique<ZonePublisher>(o.publish, clock);
    publisher->open();
    RequestLog::note(QStringLiteral("publishing %1 free zones and the accounts' own domains")
                         .arg(o.publish.freeDomains.size()));
    if (o.publish.webAddress.isEmpty())
        RequestLog::note(QStringLiteral("no web address: redirects, offline and detail pages"
                                        " publish no address"));
    return publisher;
}

// Descriptors kept for the database, the zones, mail and logging beside the connections.
constexpr rlim_t ReservedDescriptors = 64;

// Takes the hard file limit as far as allowed, and keeps the connection caps of both sides
// within it unless the operator set them.
ConnectionLimits connectionLimits(const UserSvcOptions &o)
{
    ConnectionLimits limits = o.connections;
    limits.proxies = ClientAddress(o.access.trustedProxies);
    rlimit files{};
    // If the limit cannot be read, the configured caps stand unchanged.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return limits;
    // Raising the soft limit up to the hard one needs no privilege. The limit is read again
    // afterwards because the raise may be refused, and the sums below must use what is really in
    // force.
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur == RLIM_INFINITY)
        return limits;
    // Both listeners live in one process and share its descriptors, so the room is halved when the
    // web side is on. With a limit of 1024 and two sides, each gets (1024 - 64) / 2 = 480. The
    // comparison comes first because rlim_t is unsigned and the subtraction would wrap at small
    // limits; at 66 or below with two sides, the room is 1.
    const rlim_t sides = o.webHost.isNull() ? 1 : 2;
    const rlim_t room = files.rlim_cur > ReservedDescriptors + sides
                            ? (files.rlim_cur - ReservedDescriptors) / sides
                            : 1;
    if (rlim_t(limits.total) <= room)
        return limits;
    if (o.connectionsCapGiven) {
        RequestLog::note(QStringLiteral("--max-connections %1 is more than the file limit %2"
                                        " allows; idle connections are closed when"
                                        " descriptors run out")
                             .arg(limits.total)
                             .arg(qulonglong(files.rlim_cur)));
        return limits;
    }
    // The cast cannot overflow, since room is smaller than the int it replaces.
    limits.total = int(room);
    RequestLog::note(QStringLiteral("at most %1 connections per side: the file limit is %2")
                         .arg(limits.total)
                         .arg(qulonglong(files.rlim_cur)));
    return limits;
}

// Returns null when no web host is set. A returned port of 0 means listening failed; otherwise the
// log shows the port returned, not the one asked for.
std::unique_ptr<DomainWebServer> startWeb(const UserSvcOptions &o, AccountStore &store,
                                          const ConnectionLimits &limits)
{
    if (o.webHost.isNull())
        return nullptr;
    auto web = std::make_unique<DomainWebServer>(store);
    web->setConnectionLimits(limits);
    const quint16 port = web->listenOn(o.webHost, o.webPort);
    if (port == 0)
        throw QuillonError(
            QStringLiteral("Cannot listen on %1").arg(shownAddress(o.webHost, o.webPort)));
    RequestLog::note(QStringLiteral("web pages on %1").arg(shownAddress(o.webHost, port)));
    return web;
}

// Locals are destroyed in reverse order, so the server and dispatcher go before the core, and the
// core before the mailer and store it was given. Keep that in mind when moving declarations.
int serve(QCoreApplication &app, const UserSvcOptions &o)
{
    RequestLog::setEnabled(!o.quiet);
    AccountStore store;
    store.open(o.db);
    std::unique_ptr<IMailer> transport;
    if (o.smtp.isEmpty())
        transport = std::make_unique<OutboxMailer>(o.outbox);
    else
        transport = std::make_unique<SmtpMailer>(o.smtp);
    SystemClock clock;
    MailQueue queue(store.database());
    // On a shared database a claim may belong to another instance that is still sending, so claims
    // are released only when this process has the database to itself.
    if (!store.isShared())
        queue.releaseClaims();
    QueuedMailer mailer(queue, *transport, clock, o.mailRetry);
    UserServiceCore core(store, mailer, clock);
    if (!o.mailFrom.isEmpty())
        core.setMailFrom(o.mailFrom);
    // Limits and policy are set before the recovery calls below, so leftover sessions and pending
    // accounts are handled under the configured rules. The publisher is attached after them, and
    // publishing then starts from the recovered state.
    core.setLimits(o.limits);
    core.setAccessLimits(o.access.limits);
    core.setDomainPolicy(policyOf(o));
    core.forgetLostSessions();
    core.finishPendingAccounts();
    const std::unique_ptr<ZonePublisher> publisher = startPublication(o, clock);
    if (publisher) {
        core.setPublisher(publisher.get());
        // On a shared database the accounts' rows are written by whichever instance serves
        // their calls; a start that rewrote them all could put back what another instance
        // changed meanwhile. Each account's next heartbeat compares its rows instead.
        if (!store.isShared())
            core.publishAll();
        else
            store.setAllUnpublished();
    }
    mailer.start();
    // Computed once and given to both listeners, because the cap is per side and already allows
    // for the other one.
    const ConnectionLimits limits = connectionLimits(o);
    const std::unique_ptr<DomainWebServer> web = startWeb(o, store, limits);
    SoapDispatcher dispatcher(core);
    UserSvcHttpServer server(dispatcher);
    server.setClientAddress(ClientAddress(o.access.trustedProxies));
    server.setConnectionLimits(limits);
    const quint16 port = server.listenOn(o.host, o.port);
    if (port == 0)
        throw QuillonError(
            QStringLiteral("Cannot listen on %1:%2").arg(o.host.toString()).arg(o.port));
    // Written only after listening succeeded, so the file holds the port actually bound.
    if (!o.portFile.isEmpty())
        writePortFile(o.portFile, port);
    RequestLog::note(QStringLiteral("listening on %1").arg(shownAddress(o.host, port)));

    QTimer sweep;
    QObject::connect(&sweep, &QTimer::timeout, [&core] {
        // A database that is down at that moment is swept at the next turn.
        try {
            core.expireSessions();
        } catch (const QuillonError &e) {
            RequestLog::note(QStringLiteral("session sweep: ") + e.message());
        }
    });
    // The interval is in milliseconds, so a sweep runs once a minute, the first one a minute after
    // start.
    sweep.start(60 * 1000);
    SignalWatcher watcher;
    // Quitting the loop lets exec return and serve unwind normally, so the destructors of the
    // objects above still run.
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, &app, [&app](int n) {
        RequestLog::note(QStringLiteral("signal %1, stopping").arg(n));
        app.quit();
    });
    const int rc = app.exec();
    RequestLog::note(QStringLiteral("stopped"));
    return rc;
}
} // namespace

int main(int argc, char **argv)
{
    // Everything the service creates (database, outbox, messages) is private to its user.
    ::umask(0077);
    QCoreApplication app(argc, argv);
    try {
        // Parsing sits inside the try block, so a QuillonError over bad options is reported like
        // any other failure.
        const UserSvcOptions options = UserSvcOptions::parse(app.arguments());
        if (options.mode == UserSvcOptions::Mode::AddAccount)
            return addAccount(options);
        if (options.mode != UserSvcOptions::Mode::Serve)
            return approveDomain(options);
        return serve(app, options);
    } catch (const QuillonError &e) {
        std::fprintf(stderr, "quillon-usersvc: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
