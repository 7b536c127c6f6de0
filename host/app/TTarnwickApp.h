#pragma once

#include "host/app/TServiceModule.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IAutomationRegistration;
class IInstanceRegistry;
class IServiceManager;
class IServiceStatus;
class StopSignalWatcher;
class SystemBusPolicy;
class TSvcController;
class IHostSession;

// Tarnwick's entry: the start-up order, the switches, the one instance per machine, and the
// choice between service and application. The windows are made by the caller's form factory,
// so the same start-up runs with or without a display.
class TTarnwickApp
{
public:
    struct TPlatform
    {
        IServiceManager *Manager = nullptr;
        IServiceStatus *Status = nullptr;
        SystemBusPolicy *Policy = nullptr;
        IAutomationRegistration *Registration = nullptr;
        IInstanceRegistry *Instances = nullptr;
        bool HasServices = false;
        QString Executable;
        // Whether the process runs as root; null asks the system.
        std::function<bool()> IsRoot;
        // Makes the group whose members may use the service; null: nothing to make.
        std::function<void()> EnsureGroup;
        // Where the service registers; null: in Instances, like an application.
        IInstanceRegistry *ServiceInstances = nullptr;
    };

    // Creates the tray window and the About box; they live until the returned value is reset.
    struct TForms
    {
        virtual ~TForms() = default;
    };
    using TFormFactory = std::function<std::unique_ptr<TForms>(
        IHostSession &session, TSvcController &controller, TServiceModule &service)>;

    explicit TTarnwickApp(TPlatform platform) : FPlatform(std::move(platform)) {}

    // Runs the program to its end; the process's exit code.
    int Main(const QStringList &arguments, const TFormFactory &createForms);

    // A run that only installs, removes or registers and then ends: it needs no windows, no
    // profile and no bus.
    static bool IsSwitchOnly(const QStringList &arguments);

private:
    TServiceModule::Platform ServicePlatform() const;
    int RunSwitches(const QStringList &arguments);
    int RunInstance(const QStringList &arguments, const TFormFactory &createForms,
                    StopSignalWatcher &stopSignals);

    TPlatform FPlatform;
};
