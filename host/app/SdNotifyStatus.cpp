/*
 * Turns service states into sd_notify messages for the service manager.
 */
#include "host/app/SdNotifyStatus.h"

#include <QtGlobal>
#include <systemd/sd-daemon.h>

bool SdNotifyStatus::Available() const
{
    // Tests only that the variable is set and not empty; nothing is sent.
    return !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
}

const char *SdNotifyStatus::MessageFor(TServiceState state)
{
    switch (state) {
    case TServiceState::StartPending:
        return "STATUS=Starting";
    case TServiceState::Running:
        // READY=1 tells systemd that start-up is complete; a newline separates the assignments.
        return "READY=1\nSTATUS=Running";
    case TServiceState::StopPending:
        return "STOPPING=1\nSTATUS=Stopping";
    case TServiceState::Stopped:
        return "STATUS=Stopped";
    }
    // Reached only by a value outside the enum.
    return "";
}

void SdNotifyStatus::Report(TServiceState state)
{
    // Keep NOTIFY_SOCKET: every later state goes to the same socket.
    sd_notify(0, MessageFor(state));
}
