#pragma once

#include "common/system/IRootRunner.h"
#include "common/system/IServiceManager.h"
#include "common/system/TAutoRunEntry.h"
#include "tests/automation/UserServiceProcess.h"
#include "tests/host/TarnwickProcess.h"
#include "tests/tool/RecordingUserManager.h"
#include "tool/TTarnwickWatch.h"
#include "tool/TToolState.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class IUserManager;
class TCnfgMain;

// Everything Pellory's window talks to, for real: a private bus, Tarnwick running from a
// scratch installation folder, the reference user service with one account, and a loopback
// listener that Tarnwick probes (listening: online). The start-up options act on a fake service
// manager, a recording root runner and a scratch machine folder.
class PelloryRig
{
public:
    static constexpr char Domain[] = "home.quillon.example";
    static constexpr char Email[] = "owner@quillon.example";

    // Call from the fixture's SetUp; ASSERTs inside.
    void Start();
    void Stop();

    void SetNetwork(bool online);
    // Tarnwick ends at once, as after a crash.
    void KillTarnwick();
    // Tarnwick ends as at a person's Exit; the bus could still start it on request.
    void StopTarnwick();
    // Starts Tarnwick again and waits until it holds its name.
    void StartTarnwick();
    bool TarnwickOnBus();
    // The file Tarnwick keeps the accounts in.
    QString UserProfilePath() const;
    // A client of the test's own (not the window's), for what a user does elsewhere.
    IUserManager &Other();
    // Makes the account active through the other client, once Tarnwick sees the network.
    void MakeAccountActive();
    // Changes the active account's data as another client would and stores it in Tarnwick
    // (locally, not at the service); a window opened afterwards loads it.
    void EditUserInfo(const std::function<void(const TXMLUserInfoType &)> &edit);
    qint32 UserState();

    // The shared state of a window connected through the rig's bus.
    std::unique_ptr<TToolState> Connect();
    // Follows Tarnwick for that state as Pellory does, making objects again (recorded too).
    std::unique_ptr<TTarnwickWatch> Watch(TToolState &state);
    RecordingUserManager *Recorder() const { return FRecorder; }

    UserServiceProcess Service;
    QString Key;
    bool ServiceManagerPresent = true;

    struct FakeServices : IServiceManager
    {
        bool Installed = false;
        bool IsInstalled(const QString &) override { return Installed; }
        bool CreateService(const QString &, const QString &) override { return true; }
        bool DeleteService(const QString &) override { return true; }
    } Services;
    struct Runner : IRootRunner
    {
        QStringList Commands;
        void RunAsRoot(const QString &program, const QStringList &arguments) override
        {
            Commands.append((QStringList{program} + arguments).join(u' '));
        }
    } RootRunner;

private:
    void WriteAppFolder();
    QString OtherConnectionName() const;

    std::unique_ptr<TarnwickMachine> FMachine;
    std::unique_ptr<QProcess> FTarnwick;
    QTcpServer FProbe;
    quint16 FProbePort = 0;
    QTemporaryDir FMachineFolder;
    std::unique_ptr<TAutoRunEntry> FAutoRunEntry;
    std::unique_ptr<IUserManager> FOther;
    RecordingUserManager *FRecorder = nullptr;
    QByteArray FPreviousAppDir;
};
