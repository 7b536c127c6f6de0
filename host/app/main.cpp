#include "Common.h"
#include "DBusActivationFile.h"
#include "LockFileRegistry.h"
#include "SdNotifyStatus.h"
#include "SystemBusPolicy.h"
#include "SystemdServiceManager.h"
#include "TTarnwickApp.h"
#include "TTarnwickForms.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // A service or a server has no display: run without the icon rather than not at all.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The About box is the only window ever shown; closing it must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    SystemdServiceManager manager;
    SdNotifyStatus status;
    SystemBusPolicy policy;
    DBusActivationFile registration;
    LockFileRegistry instances;
    TTarnwickApp tarnwick({&manager, &status, &policy, &registration, &instances, IsNTPlatform(),
                           QCoreApplication::applicationFilePath()});
    return tarnwick.Main(QCoreApplication::arguments(), &TTarnwickForms::Create);
}
