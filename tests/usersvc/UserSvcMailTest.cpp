// Mail leaves through the queue: failures are retried and bounded, and the quotas hold.
#include "common/QuillonError.h"
#include "tests/usersvc/RawHttp.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/AccountStore.h"
#include "usersvc/IMailer.h"
#include "usersvc/MailQueue.h"
#include "usersvc/QueuedMailer.h"
#include "usersvc/SoapRequestText.h"
#include "usersvc/UserServiceCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// A mail server that refuses while told to, and keeps what it accepted.
class ScriptedTransport : public IMailer
{
public:
    // The attempt is counted before the refusal, so FAttempts includes failed tries. The atomics
    // and the mutex let a test read or change this object while send() runs on another thread.
    void send(const MailMessage &message) override
    {
        ++FAttempts;
        if (FRefusing)
            throw QuillonError(QStringLiteral("Cannot send mail: RCPT failed: 550"));
        QMutexLocker lock(&FMutex);
        FDelivered.append(message.body);
    }
    QStringList delivered()
    {
        QMutexLocker lock(&FMutex);
        return FDelivered;
    }
    // Refuses from the start; a test that wants delivery has to clear this first.
    std::atomic<bool> FRefusing{true};
    std::atomic<int> FAttempts{0};

private:
    QMutex FMutex;
    QStringList FDelivered;
};

// What the service writes on stderr meanwhile.
class StderrCapture
{
public:
    // Points descriptor 2 at a temporary file and keeps a copy of the old one. This catches C, C++
    // and Qt output alike, as long as it goes to stderr. The flush comes first so that text
    // already buffered still reaches the old target.
    StderrCapture() : FFile(std::tmpfile())
    {
        std::fflush(stderr);
        FSaved = ::dup(2);
        ::dup2(fileno(FFile), 2);
    }
    ~StderrCapture()
    {
        restore();
        std::fclose(FFile);
    }
    // Ends the capture before reading. The redirected descriptor shares its file position with
    // FFile, so the position is at the end and must be rewound to read from the start.
    QString text()
    {
        restore();
        std::rewind(FFile);
        QByteArray all;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, FFile)) > 0;)
            all.append(chunk, qsizetype(n));
        return QString::fromUtf8(all);
    }

private:
    void restore()
    {
        // Makes a second call harmless: text() restores, and the destructor then restores again.
        if (FSaved < 0)
            return;
        // Flushed while still redirected, so the last buffered lines land in the file.
        std::fflush(stderr);
        ::dup2(FSaved, 2);
        ::close(FSaved);
        FSaved = -1;
    }
    std::FILE *FFile;
    int FSaved = -1;
};

// The order of the members matters. The queue needs the store open in dir, and the mailer needs
// the queue, transport, clock and retry rules, so they are built in that order and destroyed in
// reverse.
class QueuedMailerTest : public ::testing::Test
{
protected:
    // Called from the queue's initializer, which runs before any test body, so the store is opened
    // here and not in a SetUp().
    QSqlDatabase openStore()
    {
        store.open(dir.filePath(QStringLiteral("svc.sqlite")));
        return store.database();
    }

    // Lets the mailer run until the transport was tried `attempts` times and the result is in;
    // a short wait where no try is expected.
    void settle(int attempts, int waitMs = 10000)
    {
        // Events are processed because the mailer depends on this thread's event loop. The loop
        // ends when the count is reached and the mailer is idle, so the queue is settled too. If
        // the count is never reached, the full waitMs passes, which is why tests that expect no
        // try give a short one.
        QElapsedTimer waited;
        waited.start();
        while ((transport.FAttempts < attempts || mailer.busy()) && waited.elapsed() < waitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        // And one more turn, in case a further try was (wrongly) due.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void later(qint64 secs)
    {
        // Moving the clock triggers nothing by itself; wake() makes the mailer look again for mail
        // that is due.
        clock.advance(secs);
        mailer.wake();
    }

    static MailMessage keyMail()
    {
        MailMessage m;
        m.from = QStringLiteral("svc@quillon.test");
        m.to = QStringLiteral("owner@mail.test");
        m.subject = QStringLiteral("Your key");
        // The key is a recognizable word, so a test can search the log for traces of it.
        m.body = QStringLiteral("Account key: 7-SECRETSECRETSECRET\n");
        m.date = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        return m;
    }

    QTemporaryDir dir;
    AccountStore store;
    MailQueue queue{openStore()};
    ManualClock clock;
    ScriptedTransport transport;
    // Three tries, with a first pause of 60 seconds. The times used in the tests below follow from
    // these values.
    const MailRetry retry{3, 60, 3600};
    QueuedMailer mailer{queue, transport, clock, retry};
};
} // namespace

// On the test's clock the tries fall at 0, 60 and 180 seconds. Each pause is probed just before
// its end and again at its end.
TEST_F(QueuedMailerTest, RefusedMailIsRetriedWithGrowingPausesUntilItGoesThrough)
{
    mailer.start();
    EXPECT_NO_THROW(mailer.send(keyMail())) << "the server's answer never reaches the caller";
    settle(1);
    EXPECT_EQ(transport.FAttempts, 1);
    EXPECT_EQ(queue.count(), 1);

    // 59 seconds is one short of the pause; the single second that follows completes it.
    later(59);
    settle(2, 300);
    EXPECT_EQ(transport.FAttempts, 1) << "tried again before the pause ended";
    later(1);
    settle(2);
    EXPECT_EQ(transport.FAttempts, 2);

    // The second pause is twice the first.
    transport.FRefusing = false;
    // Half of the 120-second pause. The server would accept by now, so the unchanged count shows
    // that the mailer is really waiting.
    later(60);
    settle(3, 300);
    EXPECT_EQ(transport.FAttempts, 2);
    later(60);
    settle(3);
    EXPECT_EQ(transport.delivered(), QStringList{keyMail().body});
    EXPECT_EQ(queue.count(), 0) << "a delivered mail, and its key, leave the database";
}

TEST_F(QueuedMailerTest, MailThatKeepsFailingIsDroppedAndLoggedWithoutItsKey)
{
    // Set up before the mailer starts, so nothing it writes is missed.
    StderrCapture log;
    mailer.start();
    mailer.send(keyMail());
    settle(1);
    later(60);
    settle(2);
    later(120);
    settle(3);
    // Far more than the earlier pauses, yet no fourth try may come: the mail was given up after
    // the third.
    later(3600);
    settle(4, 300);
    EXPECT_EQ(transport.FAttempts, retry.tries);
    EXPECT_EQ(queue.count(), 0);
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("dropped after 3 tries"))) << qPrintable(text);
    // Half of the secret is enough to match, so a shortened key in the log would be caught as
    // well.
    EXPECT_FALSE(text.contains(QStringLiteral("SECRETSECRET"))) << qPrintable(text);
}

TEST_F(QueuedMailerTest, MailOfAnUndoneOperationIsNeverSent)
{
    mailer.start();
    {
        // The transaction is never committed, so leaving the block undoes it. The queue writes
        // through the store's own connection, so the queued mail is undone with it.
        AccountTransaction tx(store);
        mailer.send(keyMail());
    }
    EXPECT_EQ(queue.count(), 0);
    transport.FRefusing = false;
    // A second mail gives the mailer a reason to run. One attempt in total shows that the first
    // mail was not tried along with it.
    mailer.send(keyMail());
    settle(1);
    EXPECT_EQ(transport.FAttempts, 1);
    EXPECT_EQ(transport.delivered().size(), 1);
}

namespace {
// Each client its own loopback address, so that only the mail quotas can stop them.
class MailQuotaTest : public ::testing::Test
{
protected:
    static QHostAddress client(int n)
    {
        return QHostAddress(QStringLiteral("127.0.0.%1").arg(20 + n));
    }

    QByteArray call(int n, const QByteArray &operation, const QByteArray &params)
    {
        return rawPost(harness.port(), SoapRequestText(operation, params),
                       "/services/UserSoapSvc.dll/soap/IUserOperation", client(n))
            .body;
    }

    static QByteArray session(qint32 id)
    {
        // The number 3 must equal the RanNum sent by the LogIn in createAccount(), or the session
        // is not recognized.
        return "<UserId xsi:type=\"xsd:int\">" + QByteArray::number(id) +
               "</UserId><RanNum xsi:type=\"xsd:int\">3</RanNum>";
    }

    // An anonymous account from client n that names its domain and mail address, then signs
    // out; the fault text of the PutUserInfo, empty when none.
    QString createAccount(int n, const QString &email)
    {
        const QByteArray login =
            call(n, "LogIn",
                 "<RegKey xsi:type=\"xsd:string\"></RegKey><LangId xsi:type=\"xsd:int\">0"
                 "</LangId><RanNum xsi:type=\"xsd:int\">3</RanNum>");
        const qsizetype at = login.indexOf("<return xsi:type=\"xsd:int\">");
        // 27 is the length of the return tag searched for above, so the text starts at the id and
        // is cut at the next tag. Without a return value the id is 0, which the check below
        // reports with the reply.
        const qint32 id = at < 0 ? 0 : login.mid(at + 27).split('<').first().toInt();
        EXPECT_GT(id, 0) << login.constData();
        const QString info =
            QStringLiteral("<UserInfo><Domain>victim%1.quillon.example</Domain><Email>%2</Email>"
                           "</UserInfo>")
                .arg(n)
                .arg(email);
        // The document travels as a string parameter, so its tags are escaped or they would become
        // part of the SOAP envelope.
        const QByteArray put = call(n, "PutUserInfo",
                                    session(id) + "<UserData xsi:type=\"xsd:string\">" +
                                        info.toHtmlEscaped().toUtf8() + "</UserData>");
        // The sign-out has to succeed even when PutUserInfo was refused: it sends the key of a
        // complete account and removes one left without a domain.
        EXPECT_FALSE(call(n, "LogOut", session(id)).contains("faultstring"));
        const qsizetype fault = put.indexOf("<faultstring>");
        return fault < 0 ? QString() : QString::fromUtf8(put.mid(fault + 13).split('<').first());
    }

    QString addAccount(const QString &domain, const QString &email)
    {
        QString key;
        harness.onService([&](UserServiceCore &core) {
            key = core.addAccount(domain, email, QString(), QString(), QString());
        });
        return key;
    }

    QString resendKey(const QString &domain)
    {
        QString fault;
        harness.onService(
            [&](UserServiceCore &core) { fault = faultOf([&] { core.ResendKey(domain, 0); }); });
        return fault;
    }

    UserSvcHarness harness;
    // Default values, the same as those the harness passes to the service, so the tests follow a
    // change of the quota without editing.
    const ServiceLimits limits;
};
} // namespace

TEST_F(MailQuotaTest, KeyMailsOfABurstOfNewAccountsStopAtTheRecipientsQuota)
{
    const QString victim = QStringLiteral("victim@mail.test");
    for (int n = 0; n < limits.mailsPerRecipient; ++n)
        EXPECT_EQ(createAccount(n, victim), QString());
    // Collecting the mails here also clears the way for the next check, which must find none.
    EXPECT_EQ(harness.takeNewMails().size(), limits.mailsPerRecipient);

    // Spelled otherwise, it is still the same mailbox.
    for (const QString &same :
         {QStringLiteral("VICTIM@mail.test"), QStringLiteral("victim+2@Mail.Test")})
        EXPECT_EQ(createAccount(limits.mailsPerRecipient + 1, same),
                  QStringLiteral("Too many mails were sent to this address; try again in an hour"));
    EXPECT_TRUE(harness.takeNewMails().isEmpty());
    EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt(),
              limits.mailsPerRecipient)
        << "an account whose key cannot be mailed is not kept";

    // Another recipient is still served, so the quota belongs to the address and not to the
    // service as a whole.
    EXPECT_EQ(createAccount(40, QStringLiteral("someone@mail.test")), QString());
    EXPECT_EQ(harness.takeNewMails().size(), 1);
}

TEST_F(MailQuotaTest, MailsOfManyAccountsToOneAddressStopAtItsQuota)
{
    // Operator-made accounts get no key mail; their resent keys are the only mails here.
    for (int n = 0; n <= limits.mailsPerRecipient; ++n)
        addAccount(QStringLiteral("a%1.quillon.example").arg(n),
                   n % 2 ? QStringLiteral("Shared@Mail.Test") : QStringLiteral("shared@mail.test"));
    for (int n = 0; n < limits.mailsPerRecipient; ++n)
        EXPECT_EQ(resendKey(QStringLiteral("a%1.quillon.example").arg(n)),
                  QStringLiteral("<no fault>"));
    // This account has had no mail yet. It is refused because the others used up the quota of the
    // address they share.
    EXPECT_EQ(resendKey(QStringLiteral("a%1.quillon.example").arg(limits.mailsPerRecipient)),
              QStringLiteral("Too many mails were sent to this address; try again in an hour"));
    EXPECT_EQ(harness.takeNewMails().size(), limits.mailsPerRecipient);

    // 3600 seconds is the hour named in the fault text; after it the first account can get its key
    // again.
    harness.clock().advance(3600);
    EXPECT_EQ(resendKey(QStringLiteral("a0.quillon.example")), QStringLiteral("<no fault>"));
}
