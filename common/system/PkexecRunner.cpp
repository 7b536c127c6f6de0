/*
 * Runs a program as root and blocks the calling thread until it ends. A process that is already
 * root starts it directly; otherwise pkexec starts it and may ask for permission first. RunAsRoot
 * returns only after a normal exit with code 0, and every other outcome throws.
 */
#include "common/system/PkexecRunner.h"

#include "common/QuillonError.h"

#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace {
// Long enough for a person to type the administrator's password.
constexpr int RunTimeoutMs = 180 * 1000;

// pkexec's own exit codes.
constexpr int PkexecNotAuthorized = 126;
constexpr int PkexecDismissed = 127;

QString LastLine(const QByteArray &output)
{
    // Trimmed before the split, so that a closing line break does not leave an empty last line.
    const QStringList lines = QString::fromLocal8Bit(output).trimmed().split(u'\n');
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}
} // namespace

void PkexecRunner::RunAsRoot(const QString &program, const QStringList &arguments)
{
    const bool viaPkexec = geteuid() != 0;
    QProcess process;
    if (viaPkexec) {
        process.setProgram(QStringLiteral("pkexec"));
        // pkexec takes the program as its first argument and passes the rest on to it.
        process.setArguments(QStringList{program} + arguments);
    } else {
        process.setProgram(program);
        process.setArguments(arguments);
    }
    const QString name = QFileInfo(program).fileName();
    process.start();
    if (!process.waitForStarted())
        throw QuillonError(
            QStringLiteral("Cannot start %1: %2")
                .arg(viaPkexec ? QStringLiteral("pkexec") : name, process.errorString()));
    if (!process.waitForFinished(RunTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw QuillonError(QStringLiteral("%1 did not finish in time").arg(name));
    }
    // The exit code counts only after a normal exit, so a crash is a failure whatever the code
    // says.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return;
    const int code = process.exitCode();
    // Without pkexec, 126 and 127 are the program's own codes and are reported as an ordinary
    // failure below.
    if (viaPkexec && (code == PkexecNotAuthorized || code == PkexecDismissed))
        throw QuillonError(
            QStringLiteral("The administrator's permission for %1 was not given").arg(name));
    const QString reason = LastLine(process.readAllStandardError());
    throw QuillonError(reason.isEmpty()
                           ? QStringLiteral("%1 failed (exit code %2)").arg(name).arg(code)
                           : QStringLiteral("%1 failed: %2").arg(name, reason));
}
