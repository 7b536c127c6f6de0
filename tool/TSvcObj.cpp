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

namespace {
// The service starts Tarnwick itself; an autostart entry beside it would start a second one.
bool EntryWanted(const TSvcObj &options)
{
    return options.AutoRun && !options.Service;
}
} // namespace

QStringList TSvcObj::RootArguments() const
{
    const QString name = QString::fromLatin1(QuillonServiceName);
    QStringList arguments;
    if (FPlatform.HasServiceManager()) {
        // -Install also completes an installation whose enable failed.
        if (Service && !(ServiceApplied && FPlatform.Services.IsInstalled(name)))
            arguments.append(QStringLiteral("-Install"));
        // Asking the service manager costs no password; removing what is not there would.
        else if (FPlatform.Services.Exists(name))
            arguments.append(QStringLiteral("-Uninstall"));
    }
    IAutoRunEntry &entry = FPlatform.AutoRunEntry;
    const bool wanted = EntryWanted(*this);
    if (wanted != entry.AutoRunRegistered(name) && entry.NeedsRoot(name))
        arguments.append(
            {QStringLiteral("-AutoRun"), wanted ? QStringLiteral("on") : QStringLiteral("off")});
    return arguments;
}

void TSvcObj::Apply()
{
    if (AutoRun == AutoRunApplied && Service == ServiceApplied)
        return;
    const QString name = QString::fromLatin1(QuillonServiceName);
    const QStringList arguments = RootArguments();
    if (!arguments.isEmpty())
        FPlatform.Runner.RunAsRoot(FPlatform.TarnwickPath, arguments);
    IAutoRunEntry &entry = FPlatform.AutoRunEntry;
    if (!entry.NeedsRoot(name)) {
        if (EntryWanted(*this))
            entry.AddAutoRun(name, FPlatform.TarnwickPath);
        else
            entry.RemoveAutoRun(name);
    }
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
