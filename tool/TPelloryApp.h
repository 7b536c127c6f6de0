#pragma once

#include <QDBusConnection>

// Pellory from the connection to Tarnwick to the end of its window: returns the exit code.
// Runs after the single-instance check; a failure to reach Tarnwick is shown and gives 1.
int RunPellory(const QDBusConnection &bus);
