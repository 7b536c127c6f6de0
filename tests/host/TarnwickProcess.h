#pragma once

#include "tests/host/TempFolder.h"

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <memory>

// A private session bus and a scratch machine for running the real tarnwick: locks, machine
// settings, XDG folders, unit and policy folders and a stand-in systemctl all live in one
// temporary folder, so nothing on this machine is touched.
class TarnwickMachine
{
public:
    TarnwickMachine();
    ~TarnwickMachine();

    bool BusReady() const { return !FBusAddress.isEmpty(); }
    // The bus daemon ends at once, as when the login session ends.
    void KillBus();
    QDBusConnection Bus() const;
    QProcessEnvironment Environment() const { return FEnvironment; }
    void SetEnv(const QString &name, const QString &value) { FEnvironment.insert(name, value); }

    void UnsetEnv(const QString &name) { FEnvironment.remove(name); }
    // The file mode mask that tarnwick starts with; -1 leaves the test's own.
    void SetUmask(int mask) { FUmask = mask; }

    // Starts tarnwick with the machine's environment.
    // captureErrors keeps standard error for the caller to read.
    std::unique_ptr<QProcess> Start(const QStringList &arguments, bool captureErrors = false) const;
    // Another tarnwick (an installed one) with the machine's environment.
    std::unique_ptr<QProcess> StartProgram(const QString &program, const QStringList &arguments,
                                           bool captureErrors = false) const;
    // Runs tarnwick to its end; false when it did not end within the time. errors, when given,
    // receives what it wrote on standard error.
    bool Run(const QStringList &arguments, int *exitCode, int timeoutMs = 20000,
             QString *errors = nullptr) const;

    QString Path(const QString &name) const { return FRoot.File(name); }
    QString ActivationFile() const;
    QString UnitFile() const { return Path(QStringLiteral("units/quillon.service")); }
    QString PolicyFile() const { return Path(QStringLiteral("policy/com.brevant.Tarnwick.conf")); }
    QString LockFile() const;
    QStringList SystemctlCalls() const;
    bool WaitForLock(bool held, int timeoutMs = 20000) const;

    static QString Executable();

private:
    TempFolder FRoot;
    QProcessEnvironment FEnvironment;
    QProcess FBusDaemon;
    QString FBusAddress;
    QString FConnectionName;
    int FUmask = -1;
};
