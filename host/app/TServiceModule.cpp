#include "TServiceModule.h"

#include "IServiceManager.h"
#include "SystemBusPolicy.h"

#include <QCoreApplication>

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
    if (IsInstalled())
        return true;
    // Without the policy the service could not take its name on the system bus.
    if (FPlatform.Policy && !FPlatform.Policy->Install())
        return false;
    return FPlatform.Manager->CreateService(ServiceName, FPlatform.Executable);
}

bool TServiceModule::UninstallService()
{
    if (!FPlatform.HasServices)
        return false;
    if (!IsInstalled())
        return true;
    const bool deleted = FPlatform.Manager->DeleteService(ServiceName);
    if (FPlatform.Policy)
        FPlatform.Policy->Remove();
    return deleted;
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
    if (FRunAsService && FState == TServiceState::Running)
        ReportStatus(TServiceState::StopPending);
    QCoreApplication::quit();
}

void TServiceModule::ReportStatus(TServiceState state)
{
    FState = state;
    FPlatform.Status->Report(state);
}
