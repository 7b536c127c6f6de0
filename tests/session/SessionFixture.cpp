#include "SessionFixture.h"

#include "TAccountKeys.h"
#include "TNetworkState.h"
#include "TarnwickText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

namespace {

constexpr int FastProbeMsec = 100;

void WriteText(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text.toUtf8());
}

} // namespace

void SessionTest::SetUp()
{
    ASSERT_TRUE(FAppDir.isValid());
    FPreviousAppDir = qgetenv("QUILLON_APP_DIR");
    qputenv("QUILLON_APP_DIR", FAppDir.path().toLocal8Bit());
    FPreviousTable = InstallTarnwickText();
    ASSERT_TRUE(FProbe.listen(QHostAddress::LocalHost));
    FProbePort = FProbe.serverPort();
    // Probe connections are only counted as reachability; drop them as they come.
    QObject::connect(&FProbe, &QTcpServer::newConnection, &FProbe, [this] {
        while (QTcpSocket *socket = FProbe.nextPendingConnection())
            socket->deleteLater();
    });
    WriteAppProfile();
}

void SessionTest::TearDown()
{
    FSession.reset();
    InstallStringTable(FPreviousTable);
    if (FPreviousAppDir.isNull())
        qunsetenv("QUILLON_APP_DIR");
    else
        qputenv("QUILLON_APP_DIR", FPreviousAppDir);
}

QString SessionTest::AppPath(const QString &name) const
{
    return FAppDir.filePath(name);
}

void SessionTest::WriteAppProfile(const QString &serviceHost)
{
    const QString host = serviceHost.isEmpty() ? FService.Host() : serviceHost;
    WriteText(AppPath(QStringLiteral("AppProfile.xml")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Application>\n"
                             "  <Language>1033</Language>\n"
                             "  <Version>1.0.0</Version>\n"
                             "  <Hosts>\n    <Host>%1</Host>\n  </Hosts>\n"
                             "  <NetState>\n    <Host>127.0.0.1</Host>\n    <Port>%2</Port>\n"
                             "    <Interval>1</Interval>\n  </NetState>\n"
                             "</Application>\n")
                  .arg(host)
                  .arg(FProbePort));
}

void SessionTest::WriteUsers(const QList<TestUser> &users)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n");
    for (const TestUser &user : users) {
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
    WriteText(AppPath(QStringLiteral("UserProfile.xml")), text);
}

QByteArray SessionTest::ReadFile(const QString &name) const
{
    QFile file(AppPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void SessionTest::Start(TSessionOptions options)
{
    // Only the profile's detect host is ever probed.
    options.DefaultDetectHost.clear();
    FSession = std::make_unique<TSessionController>(std::move(options));
    FSession->InitService();
    if (TNetworkState *detector = FSession->NetworkState())
        detector->SetDetectInterval(FastProbeMsec);
}

void SessionTest::SetNetwork(bool online)
{
    if (online) {
        if (!FProbe.isListening()) {
            ASSERT_TRUE(FProbe.listen(QHostAddress::LocalHost, FProbePort));
        }
    } else {
        FProbe.close();
    }
}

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
    TAccountKeys(AppPath(QStringLiteral("AccountKeys"))).Store(added);
    if (key)
        *key = added;
    return *TAccountKeys::SequenceOf(added);
}
