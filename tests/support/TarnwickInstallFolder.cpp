/*
 * Gives each test an application folder, the Tarnwick string table and a local listener that
 * stands for the network. SetUp() points QUILLON_APP_DIR at the folder and opens the listener,
 * whose port WriteAppProfile() puts into the profile, so the profile can only be written after it.
 * TearDown() puts the environment and the string table back.
 */
#include "tests/support/TarnwickInstallFolder.h"

#include "host/session/TAccountKeys.h"
#include "host/session/TNetworkState.h"
#include "host/session/TarnwickText.h"

#include <QFile>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

constexpr int FastProbeMsec = 100;

} // namespace

void TarnwickInstallFolder::SetUp()
{
    ASSERT_TRUE(FDir.isValid());
    FPreviousAppDir = qgetenv("QUILLON_APP_DIR");
    qputenv("QUILLON_APP_DIR", FDir.path().toLocal8Bit());
    FPreviousTable = InstallTarnwickText();
    ASSERT_TRUE(FProbe.listen(QHostAddress::LocalHost));
    // Kept because serverPort() is 0 once the listener closes, and SetNetwork() must reopen the
    // same port that the profile names.
    FProbePort = FProbe.serverPort();
    // Probe connections only count as reachability; drop them as they come.
    QObject::connect(&FProbe, &QTcpServer::newConnection, &FProbe, [this] {
        while (QTcpSocket *socket = FProbe.nextPendingConnection())
            socket->deleteLater();
    });
}

void TarnwickInstallFolder::TearDown()
{
    InstallStringTable(FPreviousTable);
    // A null value means the variable was not set at all, which differs from set but empty.
    if (FPreviousAppDir.isNull())
        qunsetenv("QUILLON_APP_DIR");
    else
        qputenv("QUILLON_APP_DIR", FPreviousAppDir);
}

QString TarnwickInstallFolder::Path(const QString &name) const
{
    return FDir.filePath(name);
}

void TarnwickInstallFolder::WriteFile(const QString &name, const QString &text) const
{
    QFile file(Path(name));
    // A failed assertion leaves only this function; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    file.write(text.toUtf8());
}

// A file that cannot be opened reads as empty, just like an empty one.
QByteArray TarnwickInstallFolder::ReadFile(const QString &name) const
{
    QFile file(Path(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TarnwickInstallFolder::WriteAppProfile(const QString &serviceHost) const
{
    WriteFile(QStringLiteral("AppProfile.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Application>\n"
                             "  <Language>1033</Language>\n"
                             "  <Version>1.0.0</Version>\n"
                             "  <Hosts>\n    <Host>%1</Host>\n  </Hosts>\n"
                             "  <NetState>\n    <Host>127.0.0.1</Host>\n    <Port>%2</Port>\n"
                             "    <Interval>1</Interval>\n  </NetState>\n"
                             "</Application>\n")
                  .arg(serviceHost)
                  .arg(FProbePort));
}

qint32 TarnwickInstallFolder::StoreKey(const QString &key) const
{
    TAccountKeys(Path(QStringLiteral("AccountKeys"))).Store(key);
    // Returns 0 when the key yields no sequence.
    return TAccountKeys::SequenceOf(key).value_or(0);
}

void TarnwickInstallFolder::SetNetwork(bool online)
{
    if (!online) {
        FProbe.close();
        return;
    }
    // A listener that is already open is left alone, since listen() fails on it.
    if (!FProbe.isListening()) {
        ASSERT_TRUE(FProbe.listen(QHostAddress::LocalHost, FProbePort));
    }
}

std::unique_ptr<TSessionController> TarnwickInstallFolder::StartSession(TSessionOptions options)
{
    options.DefaultDetectHost.clear();
    auto session = std::make_unique<TSessionController>(std::move(options));
    session->InitService();
    // The detector is asked for after InitService() and may be null.
    if (TNetworkState *detector = session->NetworkState())
        detector->SetDetectInterval(FastProbeMsec);
    return session;
}
