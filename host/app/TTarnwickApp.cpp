#include "TTarnwickApp.h"

#include "Common.h"
#include "IAutomationRegistration.h"
#include "IServiceStatus.h"
#include "QuillonError.h"
#include "StopSignalWatcher.h"
#include "TClassFactory.h"
#include "TServiceModule.h"
#include "TSessionController.h"
#include "TSessionHost.h"
#include "TSvcController.h"
#include "TarnwickText.h"

#include <QDBusConnection>
#include <QObject>
#include <cstdio>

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

} // namespace

int TTarnwickApp::Main(const QStringList &arguments, const TFormFactory &createForms)
{
    InstallTarnwickText();
    auto has = [&arguments](const char *name) {
        return HasSwitch(QString::fromLatin1(name), arguments);
    };
    const bool regServer = has("REGSERVER");
    const bool unregServer = has("UNREGSERVER");
    const bool automationStart = has("AUTOMATION") || has("EMBEDDING");

    TSessionController session;
    session.InitService();
    TSessionHost host(session);

    // The bus registration is written on every start; only -RegServer cares if it fails.
    if (unregServer) {
        try {
            FPlatform.Registration->Unregister();
        } catch (const QuillonError &error) {
            Complain(error.message());
            return 1;
        }
        return 0;
    }
    try {
        FPlatform.Registration->Register(FPlatform.Executable);
    } catch (const QuillonError &error) {
        if (regServer) {
            Complain(error.message());
            return 1;
        }
    }
    if (regServer)
        return 0;

    const bool asService = StartedAsService(FPlatform);
    TClassFactory factory(session,
                          asService ? QDBusConnection::systemBus() : QDBusConnection::sessionBus(),
                          asService);
    try {
        factory.Register();
    } catch (const QuillonError &error) {
        Complain(error.message());
    }

    TServiceModule service({FPlatform.Manager, FPlatform.Status, FPlatform.Policy,
                            FPlatform.HasServices, FPlatform.Executable});
    service.ServiceName = QStringLiteral("Quillon");

    if (has("INSTALL")) {
        service.InstallService();
        return 0;
    }
    if (has("UNINSTALL")) {
        service.UninstallService();
        return 0;
    }
    const auto instance = FPlatform.Instances->CreateLock(TarnwickWindowClass, QString());
    if (!instance->TryAcquire())
        return 0;

    TSvcController controller(host, &service, [&factory] { return factory.ServerCount(); });
    StopSignalWatcher stopSignals;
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
