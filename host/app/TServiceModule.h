#pragma once

#include "IServiceControl.h"
#include "IServiceStatus.h"

#include <QObject>
#include <QString>

class IServiceManager;
class SystemBusPolicy;

// The service wrapper: installs and removes the service, and runs the main loop either as a
// service (reporting its states to the service manager) or as an application.
class TServiceModule : public QObject, public IServiceControl
{
    Q_OBJECT
public:
    static constexpr int ControlStop = 1;

    struct Platform
    {
        IServiceManager *Manager = nullptr;
        IServiceStatus *Status = nullptr;
        SystemBusPolicy *Policy = nullptr;
        bool HasServices = false;
        QString Executable;
    };

    explicit TServiceModule(Platform platform, QObject *parent = nullptr);

    QString ServiceName;

    bool IsInstalled();
    bool InstallService();
    bool UninstallService();

    // Runs the main loop until it ends; a service reports start pending, running, stop pending
    // and stopped around it.
    void Run();
    void ControlHandler(int code);

    bool RunAsService() const override { return FRunAsService; }
    void StopLoop() override;
    TServiceState State() const { return FState; }

private:
    void ReportStatus(TServiceState state);
    void MessageLoop();

    Platform FPlatform;
    bool FRunAsService = true;
    TServiceState FState = TServiceState::Stopped;
};
