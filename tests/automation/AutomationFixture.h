#pragma once

#include "host/automation/TClassFactory.h"
#include "host/session/TSessionController.h"
#include "host/session/TarnwickText.h"
#include "tests/automation/BusClient.h"
#include "tests/automation/UserServiceProcess.h"
#include "tests/support/TarnwickInstallFolder.h"

#include <gtest/gtest.h>
#include <memory>

// One account of UserProfile.xml.
struct StoredUser
{
    qint32 Sequence = 0;
    bool Active = true;
    QString Domain = QStringLiteral("home.quillon.test");
    QString Email = QStringLiteral("owner@quillon.test");
    QString Question = QStringLiteral("First pet?");
    bool AutoConnect = false;
};

// The host's session and class factory on the session bus, over a temporary installation folder,
// with the reference user service running on loopback and a probe listener that decides whether
// the detector sees the network (listening: online).
class AutomationTest : public ::testing::Test
{
protected:
    static constexpr char Answer[] = "Rex";

    void SetUp() override;
    void TearDown() override;

    QString AppPath(const QString &name) const;
    void WriteAppProfile();
    void WriteUsers(const QList<StoredUser> &users);
    QByteArray ReadFile(const QString &name) const;

    // An account at the service whose key is stored beside the profile; returns its sequence.
    qint32 AddAccount(const QString &domain, QString *key = nullptr);

    // The session alone; Start adds the class factory on the session bus.
    void StartSession();
    void Start();
    void SetNetwork(bool online);
    void WaitOnline();
    void WaitOffline();

    // The test's own bus client, connected on first use.
    BusClient &Client();
    // The test client's user manager, created on first use.
    QDBusObjectPath Manager();
    QDBusMessage CallManager(const QString &method, const QVariantList &arguments = {});
    // Reports the error text when the call fails.
    bool Succeeds(const QString &method, const QVariantList &arguments = {});
    // The reply's first value; the call must succeed.
    QVariant Result(const QString &method, const QVariantList &arguments = {});
    // The error text; the call must fail with Error.Unexpected.
    QString ErrorOf(const QString &method, const QVariantList &arguments = {});
    static QString Text(TarnwickText::Id id);

    TarnwickInstallFolder FInstall;
    UserServiceProcess FService;
    std::unique_ptr<TSessionController> FSession;
    std::unique_ptr<TClassFactory> FFactory;
    std::unique_ptr<BusClient> FClient;
    QDBusObjectPath FManager;
};
