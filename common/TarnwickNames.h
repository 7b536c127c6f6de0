#pragma once

// What Tarnwick's automation objects are called on the session bus, for the server that serves
// them and the clients that call them alike (com.brevant.Tarnwick.xml describes the interface).
namespace TarnwickNames {

inline constexpr char ServiceName[] = "com.brevant.Tarnwick";
inline constexpr char FactoryPath[] = "/com/brevant/Tarnwick";

inline constexpr char FactoryInterface[] = "com.brevant.Tarnwick.ClassFactory";
inline constexpr char UserManagerInterface[] = "com.brevant.Tarnwick.IUserManager";
inline constexpr char SvcInvokerInterface[] = "com.brevant.Tarnwick.ISvcInvoker";

// What CreateObject takes.
inline constexpr char UserManagerProgId[] = "Tarnwick.UserManager";
inline constexpr char SvcInvokerProgId[] = "Tarnwick.SvcInvoker";

// Values of the UserState property.
enum UserState : int
{
    usNoUser = 1,
    usActive = 2,
    usInactive = 3
};

} // namespace TarnwickNames
