#include "host/app/PelloryLauncher.h"

#include "common/Common.h"
#include "common/QuillonError.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {
QString InstallFolder()
{
    QString folder;
    try {
        folder = GetInstallPath();
    } catch (const QuillonError &) {
    }
    // A bare name would be looked up on PATH and could start another program.
    return folder.isEmpty() ? GetAppPath() : folder;
}
} // namespace

QString PelloryPath()
{
    return InstallFolder() + QStringLiteral("pellory");
}

bool StartPellory()
{
    QProcess process;
    process.setProgram(PelloryPath());
    process.setWorkingDirectory(InstallFolder());
    // The tool is not part of the service: it must not report to the service manager.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("NOTIFY_SOCKET"));
    process.setProcessEnvironment(environment);
    return process.startDetached();
}
