/*
 * Starts the service on a port of the system's choosing and learns the number from the service's
 * own log, so the constructor blocks until that line appears. Whatever is read from stderr is
 * added to FLog, which serves both this search and log(). The waiting calls do the reading, as no
 * event loop is needed.
 */
#include "tests/usersvc/ServiceProcess.h"

#include "host/soap/UserSoapFace.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

QString serviceProgram()
{
    return QString::fromLocal8Bit(qgetenv("QUILLON_BINARY_DIR")) +
           QStringLiteral("/usersvc/quillon-usersvc");
}

ServiceProcess::ServiceProcess(const QStringList &args, std::function<void()> inChild)
{
    // The modifier runs in the child between fork and exec, so it has to be set before start().
    if (inChild)
        FProcess.setChildProcessModifier(inChild);
    FProcess.setReadChannel(QProcess::StandardError);
    FProcess.start(serviceProgram(),
                   QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + args);
    const QRegularExpression line(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch m;
    // The search covers the whole log, since the line can arrive in pieces. Fifteen seconds of
    // silence or an early exit end the loop, and FPort becomes 0.
    while (!m.hasMatch() && FProcess.waitForReadyRead(15000)) {
        FLog += FProcess.readAllStandardError();
        m = line.match(QString::fromUtf8(FLog));
    }
    FPort = m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

std::unique_ptr<IUserOperation> ServiceProcess::client() const
{
    return CreateUserOperation(UserServiceUrl(QStringLiteral("127.0.0.1:%1").arg(FPort)));
}

int ServiceProcess::stop()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        if (!FProcess.waitForFinished(15000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
        FLog += FProcess.readAllStandardError();
    }
    // A service that crashed or had to be killed gives -1, which keeps it apart from an ordinary
    // exit code. Calling this again after the end is harmless and returns the same value.
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
}

void ServiceProcess::kill()
{
    FProcess.kill();
    FProcess.waitForFinished(5000);
    FLog += FProcess.readAllStandardError();
}

QString ServiceProcess::log()
{
    // Without an event loop only a wait moves what the program wrote into the buffer.
    if (FProcess.state() == QProcess::Running)
        FProcess.waitForReadyRead(20);
    FLog += FProcess.readAllStandardError();
    return QString::fromUtf8(FLog);
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so it is checked at least once even when ms is 0.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}
