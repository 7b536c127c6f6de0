#pragma once

#include "host/soap/IUserOperation.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <memory>

// The built quillon-usersvc program.
QString serviceProgram();

// The service program on a loopback port; its stderr is kept.
class ServiceProcess
{
public:
    explicit ServiceProcess(const QStringList &args, std::function<void()> inChild = {});
    ~ServiceProcess() { stop(); }

    quint16 port() const { return FPort; }
    qint64 pid() const { return FProcess.processId(); }
    std::unique_ptr<IUserOperation> client() const;
    // Stops the service; its exit code.
    int stop();
    // Kills it at once, as a crash would.
    void kill();
    // What it logged so far.
    QString log();

private:
    QProcess FProcess;
    QByteArray FLog;
    quint16 FPort = 0;
};

// Polls done() every 50 ms for up to ms milliseconds.
bool waitUntil(const std::function<bool()> &done, int ms);
