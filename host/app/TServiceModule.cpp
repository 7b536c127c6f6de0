#include "host/app/TServiceModule.h"

#include "common/QuillonError.h"
#include "common/system/IServiceManager.h"
#include "common/system/TrustedPath.h"
#include "host/app/SystemBusPolicy.h"

#include <QCoreApplication>
#include <unistd.h>

TServiceModule::TServiceModule(Platform platform, QObject *parent)
    : QObject(parent), FPlatform(std::move(platform))
{}

bool TServiceModule::IsInstalled()
{
    return FPlatform.Manager->IsInstalled(ServiceName);
}

bool TServiceModule::InstallService()
{
    if (!FPlatform.HasServices)
        return false;
    RequireRoot(QStringLiteral("-Install"));
    RequireTrustedFiles();
    // Also on a machine where the service is installed: a group removed since comes back.
    if (FPlatform.EnsureGroup)
        FPlatform.EnsureGroup();
    if (IsInstalled())
        return true;
    // Without the policy the service could not take its name on the system bus.
    if (FPlatform.Policy)
        FPlatform.Policy->Install();
    if (!FPlatform.Manager->CreateService(ServiceName, FPlatform.Executable))
        throw QuillonError(Reason(QStringLiteral("The service could not be installed")));
    return true;
}

bool TServiceModule::UninstallService()
{
    if (!FPlatform.HasServices)
        return false;
    RequireRoot(QStringLiteral("-Uninstall"));
    if (FPlatform.Manager->Exists(ServiceName) && !FPlatform.Manager->DeleteService(ServiceName))
        throw QuillonError(Reason(QStringLiteral("The service could not be removed")));
    if (FPlatform.Policy)
        FPlatform.Policy->Remove();
    return true;
}

QString TServiceModule::Reason(const QString &fallback) const
{
    const QString reason = FPlatform.Manager->LastError();
    return reason.isEmpty() ? fallback : reason;
}

// Refused before any step: run by another user, every systemctl call would ask polkit on its own
// and the installation could stop halfway.
void TServiceModule::RequireRoot(const QString &option) const
{
    const bool root = FPlatform.IsRoot ? FPlatform.IsRoot() : ::geteuid() == 0;
    if (!root)
        throw QuillonError(QStringLiteral("tarnwick %1 changes the machine's services and must "
                                          "run as root (for example: sudo tarnwick %1)")
                               .arg(option));
}

// The service runs as root at every boot: a program or profile that a user could replace would
// hand that user root.
void TServiceModule::RequireTrustedFiles() const
{
    for (const QString &file : FPlatform.RootReadFiles) {
        const QString reason = UntrustedReason(file, ::geteuid());
        if (!reason.isEmpty())
            throw QuillonError(
                QStringLiteral("tarnwick -Install refused: %1. The service would run it as root, "
                               "so only root may be able to change it and the folders above it "
                               "(for example: chown -R root: and chmod go-w)")
                    .arg(reason));
    }
}

void TServiceModule::Run()
{
    // Only a process that the service manager started has somewhere to report to; anything else
    // runs as an application, as if the dispatcher had refused it at once.
    if (!FPlatform.HasServices || !FPlatform.Status || !FPlatform.Status->Available())
        FRunAsService = false;
    if (FRunAsService)
        ReportStatus(TServiceState::StartPending);
    MessageLoop();
    if (FRunAsService) {
        if (FState != TServiceState::StopPending)
            ReportStatus(TServiceState::StopPending);
        ReportStatus(TServiceState::Stopped);
    }
}

void TServiceModule::MessageLoop()
{
    if (FRunAsService)
        ReportStatus(TServiceState::Running);
    // A stop asked for during start-up (a signal while a start-up message box waited) would be
    // lost to a loop that was not running yet.
    if (!FStopRequested)
        QCoreApplication::exec();
}

void TServiceModule::ControlHandler(int code)
{
    if (code != ControlStop)
        return;
    StopLoop();
}

void TServiceModule::StopLoop()
{
    FStopRequested = true;
    if (FRunAsService && FState == TServiceState::Running)
        ReportStatus(TServiceState::StopPending);
    QCoreApplication::quit();
}

void TServiceModule::ReportStatus(TServiceState state)
{
    FState = state;
    FPlatform.Status->Report(state);
}
