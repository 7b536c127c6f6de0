// Tarnwick killed at random moments while it saves: after every kill, UserProfile.xml and
// AccountKeys must read back whole, holding the state before or after the interrupted call.
// QUILLON_KILL_ROUNDS sets the number of rounds (./test --kill-rounds N).
#include "common/profile/UserProfile.h"
#include "host/automation/TarnwickBus.h"
#include "host/session/TAccountKeys.h"
#include "tests/host/TarnwickProcess.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The number before the dash is the account's sequence: KeyFor(11) has to give KeyA back.
const QString KeyA = QStringLiteral("11-AAAAAAAAAAAAAAAAAAAA");
const QString KeyB = QStringLiteral("22-BBBBBBBBBBBBBBBBBBBB");

// The part of the profile that a round may change, compared as a whole. Active stays 0 when no
// active account was found, which equals no state the test expects.
struct TStored
{
    qint32 Active = 0;
    QString Email; // of the active account
    bool operator==(const TStored &) const = default;
};

class KillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running.
        if (!Machine.BusReady())
            GTEST_SKIP() << "dbus-daemon is not available";
        // No probe host: nothing here needs the network or a service.
        Write(QStringLiteral("AppProfile.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Application>\n"
              "  <Language>1033</Language>\n  <Version>1.0.0</Version>\n"
              "  <Hosts>\n    <Host>127.0.0.1:9</Host>\n  </Hosts>\n"
              "  <NetState>\n    <Host></Host>\n    <Port>0</Port>\n"
              "    <Interval>30</Interval>\n  </NetState>\n</Application>\n");
        QByteArray users = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n";
        // Account 11 starts active, marked by -1, and 22 inactive; both start with the same
        // e-mail, and the domains are d11.quillon.test and d22.quillon.test.
        for (const char *sequence : {"11", "22"})
            users += QByteArray("  <User Sequence=\"") + sequence + "\" Active=\"" +
                     (sequence[0] == '1' ? "-1" : "0") +
                     "\">\n    <UserInfo Modified=\"0\"><Email>first@quillon.test</Email>"
                     "<Domain>d" +
                     sequence +
                     ".quillon.test</Domain></UserInfo>\n    <LocalSetting><Host>127.0.0.1:9"
                     "</Host><HeartBeat>300</HeartBeat><AutoConnect>0</AutoConnect>"
                     "</LocalSetting>\n  </User>\n";
        Write(QStringLiteral("UserProfile.xml"), users + "</Users>\n");
        // Stored through the same class that ReadBack() reads with, so the test depends on no file
        // format of its own.
        TAccountKeys keys(App(QStringLiteral("AccountKeys")));
        keys.Store(KeyA);
        keys.Store(KeyB);
    }

    QString App(const QString &name) const { return Machine.Path(QStringLiteral("app/")) + name; }
    void Write(const QString &name, const QByteArray &content) const
    {
        // Closes at the end of the scope, so the content is written out before Tarnwick is
        // started.
        QFile file(App(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // What the files hold; fails the test when either does not read back whole.
    TStored ReadBack(int round) const
    {
        // A profile that cannot be read leaves the defaults here, and the failure is recorded with
        // the round's number instead of ending the test with an exception.
        TStored stored;
        try {
            const TXMLUsersType users = LoadUsers(App(QStringLiteral("UserProfile.xml")));
            EXPECT_EQ(users.Count(), 2) << "round " << round;
            for (int i = 0; i < users.Count(); ++i) {
                if (users.Item(i).Active()) {
                    stored.Active = users.Item(i).Sequence();
                    stored.Email = users.Item(i).UserInfo().Email();
                    break;
                }
            }
        } catch (const std::exception &error) {
            ADD_FAILURE() << "round " << round << ": UserProfile.xml: " << error.what();
        }
        const TAccountKeys keys(App(QStringLiteral("AccountKeys")));
        // Both keys are expected after every round: a round saves an e-mail or changes the active
        // account, and is not meant to alter the keys.
        EXPECT_EQ(keys.KeyFor(11), KeyA) << "round " << round;
        EXPECT_EQ(keys.KeyFor(22), KeyB) << "round " << round;
        return stored;
    }

    // The object path, and in owner the instance's unique bus name: a call addressed to it can
    // never reach the next instance, which hands out the same paths.
    QString StartAndCreateManager(std::unique_ptr<QProcess> &process, QString &owner)
    {
        process = Machine.Start({});
        QDBusConnection bus = Machine.Bus();
        const QDeadlineTimer deadline(20000);
        // Polls every 10 ms for at most 20 seconds, as the process needs time to take its name on
        // the bus.
        while (
            !bus.interface()->isServiceRegistered(QString::fromLatin1(TarnwickBus::ServiceName)) &&
            !deadline.hasExpired())
            QThread::msleep(10);
        QDBusMessage create = QDBusMessage::createMethodCall(
            QString::fromLatin1(TarnwickBus::ServiceName),
            QString::fromLatin1(TarnwickBus::FactoryPath),
            QString::fromLatin1(TarnwickBus::FactoryInterface), QStringLiteral("CreateObject"));
        create << QString::fromLatin1(TarnwickBus::UserManagerProgId);
        // Turns the well-known name into the unique one, which a bus does not hand out again while
        // it runs.
        owner = bus.interface()->serviceOwner(QString::fromLatin1(TarnwickBus::ServiceName));
        const QDBusReply<QDBusObjectPath> path = bus.call(create);
        // An error reply gives an empty path, which the caller asserts on.
        return path.isValid() ? path.value().path() : QString();
    }

    TarnwickMachine Machine;
};

TEST_F(KillTest, ProfileAndKeysSurviveAKillAtAnyMoment)
{
    // A value that is not a number counts as 0, and then no round runs.
    const int rounds = qEnvironmentVariableIsSet("QUILLON_KILL_ROUNDS")
                           ? qEnvironmentVariableIntValue("QUILLON_KILL_ROUNDS")
                           : 200;
    // The fixed seed repeats the same delays, but where a kill lands still depends on scheduling.
    QRandomGenerator random(20261216);
    // Round -1 marks this first read in failure messages; it proves that the prepared files are
    // whole before anything is killed.
    TStored before = ReadBack(-1);
    ASSERT_EQ(before, (TStored{11, QStringLiteral("first@quillon.test")}));
    // Stops at the first failing round, so that no later round builds on a broken state.
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        std::unique_ptr<QProcess> process;
        QString owner;
        const QString manager = StartAndCreateManager(process, owner);
        ASSERT_FALSE(manager.isEmpty()) << "round " << round;

        // Starts as a copy, so each branch below sets just the one field that its call changes.
        TStored after = before;
        // Carries the address only; both branches build the real message from it with a method
        // name.
        QDBusMessage call = QDBusMessage::createMethodCall(
            owner, manager, QString::fromLatin1(TarnwickBus::UserManagerInterface), QString());
        // Even rounds save a new e-mail for the active account, odd rounds switch to the other
        // account.
        if (round % 2 == 0) {
            // The round's number makes the e-mail new each time, so a finished save can be told
            // from one that never happened.
            after.Email = QStringLiteral("r%1@quillon.test").arg(round);
            call = QDBusMessage::createMethodCall(call.service(), call.path(), call.interface(),
                                                  QStringLiteral("SaveUser"));
            call << QStringLiteral("<UserInfo Modified=\"-1\"><Email>%1</Email><Domain>d%2"
                                   ".quillon.test</Domain></UserInfo>")
                        .arg(after.Email)
                        .arg(before.Active)
                 << false;
        } else {
            after.Active = before.Active == 11 ? 22 : 11;
            call = QDBusMessage::createMethodCall(call.service(), call.path(), call.interface(),
                                                  QStringLiteral("ChangeUser"));
            call << (after.Active == 11 ? KeyA : KeyB);
        }
        // Not waited for: after a reply the call would be over, and the kill could no longer
        // interrupt it.
        Machine.Bus().asyncCall(call);
        // Waits 0 to 3999 microseconds, so over many rounds the kill can land before, during or
        // after the save.
        QThread::usleep(random.bounded(4000));
        ::kill(pid_t(process->processId()), SIGKILL);
        // The process has to be gone before the files are read, or it could still be writing them.
        ASSERT_TRUE(process->waitForFinished(20000));

        TStored stored = ReadBack(round);
        // After a switch from 11 to 22 the e-mail read back is that of 22, possibly one saved in
        // an earlier round, which before does not hold. Taking it over leaves the active account
        // as the thing compared.
        if (round % 2 != 0 && stored.Active == after.Active) {
            // The other account's e-mail is its own; only which account is active changed.
            after.Email = stored.Email;
        }
        EXPECT_TRUE(stored == before || stored == after)
            << "round " << round << ": active " << stored.Active << ", "
            << qPrintable(stored.Email);
        // The next round starts from what the files really hold, since the kill may have come
        // before or after the change.
        before = stored;
    }
}

} // namespace
