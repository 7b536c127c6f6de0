// The executable under pressure: a mail server that refuses, descriptors that run out.
#include "common/QuillonError.h"
#include "host/soap/IUserOperation.h"
#include "host/soap/UserSoapFace.h"
#include "tests/usersvc/RawHttp.h"
#include "tests/usersvc/ServiceProcess.h"
#include "tests/usersvc/SmtpStandIn.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/SoapRequestText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using Service = ServiceProcess;

// Runs the service executable as a child process and puts it under two kinds of strain. The first
// test follows one mail from sign-out through refusals and a restart on the same database file to
// a single delivery, with queuedMails reading the service's SQLite file from outside. The second
// runs once per HeldConnectionsCase: it holds silent sockets open, samples the CPU time of the
// service, then times one SOAP call. Both tests stop the service before they judge its log.
qint64 queuedMails(const QString &db)
{
    // Stays -1 if the file cannot be opened or queried, so a failed read is never taken for an
    // empty queue and a wait for 0 simply polls again.
    qint64 n = -1;
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ops"));
        c.setDatabaseName(db);
        QSqlQuery q(c);
        if (c.open() && q.exec(QStringLiteral("SELECT COUNT(*) FROM mail_queue")) && q.next())
            n = q.value(0).toLongLong();
    }
    // The handle and the query went out of scope above, because Qt warns when a connection is
    // removed while still in use. Removing it also frees the name "ops" for the next poll.
    QSqlDatabase::removeDatabase(QStringLiteral("ops"));
    return n;
}

} // namespace

TEST(UserSvcOpsTest, RefusingMailServerLeavesSignOutAndRestartWorkingAndTheMailIsRetried)
{
    // Keeps calls to the loopback address away from a proxy set in the environment.
    qputenv("no_proxy", "127.0.0.1");
    SmtpStandIn smtp;
    smtp.setRefusing(true);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("svc.sqlite"));
    // Both runs of the service get these same arguments, so the second finds the database and the
    // unsent mail of the first. The retry value of 1 lets repeated tries fall within the waits
    // below.
    const QStringList args{
        QStringLiteral("--db"),         db,
        QStringLiteral("--outbox"),     dir.filePath(QStringLiteral("mail")),
        QStringLiteral("--smtp"),       QStringLiteral("smtp://127.0.0.1:%1").arg(smtp.port()),
        QStringLiteral("--mail-retry"), QStringLiteral("1")};
    // Gathers the text of both runs, since each Service object is gone by the time the log is
    // checked.
    QString log;
    {
        Service svc(args);
        ASSERT_NE(svc.port(), 0) << qPrintable(svc.log());
        auto client = svc.client();
        // A new account's key mail is written at sign-out.
        const qint32 id = client->LogIn(QString(), 0, 5);
        // The fetched document is edited and sent back, so the elements not under test return as
        // the service wrote them.
        QString info = client->GetUserInfo(id, 5);
        info =
            withElement(info, QStringLiteral("Domain"), QStringLiteral("refused.quillon.example"));
        info = withElement(info, QStringLiteral("Email"), QStringLiteral("nobody@mail.test"));
        client->PutUserInfo(id, 5, info);
        EXPECT_NO_THROW(client->LogOut(id, 5));
        // One refusal could be the first try alone; the second proves a retry.
        EXPECT_TRUE(waitUntil([&] { return smtp.refusals() >= 2; }, 20000))
            << "the refused mail was not tried again";
        // Still one row after several tries: a retry keeps the queued mail and does not add
        // another.
        EXPECT_EQ(queuedMails(db), 1);
        EXPECT_EQ(svc.stop(), 0);
        log += svc.log();
    }
    {
        // Still refused: the restart neither fails nor loses the mail.
        Service svc(args);
        ASSERT_NE(svc.port(), 0) << qPrintable(svc.log());
        const qint32 id = svc.client()->GetSeqByDomain(QStringLiteral("refused.quillon.example"));
        EXPECT_GT(id, 0);
        // The count still includes refusals from the first run, so only an increase shows that the
        // restarted service took up the stored mail.
        const int before = smtp.refusals();
        EXPECT_TRUE(waitUntil([&] { return smtp.refusals() > before; }, 20000));
        smtp.setRefusing(false);
        EXPECT_TRUE(waitUntil([&] { return !smtp.messages().isEmpty(); }, 30000));
        // The mail server can have the message a moment before the service deletes its row, so the
        // queue is polled, not read once.
        EXPECT_TRUE(waitUntil([&] { return queuedMails(db) == 0; }, 5000));
        EXPECT_EQ(svc.stop(), 0);
        log += svc.log();
    }
    const QByteArrayList mails = smtp.messages();
    // Exactly one delivery across both runs: the mail was neither lost nor sent twice.
    ASSERT_EQ(mails.size(), 1);
    const QString key = keyInMail(QString::fromUtf8(mails.first()));
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("failed (try 1 of"))) << qPrintable(log);
    // section takes all that follows the first dash, so for a key like 42-ABCD the search is for
    // ABCD. The number in front may appear in the log.
    EXPECT_FALSE(log.contains(key.section(u'-', 1))) << "the log shows the key";
}

namespace {
// One run of the held connections test: options added to the command line and the outcome expected
// from them.
struct HeldConnectionsCase
{
    const char *name;
    QStringList extraArgs;
    // Decides whether the log must contain the accept failure, and whether the test is skipped
    // under the address sanitizer.
    bool descriptorsRunOut;
};

// A connection from `from` that sends nothing, opened without waiting for the service.
int silentConnection(const char *from, quint16 port)
{
    // Non-blocking, so connect returns at once while the kernel finishes the handshake.
    // Close-on-exec keeps the socket out of programs started later.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    // The local port stays 0, which lets the kernel choose a free one; only the source address is
    // fixed.
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote);
    // The caller owns the descriptor and has to close it.
    return fd;
}

// User and system time the process has used, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or a closing parenthesis,
    // so splitting starts two characters after the last one.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Index 0 is now the third field of the stat line, which puts user time (field 14) at 11 and
    // system time (field 15) at 12.
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}
} // namespace

class UserSvcHeldConnectionsTest : public ::testing::TestWithParam<HeldConnectionsCase>
{
};

TEST_P(UserSvcHeldConnectionsTest, NormalCallIsAnsweredWhileIdleConnectionsAreHeld)
{
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks open a pipe to test memory; without a free descriptor they
    // report every virtual call as a bad object.
    if (GetParam().descriptorsRunOut)
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    QTemporaryDir dir;
    // Few descriptors for the service: the held connections are more than it can keep open.
    Service svc(QStringList{QStringLiteral("--db"), dir.filePath(QStringLiteral("svc.sqlite")),
                            QStringLiteral("--outbox"), dir.filePath(QStringLiteral("mail")),
                            QStringLiteral("--quiet")} +
                    GetParam().extraArgs,
                [] {
                    // Soft and hard limit are both 128, so an unprivileged service cannot raise
                    // its own limit again.
                    rlimit files{128, 128};
                    ::setrlimit(RLIMIT_NOFILE, &files);
                });
    ASSERT_NE(svc.port(), 0) << qPrintable(svc.log());

    QList<int> held;
    for (int i = 0; i < 300; ++i)
        held.append(silentConnection(qPrintable(QStringLiteral("127.0.0.%1").arg(50 + i % 15)),
                                     svc.port()));
    // Lets the burst of new connections settle, so that the sample covers holding them and not
    // accepting them.
    QThread::msleep(500);
    const qint64 cpuBefore = cpuTicks(svc.pid());
    QThread::msleep(2000);
    // At the common 100 ticks a second the bound below is 100 * 3 / 10 = 30 ticks, or 0.3 s of CPU
    // in a window of 2 s.
    const qint64 cpuUsed = cpuTicks(svc.pid()) - cpuBefore;

    QElapsedTimer answered;
    answered.start();
    const RawReply reply = rawPost(
        svc.port(), SoapRequestText("CheckExist", "<Domain xsi:type=\"xsd:string\">a.example"
                                                  "</Domain>"));
    const qint64 ms = answered.elapsed();
    EXPECT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_LT(ms, 2000);
    // A calm service uses next to nothing; retrying a failing accept uses most of a core.
    EXPECT_LT(cpuUsed, sysconf(_SC_CLK_TCK) * 3 / 10) << cpuUsed << " ticks";
    for (int fd : held)
        ::close(fd);
    EXPECT_EQ(svc.stop(), 0) << qPrintable(svc.log());
    // Compared for equality, so the message must appear when descriptors run out and must be
    // absent when they do not.
    EXPECT_EQ(svc.log().contains(QStringLiteral("cannot accept a connection")),
              GetParam().descriptorsRunOut)
        << qPrintable(svc.log());
}

// Without an option the service has to stay within its 128 descriptors by itself. A cap of 1000
// lies above that limit, so accepting fails before the cap is reached.
INSTANTIATE_TEST_SUITE_P(Caps, UserSvcHeldConnectionsTest,
                         ::testing::Values(HeldConnectionsCase{"CapFromTheFileLimit", {}, false},
                                           HeldConnectionsCase{"CapAboveTheFileLimit",
                                                               {QStringLiteral("--max-connections"),
                                                                QStringLiteral("1000")},
                                                               true}),
                         [](const ::testing::TestParamInfo<HeldConnectionsCase> &info) {
                             // GoogleTest builds the test name from this, so each case name has to
                             // be unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });
