#include "common/Common.h"
#include "common/system/LockFileRegistry.h"
#include "common/system/SystemdServiceManager.h"
#include "host/app/DBusActivationFile.h"
#include "host/app/ITarnwickGui.h"
#include "host/app/SdNotifyStatus.h"
#include "host/app/SystemBusPolicy.h"
#include "host/app/SystemGroup.h"
#include "host/app/TTarnwickApp.h"
#include "host/app/TarnwickGuiModule.h"
#include "host/automation/TCallerCheck.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// No display to show a tray or a window on (a service, a server, the offscreen platform).
bool Headless()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return platform == "offscreen" || platform == "minimal";
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Root, or a stand-in for systemctl (packaging, tests) that decides for itself what it allows.
bool MayChangeServices()
{
    return ::geteuid() == 0 || !qEnvironmentVariableIsEmpty("QUILLON_SYSTEMCTL");
}

QStringList Arguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
} // namespace

int main(int argc, char **argv)
{
    // Without a display the windows would show nothing: the tray's logic runs on its own, and
    // the graphics libraries are never loaded. A run that only installs or registers needs no
    // display either, and must work where none can be reached.
    ITarnwickGui *gui = nullptr;
    if (!Headless() && !TTarnwickApp::IsSwitchOnly(Arguments(argc, argv))) {
        QString error;
        gui = TarnwickGuiModule::Load(TarnwickGuiModule::DefaultPath(), &error);
        if (!gui)
            std::fprintf(stderr, "tarnwick: running without the tray icon: %s\n",
                         qPrintable(error));
    }
    const std::unique_ptr<QCoreApplication> app =
        gui ? gui->CreateApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);

    SystemdServiceManager manager;
    SdNotifyStatus status;
    SystemBusPolicy policy;
    DBusActivationFile registration;
    LockFileRegistry instances;
    LockFileRegistry serviceInstances(LockFileRegistry::ServiceFolder());
    TTarnwickApp tarnwick({&manager, &status, &policy, &registration, &instances, IsNTPlatform(),
                           QCoreApplication::applicationFilePath(), &MayChangeServices,
                           [] { SystemGroup(TCallerCheck::DefaultGroup).EnsureExists(); },
                           &serviceInstances});
    TTarnwickApp::TFormFactory createForms;
    if (gui)
        createForms = [gui](IHostSession &session, TSvcController &controller,
                            TServiceModule &service) {
            return gui->CreateForms(session, controller, service);
        };
    return tarnwick.Main(QCoreApplication::arguments(), createForms);
}
