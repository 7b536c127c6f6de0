// Guessing keys and answers is slowed per account and per address; mail requests are capped.
#include "common/QuillonError.h"
#include "host/soap/IUserOperation.h"
#include "tests/usersvc/RawHttp.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/SoapRequestText.h"
#include "usersvc/UserServiceCore.h"

#include <gtest/gtest.h>

namespace {
// Only the start of the message; the full text goes on with the seconds left, so the tests look
// for this part.
const QString Throttled = QStringLiteral("Too many failed attempts");

class UserSvcThrottleTest : public ::testing::Test
{
protected:
    // The accounts differ only in domain and key; owner address, question and answer are the same
    // for each.
    QString addAccount(const QString &domain)
    {
        QString key;
        harness.onService([&](UserServiceCore &core) {
            key = core.addAccount(domain, QStringLiteral("owner@mail.test"), QString(),
                                  QStringLiteral("Pet?"), QStringLiteral("Rex"));
        });
        return key;
    }

    // Sends LogIn as raw HTTP so that the caller can choose the source address, which the limits
    // per address need. Returns the reply body, be it a result or a fault. The key goes into the
    // XML unescaped, so it must hold no markup characters.
    QByteArray logInFrom(const QHostAddress &from, const QString &key)
    {
        const QByteArray params = "<RegKey xsi:type=\"xsd:string\">" + key.toUtf8() +
                                  "</RegKey><LangId xsi:type=\"xsd:int\">0</LangId>"
                                  "<RanNum xsi:type=\"xsd:int\">1</RanNum>";
        return rawPost(harness.port(), SoapRequestText("LogIn", params),
                       "/services/UserSoapSvc.dll/soap/IUserOperation", from)
            .body;
    }

    UserSvcHarness harness;
    std::unique_ptr<IUserOperation> svc = harness.client();
    // The expected counts and waits come from these default values, so they hold only while the
    // harness above runs with the same ones.
    const ServiceLimits limits;
};
} // namespace

TEST_F(UserSvcThrottleTest, WrongAnswersAreSlowedWhileTheKeyStillSignsIn)
{
    const QString key = addAccount(QStringLiteral("answers.quillon.example"));
    const qint32 id = svc->LogIn(key, 0, RanNum);
    // Gives the text of the fault, or "<no fault>" when the call succeeds.
    const auto tryAnswer = [&](const QString &answer) {
        return faultOf([&] {
            svc->ModifySecuInfo(id, RanNum, answer, TSecuProps::spQuestion, QStringLiteral("Q?"));
        });
    };
    for (int i = 0; i < limits.freeAttempts; ++i)
        EXPECT_EQ(tryAnswer(QStringLiteral("guess")), QStringLiteral("The answer is not correct"));
    // One call beyond the free attempts is refused without a look at the answer, so the right one
    // on the next line fares no better.
    EXPECT_TRUE(tryAnswer(QStringLiteral("guess")).startsWith(Throttled));
    EXPECT_TRUE(tryAnswer(QStringLiteral("Rex")).startsWith(Throttled)) << "not even checked";

    // The owner's key is a different secret and is not held back.
    const qint32 other = svc->LogIn(key, 0, RanNum + 1);
    EXPECT_GT(other, 0);

    // Each further failure doubles the wait, up to the limit; the limit passes.
    harness.clock().advance(limits.firstDelaySecs);
    // The first wait is over, so this guess is checked again and counts as a new failure. The two
    // refused calls above did not count: the next wait is exactly twice the first, not more.
    EXPECT_EQ(tryAnswer(QStringLiteral("guess")), QStringLiteral("The answer is not correct"));
    const QString second = tryAnswer(QStringLiteral("Rex"));
    EXPECT_EQ(second, QStringLiteral("Too many failed attempts; try again in %1 seconds")
                          .arg(2 * limits.firstDelaySecs));
    // No wait is longer than the maximum, so moving on by that much ends whichever one is running.
    harness.clock().advance(limits.maxDelaySecs);
    EXPECT_EQ(tryAnswer(QStringLiteral("Rex")), QStringLiteral("<no fault>"));
}

TEST_F(UserSvcThrottleTest, WrongKeysFromOneAddressAreSlowedNotOthers)
{
    const QString target = addAccount(QStringLiteral("target.quillon.example"));
    const QString bystander = addAccount(QStringLiteral("bystander.quillon.example"));
    const QHostAddress attacker(QStringLiteral("127.0.0.2"));
    // Keeps the target's number and dash and puts twenty Q's for the secret, so the failures count
    // against that very account.
    const QString wrong = target.left(target.indexOf(u'-') + 1) + QString(20, u'Q');
    for (int i = 0; i < limits.freeAttempts; ++i)
        EXPECT_TRUE(logInFrom(attacker, wrong).contains("Invalid registration key"));
    const QByteArray slowed = logInFrom(attacker, wrong);
    EXPECT_TRUE(slowed.contains(Throttled.toUtf8())) << slowed.constData();
    // The owner's key from elsewhere is never held back by the guesses.
    EXPECT_GT(svc->LogIn(target, 0, RanNum), 0);

    // Spread over many accounts, the guesses slow the address as a whole.
    const AccessLimits access;
    // The address already has freeAttempts failures, so the loop starts there and brings the total
    // to addressFreeAttempts. Each guess names another account number from 100 + i, which keeps
    // the limit per account out of play.
    for (int i = limits.freeAttempts; i < access.addressFreeAttempts; ++i)
        EXPECT_TRUE(logInFrom(attacker, QStringLiteral("%1-%2").arg(100 + i).arg(QString(20, u'Q')))
                        .contains("Invalid registration key"));
    // The key is right and its account has seen no failure, so only the limit on the address can
    // refuse it.
    EXPECT_TRUE(logInFrom(attacker, bystander).contains(Throttled.toUtf8()))
        << "the address is slowed whatever account it tries";

    // Another address signs in to another account at once.
    EXPECT_GT(svc->LogIn(bystander, 0, RanNum), 0);
    // The slowed address waits out the back-off, never more than the limit.
    harness.clock().advance(limits.maxDelaySecs);
    // A "<return" element marks a successful reply. The target account and the address were both
    // held back, and both must be free by now.
    EXPECT_TRUE(logInFrom(attacker, target).contains("<return"));
}

TEST_F(UserSvcThrottleTest, MailRequestsBeyondTheLimitWriteNoMail)
{
    const QString domain = QStringLiteral("mails.quillon.example");
    const QString key = addAccount(domain);
    for (int i = 0; i < limits.mailsPerHour; ++i)
        svc->ResendKey(domain, 0);
    // Taking the mails also clears them, so the later counts start from zero.
    EXPECT_EQ(harness.takeNewMails().size(), limits.mailsPerHour);

    const qint32 id = svc->LogIn(key, 0, RanNum);
    // ResendKey alone used up the allowance, yet all three calls are refused: they draw on one
    // common limit.
    for (const auto &call : std::initializer_list<std::function<void()>>{
             [&] { svc->ResendKey(domain, 0); }, [&] { svc->RebuildKey(id, RanNum); },
             [&] { svc->ResendAnwser(id, RanNum); }})
        EXPECT_TRUE(faultOf(call).startsWith(QStringLiteral("Too many mails")));
    EXPECT_TRUE(harness.takeNewMails().isEmpty());
    EXPECT_GT(svc->LogIn(key, 0, RanNum + 1), 0) << "a refused RebuildKey keeps the key";

    harness.clock().advance(3600);
    // The hour that frees the mail limit also ends the earlier session, so a fresh LogIn supplies
    // the id.
    svc->ResendAnwser(svc->LogIn(key, 0, RanNum + 2), RanNum + 2);
    EXPECT_EQ(harness.takeNewMails().size(), 1);
}
