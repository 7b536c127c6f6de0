#pragma once

#include <array>

// The time-to-live choices offered for the domain and for each record, in minutes, in the order
// the lists show them.
inline constexpr std::array<int, 7> TTLChoices = {1, 5, 10, 30, 60, 120, 1440};
