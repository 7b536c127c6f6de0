/*
 * Starts Xvfb in the constructor, waits until its socket exists, and stops it in the destructor.
 * The display name is set only after a successful start, so it serves both as the ready flag and
 * as the end of the search.
 */
#pragma once

#include "tests/support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

// A private X server for a test that needs a real display: Xvfb on the first free display
// number from 140, listening on its local socket only. Ready() is false without Xvfb.
class XvfbDisplay
{
public:
    XvfbDisplay()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (int number = 140; number < 200 && FName.isEmpty(); ++number) {
            // Either trace marks the number as taken, even if a dead server left it behind.
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
                QFileInfo::exists(Socket(number)))
                continue;
            EndWithTest(FServer);
            FServer.start(xvfb, {QStringLiteral(":%1").arg(number), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp"), QStringLiteral("-screen"),
                                 QStringLiteral("0"), QStringLiteral("640x480x24")});
            if (!FServer.waitForStarted(15000))
                return;
            // A started process does not accept clients yet; its socket shows when it does. The
            // wait also ends early if the server exits.
            const QDeadlineTimer started(15000);
            while (!QFileInfo::exists(Socket(number)) && !started.hasExpired() &&
                   FServer.state() != QProcess::NotRunning)
                QThread::msleep(20);
            // Both conditions count, because the socket may belong to another server that took the
            // number meanwhile.
            if (QFileInfo::exists(Socket(number)) && FServer.state() == QProcess::Running)
                FName = QStringLiteral(":%1").arg(number);
            else
                Stop();
        }
    }
    ~XvfbDisplay() { Stop(); }

    bool Ready() const { return !FName.isEmpty(); }
    // For DISPLAY.
    QString Name() const { return FName; }

private:
    static QString Socket(int number) { return QStringLiteral("/tmp/.X11-unix/X%1").arg(number); }
    void Stop()
    {
        if (FServer.state() == QProcess::NotRunning)
            return;
        // A polite end lets the server remove its lock and socket; killing it is the fallback
        // after ten seconds.
        FServer.terminate();
        if (!FServer.waitForFinished(10000))
            FServer.kill();
        FServer.waitForFinished(10000);
    }

    QProcess FServer;
    QString FName;
};
