// A whole account life through the project's own SOAP client against the real service.
#include "common/QuillonError.h"
#include "host/soap/IUserOperation.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/UserServiceCore.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Reads a leaf element: <TTL>3600</TTL> gives "3600", and both <TTL></TTL> and <TTL/> give an
// empty string. An absent element gives "<missing>", so tests can tell an empty value from none.
// Content with nested tags does not match.
QString element(const QString &doc, const QString &name)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>|<%1/>").arg(name));
    const QRegularExpressionMatch m = re.match(doc);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<missing>");
}

// The harness is declared before the client because the client needs its port, and members are
// built in order of declaration. Each test gets a new fixture, and with it an empty database.
class UserSvcLifeTest : public ::testing::Test
{
protected:
    // Registers an account the way the tool does: empty-key sign-in, data, security, sign-out.
    QString registerAccount(const QString &domain, const QString &email, const QString &answer)
    {
        // An empty key opens a new account instead of finding an existing one.
        const qint32 id = svc->LogIn(QString(), Lang, RanNum);
        EXPECT_GT(id, 0);
        // The service's own document is edited and sent back, so elements the test does not touch
        // keep the values the service gave them.
        QString info = svc->GetUserInfo(id, RanNum);
        info = withElement(info, QStringLiteral("Domain"), domain);
        info = withElement(info, QStringLiteral("Email"), email);
        info = withElement(info, QStringLiteral("UserName"), QStringLiteral("Ada"));
        EXPECT_EQ(svc->PutUserInfo(id, RanNum, info), 1);
        // No answer is stored yet, so an empty one is passed as the current answer. The question
        // is set first because once an answer exists, changes have to quote it.
        svc->ModifySecuInfo(id, RanNum, QString(), TSecuProps::spQuestion,
                            QStringLiteral("Please input your password"));
        svc->ModifySecuInfo(id, RanNum, QString(), TSecuProps::spAnswer, answer);
        EXPECT_TRUE(harness.takeNewMails().isEmpty()) << "no mail before sign-out";
        svc->LogOut(id, RanNum);
        // Signing out completes the registration and sends the key, so the mail is looked for only
        // after LogOut().
        const QStringList mails = harness.takeNewMails();
        EXPECT_EQ(mails.size(), 1);
        return mails.isEmpty() ? QString() : mails.first();
    }

    UserSvcHarness harness;
    std::unique_ptr<IUserOperation> svc = harness.client();
};

// The steps build on one another: the session opened with the mailed key is used through the
// security changes and the key rebuild until it is signed out near the end. takeNewMails() returns
// only what is new, so each mail has to be collected in its own step or it would be counted in the
// next.
TEST_F(UserSvcLifeTest, WholeAccountLife)
{
    const QString mail =
        registerAccount(QStringLiteral("home.quillon.test"), QStringLiteral("ada@example.test"),
                        QStringLiteral("s3cr3t"));
    EXPECT_TRUE(mail.contains(QStringLiteral("To: ada@example.test\r\n")));
    EXPECT_TRUE(mail.contains(QStringLiteral("Subject: ")));
    EXPECT_TRUE(mail.contains(QStringLiteral("Date: ")));
    const QString key = keyInMail(mail);
    // The part before the hyphen is the account's number, 1 in an empty database. The test stops
    // here on failure, as what follows needs the key.
    ASSERT_TRUE(key.startsWith(QStringLiteral("1-"))) << qPrintable(mail);
    // Subtracting 2 leaves out the "1-", so the secret part itself has at least 16 characters.
    EXPECT_GE(key.size() - 2, 16);

    // Sign in with the mailed key and report an address.
    const qint32 id = svc->LogIn(key, Lang, RanNum);
    ASSERT_GT(id, 0);
    // The first part of the address is the lowest byte: 192 + 168*256 + 1*65536 + 10*16777216 =
    // 167880896.
    svc->NotifyOnline(id, RanNum, 167880896 /* 192.168.1.10 */, 8080);
    EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT online_address FROM accounts")).toString(),
              QStringLiteral("192.168.1.10"));
    QString info = svc->GetUserInfo(id, RanNum);
    EXPECT_EQ(element(info, QStringLiteral("Domain")), QStringLiteral("home.quillon.test"));
    EXPECT_EQ(element(info, QStringLiteral("Email")), QStringLiteral("ada@example.test"));
    EXPECT_EQ(element(info, QStringLiteral("UserName")), QStringLiteral("Ada"));
    EXPECT_EQ(element(info, QStringLiteral("Question")),
              QStringLiteral("Please input your password"));
    // The element is there but empty: the service does not give the stored answer back, although
    // one was set.
    EXPECT_EQ(element(info, QStringLiteral("Answer")), QString());
    EXPECT_EQ(element(info, QStringLiteral("OnlineIP")), QStringLiteral("167880896"));
    EXPECT_EQ(element(info, QStringLiteral("OnlinePort")), QStringLiteral("8080"));

    // The document is stored, but its security items are not taken from it.
    info = withElement(info, QStringLiteral("TTL"), QStringLiteral("3600"));
    info = withElement(info, QStringLiteral("Email"), QStringLiteral("mallory@example.test"));
    info = withElement(info, QStringLiteral("Question"), QStringLiteral("changed?"));
    info = withElement(info, QStringLiteral("Answer"), QStringLiteral("guess"));
    svc->PutUserInfo(id, RanNum, info);
    // Fetched again so that the checks see what the service kept and not the edited local copy.
    // TTL shows that the document was accepted; the other three show that the security items in it
    // were ignored.
    info = svc->GetUserInfo(id, RanNum);
    EXPECT_EQ(element(info, QStringLiteral("TTL")), QStringLiteral("3600"));
    EXPECT_EQ(element(info, QStringLiteral("Email")), QStringLiteral("ada@example.test"));
    EXPECT_EQ(element(info, QStringLiteral("Question")),
              QStringLiteral("Please input your password"));
    EXPECT_EQ(element(info, QStringLiteral("Answer")), QString());
    // The same number that stands before the hyphen in the key.
    EXPECT_EQ(svc->GetSeqByDomain(QStringLiteral("home.quillon.test")), 1);

    // Security changes need the current answer.
    EXPECT_EQ(faultOf([&] {
                  svc->ModifySecuInfo(id, RanNum, QStringLiteral("wrong"), TSecuProps::spEmail,
                                      QStringLiteral("eve@example.test"));
              }),
              QStringLiteral("The answer is not correct"));
    // These three quote the answer in force at that moment, so the answer itself is changed last.
    svc->ModifySecuInfo(id, RanNum, QStringLiteral("s3cr3t"), TSecuProps::spEmail,
                        QStringLiteral("ada@new.example.test"));
    svc->ModifySecuInfo(id, RanNum, QStringLiteral("s3cr3t"), TSecuProps::spQuestion,
                        QStringLiteral("First pet?"));
    svc->ModifySecuInfo(id, RanNum, QStringLiteral("s3cr3t"), TSecuProps::spAnswer,
                        QStringLiteral("Rex"));
    // The new answer counts at once: the old one is refused by the very next call.
    EXPECT_EQ(faultOf([&] {
                  svc->ModifySecuInfo(id, RanNum, QStringLiteral("s3cr3t"), TSecuProps::spAnswer,
                                      QStringLiteral("x"));
              }),
              QStringLiteral("The answer is not correct"));
    info = svc->GetUserInfo(id, RanNum);
    EXPECT_EQ(element(info, QStringLiteral("Email")), QStringLiteral("ada@new.example.test"));
    EXPECT_EQ(element(info, QStringLiteral("Question")), QStringLiteral("First pet?"));

    // A rebuilt key replaces the old one.
    svc->RebuildKey(id, RanNum);
    QStringList mails = harness.takeNewMails();
    ASSERT_EQ(mails.size(), 1);
    // Goes to the changed address, so the mail uses the stored value and not the one given at
    // registration.
    EXPECT_TRUE(mails.first().contains(QStringLiteral("To: ada@new.example.test\r\n")));
    const QString newKey = keyInMail(mails.first());
    ASSERT_FALSE(newKey.isEmpty());
    EXPECT_NE(newKey, key);
    EXPECT_EQ(faultOf([&] { svc->LogIn(key, Lang, RanNum); }),
              QStringLiteral("Invalid registration key"));

    // The session opened with the old key still works. Rebuilding the key stops new sign-ins with
    // the old one but does not end open sessions.
    svc->ResendAnwser(id, RanNum);
    mails = harness.takeNewMails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails.first().contains(QStringLiteral("Answer: Rex")));

    // Resending mails the current key without making another, and the domain is found whatever its
    // case.
    svc->ResendKey(QStringLiteral("HOME.quillon.test"), Lang);
    mails = harness.takeNewMails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(keyInMail(mails.first()), newKey);
    EXPECT_EQ(faultOf([&] { svc->ResendKey(QStringLiteral("nobody.quillon.test"), Lang); }),
              QStringLiteral("Unknown domain"));

    // A prefix matches without regard to case, and the name comes back as it was stored.
    EXPECT_EQ(svc->GetDomainList(QStringLiteral("HOME.")),
              QStringList{QStringLiteral("home.quillon.test")});
    EXPECT_TRUE(svc->GetDomainList(QStringLiteral("away")).isEmpty());
    EXPECT_TRUE(svc->CheckExist(QStringLiteral("home.quillon.test")));
    EXPECT_FALSE(svc->CheckExist(QStringLiteral("away.quillon.test")));
    EXPECT_EQ(svc->GetSeqByDomain(QStringLiteral("away.quillon.test")), 0);

    // Sign-out marks the account offline and ends the session.
    const qint32 id2 = svc->LogIn(newKey, Lang, RanNum);
    EXPECT_NE(id2, id);
    // Ends the first session only. The account is marked offline although the second is still
    // open, and the calls below show that the second goes on working.
    svc->LogOut(id, RanNum);
    EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT online FROM accounts")).toInt(), 0);
    EXPECT_EQ(faultOf([&] { svc->KeepOnline(id, RanNum); }), QStringLiteral("Invalid session"));
    svc->KeepOnline(id2, RanNum);
    svc->LogOut(id2, RanNum);
    // These sign-outs send no key mail, unlike the one that completed the registration.
    EXPECT_TRUE(harness.takeNewMails().isEmpty());
}

// An account is worth keeping only once it has a domain. This one has a mail address but no
// domain, so signing out deletes it and mails nothing.
TEST_F(UserSvcLifeTest, EmptyAccountLeftWithoutDomainIsRemovedAtSignOut)
{
    const qint32 id = svc->LogIn(QString(), Lang, RanNum);
    QString info = svc->GetUserInfo(id, RanNum);
    svc->PutUserInfo(id, RanNum,
                     withElement(info, QStringLiteral("Email"), QStringLiteral("a@b.test")));
    // Shows that the row existed before the sign-out, so the 0 below means it was removed and not
    // that it was never written.
    EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt(), 1);
    svc->LogOut(id, RanNum);
    EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt(), 0);
    EXPECT_TRUE(harness.takeNewMails().isEmpty());
}

TEST_F(UserSvcLifeTest, DomainListIsPrefixedSortedAndCapped)
{
    harness.onService([](UserServiceCore &core) {
        // Numbers are padded to three digits, so text order equals number order: h000 to h119.
        // With a cap of 100, the sorted list must end at h099.
        for (int i = 0; i < 120; ++i)
            core.addAccount(QStringLiteral("h%1.list.test").arg(i, 3, 10, QChar(u'0')),
                            QStringLiteral("o@x.test"), QString(), QString(), QString());
        // Shares no prefix with the others, so it must stay out of the "H" list, and its capital
        // letter shows that the stored spelling is returned.
        core.addAccount(QStringLiteral("Other.test"), QStringLiteral("o@x.test"), QString(),
                        QString(), QString());
    });
    const QStringList all = svc->GetDomainList(QStringLiteral("H"));
    ASSERT_EQ(all.size(), 100);
    EXPECT_EQ(all.first(), QStringLiteral("h000.list.test"));
    EXPECT_EQ(all.last(), QStringLiteral("h099.list.test"));
    EXPECT_EQ(svc->GetDomainList(QStringLiteral("oTHER")),
              QStringList{QStringLiteral("Other.test")});
    // Pattern characters are plain text, not wildcards.
    EXPECT_TRUE(svc->GetDomainList(QStringLiteral("h0_")).isEmpty());
    EXPECT_TRUE(svc->GetDomainList(QStringLiteral("%")).isEmpty());
}
} // namespace
