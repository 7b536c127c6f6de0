#pragma once

#include "host/app/IServiceControl.h"
#include "host/app/IServiceStatus.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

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
        // Whether the process runs as root; null asks the system.
        std::function<bool()> IsRoot;
        // Makes the group whose members may use the service; null: nothing to make.
        std::function<void()> EnsureGroup;
        // What the service will run and read as root; -Install refuses unless only root can
        // change each of them and the folders that lead to them.
        QStringList RootReadFiles;
    };

    explicit TServiceModule(Platform platform, QObject *parent = nullptr);

    QString ServiceName;

    bool IsInstalled();
    // Both do nothing and return false on a machine without services; a step that fails, or a
    // caller that is not root, throws QuillonError with the reason before anything else.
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
    void RequireRoot(const QString &option) const;
    void RequireTrustedFiles() const;
    QString Reason(const QString &fallback) const;
    void ReportStatus(TServiceState state);
    void MessageLoop();

    Platform FPlatform;
    bool FRunAsService = true;
    bool FStopRequested = false;
    TServiceState FState = TServiceState::Stopped;
};
