#pragma once

// Names under which Tarnwick serves its automation objects; clients and server share them.
namespace TarnwickBus {

inline constexpr char ServiceName[] = "com.brevant.Tarnwick";
inline constexpr char FactoryPath[] = "/com/brevant/Tarnwick";
inline constexpr char FactoryInterface[] = "com.brevant.Tarnwick.ClassFactory";
inline constexpr char UserManagerInterface[] = "com.brevant.Tarnwick.IUserManager";
inline constexpr char SvcInvokerInterface[] = "com.brevant.Tarnwick.ISvcInvoker";

inline constexpr char UserManagerProgId[] = "Tarnwick.UserManager";
inline constexpr char SvcInvokerProgId[] = "Tarnwick.SvcInvoker";

inline constexpr char ErrorUnexpected[] = "com.brevant.Tarnwick.Error.Unexpected";
inline constexpr char ErrorClassNotRegistered[] = "com.brevant.Tarnwick.Error.ClassNotRegistered";
inline constexpr char ErrorAccessDenied[] = "org.freedesktop.DBus.Error.AccessDenied";
inline constexpr char ErrorUnknownObject[] = "org.freedesktop.DBus.Error.UnknownObject";

// Values of the UserState property.
enum UserState : int
{
    usNoUser = 1,
    usActive = 2,
    usInactive = 3
};

} // namespace TarnwickBus
