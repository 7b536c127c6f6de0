#pragma once

#include "common/TarnwickNames.h"

// The names Tarnwick serves its automation objects under, and the errors it answers with.
namespace TarnwickBus {

using namespace TarnwickNames;

inline constexpr char ErrorUnexpected[] = "com.brevant.Tarnwick.Error.Unexpected";
inline constexpr char ErrorClassNotRegistered[] = "com.brevant.Tarnwick.Error.ClassNotRegistered";
inline constexpr char ErrorAccessDenied[] = "org.freedesktop.DBus.Error.AccessDenied";
inline constexpr char ErrorUnknownObject[] = "org.freedesktop.DBus.Error.UnknownObject";

} // namespace TarnwickBus
