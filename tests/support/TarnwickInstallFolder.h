#pragma once

#include "common/StringTable.h"
#include "host/session/TSessionController.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

// A temporary installation folder for Tarnwick's session: QUILLON_APP_DIR points at it, Tarnwick's
// texts are installed, and a loopback listener stands for the network that the detector probes
// (listening: online, closed: offline). Call SetUp and TearDown from the fixture's own.
class TarnwickInstallFolder
{
public:
    void SetUp();
    void TearDown();

    QString Path(const QString &name) const;
    void WriteFile(const QString &name, const QString &text) const;
    QByteArray ReadFile(const QString &name) const;
    // AppProfile.xml with one service host and the probe listener as detect host.
    void WriteAppProfile(const QString &serviceHost) const;
    // Stores an account key beside the profile; returns the account's sequence.
    qint32 StoreKey(const QString &key) const;

    void SetNetwork(bool online);
    quint16 ProbePort() const { return FProbePort; }

    // A controller after its start-up load, probing only the profile's detect host, and quickly.
    static std::unique_ptr<TSessionController> StartSession(TSessionOptions options = {});

private:
    QTemporaryDir FDir;
    QTcpServer FProbe;
    quint16 FProbePort = 0;
    StringTable FPreviousTable;
    QByteArray FPreviousAppDir;
};
