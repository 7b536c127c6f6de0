/*
 * Looks the group up through the C library and runs the add program only when nothing is found. A
 * failed start, a timeout and a bad exit each become a QuillonError.
 */
#include "host/app/SystemGroup.h"

#include "common/QuillonError.h"

#include <QProcess>
#include <grp.h>

namespace {
// Applies to starting and to finishing separately, so the two waits together can last two minutes.
constexpr int GroupaddTimeoutMs = 60000;
}

SystemGroup::SystemGroup(QString name, QString groupadd)
    : FName(std::move(name)), FGroupadd(std::move(groupadd))
{
    if (FGroupadd.isEmpty())
        FGroupadd = qEnvironmentVariable("QUILLON_GROUPADD");
    if (FGroupadd.isEmpty())
        FGroupadd = QStringLiteral("groupadd");
}

bool SystemGroup::Exists() const
{
    return ::getgrnam(FName.toLocal8Bit().constData()) != nullptr;
}

void SystemGroup::EnsureExists() const
{
    if (Exists())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(FGroupadd, {QStringLiteral("--system"), FName});
    const QString command = QStringLiteral("groupadd --system %1").arg(FName);
    if (!process.waitForStarted(GroupaddTimeoutMs))
        throw QuillonError(QStringLiteral("%1: %2").arg(command, process.errorString()));
    if (!process.waitForFinished(GroupaddTimeoutMs)) {
        // Wait after the kill so that the process is gone before its QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        throw QuillonError(QStringLiteral("%1 did not finish").arg(command));
    }
    // Exit code 0 counts only after a normal exit, so a crash is tested as well.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw QuillonError(
            QStringLiteral("%1 failed with exit code %2").arg(command).arg(process.exitCode()));
}
