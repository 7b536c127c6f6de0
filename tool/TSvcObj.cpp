#include "tool/TSvcObj.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "common/system/IAutoRunEntry.h"
#include "common/system/IRootRunner.h"
#include "common/system/IServiceManager.h"

TSvcObj::TSvcObj(TSvcPlatform platform) : FPlatform(std::move(platform)) {}

void TSvcObj::ReadState()
{
    const QString name = QString::fromLatin1(QuillonServiceName);
    if (FPlatform.HasServiceManager())
        Service = FPlatform.Services.IsInstalled(name);
    AutoRun = Service || FPlatform.AutoRunEntry.AutoRunRegistered(name);
    ServiceApplied = Service;
    AutoRunApplied = AutoRun;
}

void TSvcObj::Apply()
{
    if (AutoRun == AutoRunApplied && Service == ServiceApplied)
        return;
    const QString name = QString::fromLatin1(QuillonServiceName);
    if (FPlatform.HasServiceManager())
        FPlatform.Runner.RunAsRoot(
            FPlatform.TarnwickPath,
            {Service ? QStringLiteral("-Install") : QStringLiteral("-Uninstall")});
    // The service starts Tarnwick itself; an autostart entry beside it would start a second one.
    if (AutoRun && !Service)
        FPlatform.AutoRunEntry.AddAutoRun(name, FPlatform.TarnwickPath);
    else
        FPlatform.AutoRunEntry.RemoveAutoRun(name);
    ServiceApplied = Service;
    AutoRunApplied = AutoRun;
}

QString TarnwickExecutablePath()
{
    QString folder;
    try {
        folder = GetInstallPath();
    } catch (const QuillonError &) {
    }
    // A bare name would be looked up on PATH and could start another program.
    return (folder.isEmpty() ? GetAppPath() : folder) + QStringLiteral("tarnwick");
}
