/*
 * Sets up a session test: an installation folder with profiles, the reference service, and a
 * session started on them. Tests write users, call Start, then wait for a state. The waits poll
 * while running the main thread's event loop, since queued signals would otherwise not be
 * delivered.
 */
#include "tests/session/SessionFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

void SessionTest::SetUp()
{
    // A fatal failure inside FInstall.SetUp only leaves that function; the macro makes this one
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(FInstall.SetUp());
    WriteAppProfile();
}

void SessionTest::TearDown()
{
    // The session ends before its installation folder is taken down.
    FSession.reset();
    FInstall.TearDown();
}

QString SessionTest::AppPath(const QString &name) const
{
    return FInstall.Path(name);
}

void SessionTest::WriteAppProfile(const QString &serviceHost)
{
    FInstall.WriteAppProfile(serviceHost.isEmpty() ? FService.Host() : serviceHost);
}

void SessionTest::WriteUsers(const QList<TestUser> &users)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n");
    for (const TestUser &user : users) {
        // Each arg call fills the lowest markers left, so the order below must match %1 to %7.
        // Booleans become -1 or 0. Domain and Host are inserted unescaped and must hold no markup
        // characters.
        text += QStringLiteral("  <User Sequence=\"%1\" Active=\"%2\">\n"
                               "    <UserInfo Modified=\"0\"><OnlineIP>0</OnlineIP>"
                               "<OnlinePort>%3</OnlinePort><Domain>%4</Domain></UserInfo>\n"
                               "    <LocalSetting><Host>%5</Host><HeartBeat>%6</HeartBeat>"
                               "<AutoConnect>%7</AutoConnect></LocalSetting>\n"
                               "  </User>\n")
                    .arg(user.Sequence)
                    .arg(user.Active ? -1 : 0)
                    .arg(user.OnlinePort)
                    .arg(user.Domain, user.Host.isEmpty() ? FService.Host() : user.Host)
                    .arg(user.HeartBeat)
                    .arg(user.AutoConnect ? -1 : 0);
    }
    text += QStringLiteral("</Users>\n");
    FInstall.WriteFile(QStringLiteral("UserProfile.xml"), text);
}

QByteArray SessionTest::ReadFile(const QString &name) const
{
    return FInstall.ReadFile(name);
}

void SessionTest::Start(TSessionOptions options)
{
    FSession = TarnwickInstallFolder::StartSession(std::move(options));
}

void SessionTest::SetNetwork(bool online)
{
    FInstall.SetNetwork(online);
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. A condition that is never true makes this a pause that still delivers events.
bool SessionTest::WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void SessionTest::WaitOnline()
{
    // The assertion leaves only this helper; the calling test goes on unless it checks for fatal
    // failures.
    ASSERT_TRUE(WaitFor([this] { return FSession->IsOnline(); }))
        << "the detector never went online";
}

void SessionTest::WaitOffline()
{
    ASSERT_TRUE(WaitFor([this] { return !FSession->IsOnline(); }))
        << "the detector never went offline";
}

qint32 SessionTest::AddStoredAccount(const QString &domain, QString *key)
{
    const QString added = FService.AddAccount(domain);
    if (key)
        *key = added;
    return FInstall.StoreKey(added);
}
