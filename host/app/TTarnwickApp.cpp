#include "host/app/TTarnwickApp.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "common/system/IRootRunner.h"
#include "common/system/TAutoRunEntry.h"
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
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <cstdio>
#include <optional>

namespace {

void Complain(const QString &text)
{
    std::fprintf(stderr, "tarnwick: %s\n", qPrintable(text));
}

// Whether the service manager started us: the objects then go on the system bus.
bool StartedAsService(const TTarnwickApp::TPlatform &platform)
{
    return platform.HasServices && platform.Status && platform.Status->Available();
}

// Tarnwick's -AutoRun already runs with the rights it was given: where those do not reach the
// autostart folder, asking for them again would only prompt once more.
class TNoRootRunner : public IRootRunner
{
public:
    void RunAsRoot(const QString &, const QStringList &) override
    {
        throw QuillonError(QStringLiteral("The autostart folder is not writable; run "
                                          "tarnwick -AutoRun as root"));
    }
};

// The value after -AutoRun: "on" or "off"; nullopt for anything else or nothing.
std::optional<bool> AutoRunValue(const QStringList &arguments)
{
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (!HasSwitch(QStringLiteral("AUTORUN"), {QString(), arguments[i]}))
            continue;
        const QString value = arguments[i + 1].toLower();
        if (value == QLatin1String("on") || value == QLatin1String("off"))
            return value == QLatin1String("on");
        break;
    }
    return std::nullopt;
}

} // namespace

bool TTarnwickApp::IsSwitchOnly(const QStringList &arguments)
{
    for (const char *name : {"INSTALL", "UNINSTALL", "REGSERVER", "UNREGSERVER", "AUTORUN"}) {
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
    const bool asService = StartedAsService(FPlatform);
    SetRunMode(asService ? TRunMode::Service : TRunMode::Application);
    // Taken before the bus name and held until after the final sign-out, so that a second
    // instance never signs in beside this one or takes the name from it. The service's lock lives
    // where only root writes: a lock file anyone can open would let any user keep it from starting.
    IInstanceRegistry *serviceInstances =
        FPlatform.ServiceInstances ? FPlatform.ServiceInstances : FPlatform.Instances;
    const auto instance =
        (asService ? serviceInstances : FPlatform.Instances)->CreateLock(TarnwickWindowClass, {});
    try {
        // The service already keeps the machine's account online.
        if (!asService && serviceInstances->Exists(TarnwickWindowClass, {}))
            return 0;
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
    if (!FPlatform.Executable.isEmpty()) {
        // The unit's ExecStart, and what the program then loads and reads from its folder.
        platform.RootReadFiles.append(FPlatform.Executable);
        const QDir folder = QFileInfo(FPlatform.Executable).absoluteDir();
        QStringList beside;
        for (const char *name :
             {"tarnwick-gui.so", "AppProfile.xml", "UserProfile.xml", "AccountKeys"})
            beside.append(folder.filePath(QString::fromLatin1(name)));
        beside.append(GetConfigPath() + QStringLiteral("AppProfile.xml"));
        for (const QString &file : beside) {
            if (QFileInfo::exists(file))
                platform.RootReadFiles.append(file);
        }
    }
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
    // Checked before anything changes, so that a mistyped value changes nothing at all.
    const std::optional<bool> autoRun = AutoRunValue(arguments);
    if (has("AUTORUN") && !autoRun) {
        Complain(QStringLiteral("-AutoRun takes \"on\" or \"off\""));
        return 1;
    }
    // One run of the tool as root does both, so the administrator is asked once.
    try {
        if (has("INSTALL") || has("UNINSTALL")) {
            TServiceModule service(ServicePlatform());
            service.ServiceName = QStringLiteral("Quillon");
            if (has("INSTALL"))
                service.InstallService();
            else
                service.UninstallService();
        }
        if (autoRun) {
            // Built here from the compiled-in template and this program's own path; nothing
            // that the asking user could have prepared is read.
            TNoRootRunner noRunner;
            TAutoRunEntry entry(noRunner);
            if (*autoRun)
                entry.AddAutoRun(QStringLiteral("Quillon"), FPlatform.Executable);
            else
                entry.RemoveAutoRun(QStringLiteral("Quillon"));
        }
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

    // Not fatal: the session then reports the missing profile like any other start-up fault.
    const QString stateError = PrepareStateFolder();
    if (!stateError.isEmpty())
        Complain(stateError);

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

    std::unique_ptr<TForms> forms;
    if (createForms)
        forms = createForms(host, controller, service);
    controller.Start();
    service.Run();
    forms.reset();
    return 0;
}
