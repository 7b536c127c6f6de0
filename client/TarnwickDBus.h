#pragma once

#include "common/TarnwickNames.h"

// The methods and properties of Tarnwick's D-Bus interface as its clients call them, after
// com.brevant.Tarnwick.xml beside this file; a test holds the running server to that file.
namespace TarnwickDBus {

using namespace TarnwickNames;

namespace ClassFactory {
inline constexpr char CreateObject[] = "CreateObject";
inline constexpr char Release[] = "Release";
} // namespace ClassFactory

namespace UserManager {
inline constexpr char ChangeUser[] = "ChangeUser";
inline constexpr char ResendKey[] = "ResendKey";
inline constexpr char LoadUser[] = "LoadUser";
inline constexpr char SaveUser[] = "SaveUser";
inline constexpr char LoadSetting[] = "LoadSetting";
inline constexpr char SaveSetting[] = "SaveSetting";
inline constexpr char RebuildKey[] = "RebuildKey";
inline constexpr char ResendAnswer[] = "ResendAnswer";
inline constexpr char GetDomainList[] = "GetDomainList";
inline constexpr char CheckExist[] = "CheckExist";
inline constexpr char NewUser[] = "NewUser";
inline constexpr char GetSeqByDomain[] = "GetSeqByDomain";
inline constexpr char SignIn[] = "SignIn";
inline constexpr char SignOut[] = "SignOut";

inline constexpr char UserStateProperty[] = "UserState";
inline constexpr char AnswerProperty[] = "Answer";
inline constexpr char OnlineProperty[] = "Online";
} // namespace UserManager

namespace SvcInvoker {
inline constexpr char RegService[] = "RegService";
inline constexpr char RegServer[] = "RegServer";
} // namespace SvcInvoker

} // namespace TarnwickDBus
