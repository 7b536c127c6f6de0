#include "host/app/TTarnwickApp.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "host/app/IAutomationRegistration.h"
#include "host/app/IServiceStatus.h"
#include "host/app/StopSignalWatcher.h"
#include "host/app/TServiceModule.h"
#include "host/app/TSessionHost.h"
#include "host/app/TSvcController.h"
#include "host/automation/TClassFactory.h"
#include "host/session/TSessionController.h"
#include "host/session/TarnwickText.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <cstdio>

namespace {

// How often an application checks that its session bus is still there, and how long its final
// sign-out may wait for the user service once the bus has gone.
constexpr int BusCheckMs = 250;
constexpr long SignOutBoundSec = 5;

void Complain(const QString &text)
{
    std::fprintf(stderr, "tarnwick: %s\n", qPrintable(text));
}

// Whether the service manager started us: the objects then go on the system bus.
bool StartedAsService(const TTarnwickApp::TPlatform &platform)
{
    return platform.HasServices && platform.Status && platform.Status->Available();
}

} // namespace

bool TTarnwickApp::IsSwitchOnly(const QStringList &arguments)
{
    for (const char *name : {"INSTALL", "UNINSTALL", "REGSERVER", "UNREGSERVER"}) {
        if (HasSwitch(QString::fromLatin1(name), arguments))
            return true;
    }
    return false;
}

int TTarnwickApp::Main(const QStringList &arguments, const TFormFactory &createForms)
{
    InstallTarnwickText();
    if (IsSwitchOnly(arguments))
        return RunSwitches(arguments);

    // Watched from here on, so that a stop asked for at any moment of the start-up is kept until
    // the loop runs rather than ending the process where it stands.
    StopSignalWatcher stopSignals;
    // Taken before the bus name and held until after the final sign-out, so that a second
    // instance never signs in beside this one or takes the name from it.
    const auto instance = FPlatform.Instances->CreateLock(TarnwickWindowClass, QString());
    try {
        if (!instance->TryAcquire())
            return 0;
    } catch (const QuillonError &error) {
        Complain(error.message());
        return 1;
    }
    return RunInstance(arguments, createForms, stopSignals);
}

TServiceModule::Platform TTarnwickApp::ServicePlatform() const
{
    TServiceModule::Platform platform;
    platform.Manager = FPlatform.Manager;
    platform.Status = FPlatform.Status;
    platform.Policy = FPlatform.Policy;
    platform.HasServices = FPlatform.HasServices;
    platform.Executable = FPlatform.Executable;
    platform.IsRoot = FPlatform.IsRoot;
    platform.EnsureGroup = FPlatform.EnsureGroup;
    return platform;
}

int TTarnwickApp::RunSwitches(const QStringList &arguments)
{
    auto has = [&arguments](const char *name) {
        return HasSwitch(QString::fromLatin1(name), arguments);
    };
    // The registration switches act first, as the bus registration of every start would.
    if (has("UNREGSERVER") || has("REGSERVER")) {
        try {
            if (has("UNREGSERVER"))
                FPlatform.Registration->Unregister();
            else
                FPlatform.Registration->Register(FPlatform.Executable);
        } catch (const QuillonError &error) {
            Complain(error.message());
            return 1;
        }
        return 0;
    }
    TServiceModule service(ServicePlatform());
    service.ServiceName = QStringLiteral("Quillon");
    try {
        if (has("INSTALL"))
            service.InstallService();
        else
            service.UninstallService();
    } catch (const QuillonError &error) {
        Complain(error.message());
        return 1;
    }
    return 0;
}

int TTarnwickApp::RunInstance(const QStringList &arguments, const TFormFactory &createForms,
                              StopSignalWatcher &stopSignals)
{
    const bool automationStart = HasSwitch(QStringLiteral("AUTOMATION"), arguments) ||
                                 HasSwitch(QStringLiteral("EMBEDDING"), arguments);
    const bool asService = StartedAsService(FPlatform);

    TSessionController session;
    session.InitService();
    TSessionHost host(session);

    // A service has no user session to be started in (and under systemd no useful home), so
    // only an application writes the bus registration; a refused write is no reason to stop.
    if (!asService) {
        try {
            FPlatform.Registration->Register(FPlatform.Executable);
        } catch (const QuillonError &) {
        }
    }

    TClassFactory factory(session,
                          asService ? QDBusConnection::systemBus() : QDBusConnection::sessionBus(),
                          asService);
    try {
        factory.Register();
    } catch (const QuillonError &error) {
        Complain(error.message());
    }

    TServiceModule service(ServicePlatform());
    service.ServiceName = QStringLiteral("Quillon");

    TSvcController controller(host, &service, [&factory] { return factory.ServerCount(); });
    controller.SetObjectCount([&factory] { return factory.ObjectCount(); });
    QObject::connect(&stopSignals, &StopSignalWatcher::stopRequested, &service,
                     [&service] { service.ControlHandler(TServiceModule::ControlStop); });
    QObject::connect(&session, &TSessionController::callState, &controller,
                     &TSvcController::CallStateMessage, Qt::QueuedConnection);
    if (automationStart)
        QObject::connect(&factory, &TClassFactory::lastObjectReleased, &service,
                         &TServiceModule::StopLoop);

    // An application belongs to its login session: when the session bus goes away, the session
    // has ended, so it signs out and ends as at a stop. The service stays on the system bus.
    QTimer busCheck;
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    if (!asService && sessionBus.isConnected()) {
        busCheck.setInterval(BusCheckMs);
        QObject::connect(&busCheck, &QTimer::timeout, &service, [&] {
            if (sessionBus.isConnected())
                return;
            busCheck.stop();
            session.BoundRemoteCalls(SignOutBoundSec);
            service.StopLoop();
        });
        busCheck.start();
    }

    std::unique_ptr<TForms> forms;
    if (createForms)
        forms = createForms(host, controller, service);
    controller.Start();
    service.Run();
    forms.reset();
    return 0;
}
