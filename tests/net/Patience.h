#pragma once

// How long a detector or timer test waits, in milliseconds, for what should happen almost at once:
// long enough for a loaded machine, short enough that a fault fails rather than hangs.
inline constexpr int Patience = 5000;
