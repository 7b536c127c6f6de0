#pragma once

#include "host/session/TSessionController.h"
#include "tests/session/ReferenceService.h"
#include "tests/support/TarnwickInstallFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

// One stored account of a user profile.
struct TestUser
{
    qint32 Sequence = 0;
    bool Active = false;
    bool AutoConnect = true;
    qint32 HeartBeat = 300;
    QString Host = {}; // empty: the reference service
    QString Domain = QStringLiteral("home.example");
    qint32 OnlinePort = 8080;
};

// A temporary installation folder with both profiles, the reference user service, and a loopback
// listener that the detector probes: listening means online, closed means offline.
class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString AppPath(const QString &name) const;
    void WriteAppProfile(const QString &serviceHost = {});
    void WriteUsers(const QList<TestUser> &users);
    QByteArray ReadFile(const QString &name) const;

    // Creates the controller and runs the start-up load with a fast probe period.
    void Start(TSessionOptions options = {});
    void SetNetwork(bool online);
    // Processes events until the condition holds; false after timeoutMs.
    static bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 10000);
    void WaitOnline();
    void WaitOffline();

    // An account at the service whose key is stored for the profile's account.
    qint32 AddStoredAccount(const QString &domain, QString *key = nullptr);

    ReferenceService FService;
    TarnwickInstallFolder FInstall;
    std::unique_ptr<TSessionController> FSession;
};
