// Sessions: which calls a session admits, and how it ends.
#include "common/QuillonError.h"
#include "host/soap/IUserOperation.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/UserServiceCore.h"

#include <gtest/gtest.h>

namespace {

// The table of bad keys is longer than the wrong keys allowed before the back-off.
UserSvcHarness::Setup patient()
{
    // Seven bad keys go to the same service in one test, so its limit must lie above seven; 100
    // leaves room for more rows.
    UserSvcHarness::Setup s;
    s.limits.freeAttempts = 100;
    return s;
}

// The tests share this shape: a service of their own with one account, whose registration key is
// in key, and calls made through svc. Time moves by harness.clock(), so an hour costs no waiting.
class UserSvcSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The account is added on the core itself, not by a call of the client. The tests read key
        // straight afterwards, so onService has to have run the callback by the time it returns.
        harness.onService([this](UserServiceCore &core) {
            key = core.addAccount(QStringLiteral("s.quillon.test"), QStringLiteral("s@x.test"),
                                  QString(), QString(), QString());
        });
    }

    // Asks with KeepOnline and reads the result from whether it throws. A yes is not a neutral
    // look: it also renews the session, which the timing test counts on. A refusal with another
    // message fails the test but still returns false.
    bool admitted(qint32 id, qint32 ranNum)
    {
        try {
            svc->KeepOnline(id, ranNum);
            return true;
        } catch (const QuillonError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid session"));
            return false;
        }
    }

    // The query has no WHERE clause, so it speaks for the account under test only while the table
    // holds that single one.
    int online()
    {
        return harness.queryValue(QStringLiteral("SELECT online FROM accounts")).toInt();
    }

    // The client comes from the harness, so the harness must be declared first; it is then also
    // destroyed last.
    UserSvcHarness harness{patient()};
    std::unique_ptr<IUserOperation> svc = harness.client();
    QString key;
};

TEST_F(UserSvcSessionTest, RejectsKeysThatNameNoAccount)
{
    // Takes all that follows the first dash. The rows below put the account number 1 or something
    // wrong in front of it again.
    const QString secret = key.section(u'-', 1);
    // Each row spoils one thing: the account number, the case, the length, the dash, or the
    // number's form; the last puts SQL text in place of the secret. The lower-case row differs
    // from the real key only if the secret holds a letter.
    const QStringList rows = {QStringLiteral("2-") + secret,
                              QStringLiteral("1-") + secret.toLower(),
                              QStringLiteral("1-") + secret.left(15),
                              QStringLiteral("1") + secret,
                              QStringLiteral("1-") + secret + QStringLiteral("A"),
                              QStringLiteral("x-") + secret,
                              QStringLiteral("1-' OR '1'='1")};
    for (const QString &bad : rows) {
        try {
            svc->LogIn(bad, 0, RanNum);
            ADD_FAILURE() << "accepted " << qPrintable(bad);
        } catch (const QuillonError &e) {
            // One message serves for each kind of bad key, so the reply does not tell which part
            // was wrong.
            EXPECT_EQ(e.message(), QStringLiteral("Invalid registration key")) << qPrintable(bad);
        }
    }
}

TEST_F(UserSvcSessionTest, SessionNeedsBothIdAndNumber)
{
    const qint32 id = svc->LogIn(key, 0, RanNum);
    // The true pair goes first, to show that the session is live; the refusals after it then come
    // from the changed value alone.
    EXPECT_TRUE(admitted(id, RanNum));
    EXPECT_FALSE(admitted(id, RanNum + 1));
    EXPECT_FALSE(admitted(id + 1, RanNum));
    EXPECT_FALSE(admitted(0, RanNum));
    EXPECT_FALSE(admitted(-1, RanNum));
}

TEST_F(UserSvcSessionTest, QuietSessionEndsAfterAnHourAndGoesOffline)
{
    const qint32 id = svc->LogIn(key, 0, RanNum);
    svc->NotifyOnline(id, RanNum, 0x0100007f, 80);
    EXPECT_EQ(online(), 1);
    // Reports keep it alive; other calls do not.
    harness.clock().advance(3000);
    // Reports at 0 and 3000 seconds, a plain call at 6000, and the check at 6599: 3599 seconds
    // after the last report, one second inside the hour. Without the second report the session
    // would have ended at 3600.
    svc->NotifyOnline(id, RanNum, 0x0100007f, 80);
    harness.clock().advance(3000);
    svc->GetUserInfo(id, RanNum);
    harness.clock().advance(599);
    EXPECT_TRUE(admitted(id, RanNum));
    harness.clock().advance(3000);
    // The check above renewed the session at 6599. This call at 9599 does not, so at 10199 exactly
    // 3600 seconds have passed and the session is over. Had it counted, only 600 would have.
    svc->GetUserInfo(id, RanNum);
    harness.clock().advance(600);
    EXPECT_FALSE(admitted(id, RanNum));
    EXPECT_EQ(online(), 0);
}

TEST_F(UserSvcSessionTest, ExpiredNewAccountIsDeliveredOrDropped)
{
    // An empty key opens a new account together with its session; its document comes with empty
    // Domain and Email elements, which the replacements below fill.
    const qint32 kept = svc->LogIn(QString(), 0, RanNum);
    QString info = svc->GetUserInfo(kept, RanNum);
    info.replace(QStringLiteral("<Domain/>"), QStringLiteral("<Domain>kept.quillon.test</Domain>"));
    info.replace(QStringLiteral("<Email/>"), QStringLiteral("<Email>k@x.test</Email>"));
    svc->PutUserInfo(kept, RanNum, info);
    // A second new account, which is left without domain or email.
    svc->LogIn(QString(), 0, RanNum);
    // Three accounts: the one from SetUp and the two opened here.
    EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt(), 3);

    harness.clock().advance(3600);
    harness.onService([](UserServiceCore &core) { core.expireSessions(); });
    // Ending the sessions removes the blank account and keeps the one filled in, which leaves two.
    EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt(), 2);
    const QStringList mails = harness.takeNewMails();
    // The next step takes the first mail, so the test has to stop here if there is none.
    ASSERT_EQ(mails.size(), 1);
    const QString newKey = keyInMail(mails.first());
    EXPECT_GT(svc->LogIn(newKey, 0, RanNum), 0);
}

TEST_F(UserSvcSessionTest, DomainRules)
{
    harness.onService([](UserServiceCore &core) {
        core.addAccount(QStringLiteral("taken.quillon.test"), QStringLiteral("t@x.test"), QString(),
                        QString(), QString());
    });
    const qint32 id = svc->LogIn(key, 0, RanNum);
    const QString info = svc->GetUserInfo(id, RanNum);
    // 63 letters is the longest label a domain name may have; one row below uses it as it is,
    // another adds a letter to make 64.
    const QString label63(63, u'a');
    struct Row
    {
        QString domain;
        QString fault; // empty: accepted
    };
    // Case does not tell names apart: the account may take its own name in capitals, but TAKEN
    // clashes with the other account's taken.
    const Row rows[] = {
        {QStringLiteral("new.quillon.test"), {}},
        {QStringLiteral("1st-choice.quillon.test"), {}},
        {label63 + QStringLiteral(".test"), {}},
        {QStringLiteral("S.QUILLON.TEST"), {}},
        {QStringLiteral("TAKEN.quillon.test"), QStringLiteral("The domain is already registered")},
        {QStringLiteral("-lead.quillon.test"), QStringLiteral("Invalid domain name")},
        {QStringLiteral("trail-.quillon.test"), QStringLiteral("Invalid domain name")},
        {QStringLiteral("two..dots.test"), QStringLiteral("Invalid domain name")},
        {QStringLiteral("under_score.test"), QStringLiteral("Invalid domain name")},
        {label63 + QStringLiteral("a.test"), QStringLiteral("Invalid domain name")},
        {QStringLiteral("x') ; DROP TABLE accounts; --"), QStringLiteral("Invalid domain name")},
        {QStringLiteral("sp ace.test"), QStringLiteral("Invalid domain name")},
    };
    for (const Row &row : rows) {
        QString doc = info;
        // Each row starts from the same document, so the text to replace is there each time.
        // Escaping keeps a row's characters from being read as markup.
        doc.replace(QStringLiteral("<Domain>s.quillon.test</Domain>"),
                    QStringLiteral("<Domain>%1</Domain>").arg(row.domain.toHtmlEscaped()));
        QString fault;
        try {
            svc->PutUserInfo(id, RanNum, doc);
        } catch (const QuillonError &e) {
            fault = e.message();
        }
        EXPECT_EQ(fault, row.fault) << qPrintable(row.domain);
        // An accepted name must lead to account 1 at once; after a refusal the old name must still
        // do so, which shows that nothing was half stored.
        const QString held = row.fault.isEmpty() ? row.domain : QStringLiteral("s.quillon.test");
        EXPECT_EQ(svc->GetSeqByDomain(held), 1) << qPrintable(row.domain);
        // Puts s.quillon.test back, so that the next row does not depend on this one.
        svc->PutUserInfo(id, RanNum, info);
    }
    EXPECT_TRUE(svc->CheckExist(QStringLiteral("taken.quillon.test")));
}
} // namespace
