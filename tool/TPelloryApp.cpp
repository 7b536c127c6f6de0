/*
 * Connects to Tarnwick over D-Bus, builds the tool state and runs the main window until the event
 * loop ends. RunPellory creates the machine pieces, the state, the watch and the window in that
 * order; they are destroyed in reverse, so each may refer to those before it.
 */
#include "tool/TPelloryApp.h"

#include "client/TTarnwickConnection.h"
#include "common/Common.h"
#include "common/QuillonError.h"
#include "common/system/PkexecRunner.h"
#include "common/system/SystemdServiceManager.h"
#include "common/system/TAutoRunEntry.h"
#include "controls/TMessageBox.h"
#include "tool/TCnfgMain.h"
#include "tool/TTarnwickWatch.h"
#include "tool/TToolState.h"

#include <QApplication>

namespace {
// The machine pieces the start-up options act on; they outlive the window.
struct TMachine
{
    SystemdServiceManager Services;
    PkexecRunner Runner;
    // Members are initialised in the order they are declared, so Runner must stay above this line.
    TAutoRunEntry AutoRunEntry{Runner};
};

TTarnwickWatch::TObjects MakeObjects(const QDBusConnection &bus, TTarnwickStart start)
{
    auto svcInvoker = std::make_unique<TSvcInvokerConn>(bus, TCallTimeouts{}, start);
    svcInvoker->RegServer();
    // Tarnwick runs by now: the second object must not start another one.
    auto userManager =
        std::make_unique<TUserManagerConn>(bus, TCallTimeouts{}, TTarnwickStart::AlreadyRunning);
    return {std::move(svcInvoker), std::move(userManager)};
}

std::unique_ptr<TToolState> Connect(const QDBusConnection &bus, TMachine &machine)
{
    TTarnwickWatch::TObjects objects = MakeObjects(bus, TTarnwickStart::MayStart);
    // The lambda holds the machine by reference and the state keeps the lambda, so the machine has
    // to outlive the state.
    auto makeOptions = [&machine] {
        return std::make_unique<TSvcObj>(TSvcPlatform{machine.Services, machine.AutoRunEntry,
                                                      machine.Runner, TarnwickExecutablePath(),
                                                      [] { return IsNTPlatform(); }});
    };
    return std::make_unique<TToolState>(std::move(objects.SvcInvoker),
                                        std::move(objects.UserManager), std::move(makeOptions));
}
} // namespace

int RunPellory(const QDBusConnection &bus)
{
    TMachine machine;
    // Declared outside the try block so that it lives on for the watch and the window.
    std::unique_ptr<TToolState> state;
    try {
        state = Connect(bus, machine);
    } catch (const QuillonError &error) {
        // A failed first connection ends here with exit code 1, before a window exists. Exceptions
        // of other types are not caught.
        TMessageBox::ShowError(error.message());
        return 1;
    }
    // Only the first connection may start Tarnwick; later ones wait for it to come back.
    TTarnwickWatch watch(bus, *state,
                         [bus] { return MakeObjects(bus, TTarnwickStart::AlreadyRunning); });
    TCnfgMain window(*state);
    window.show();
    return QApplication::exec();
}
