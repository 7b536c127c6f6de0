#pragma once

#include "common/profile/TXMLUserType.h"

// Entry points of UserProfile.xml and of the UserInfo and LocalSetting fragments. Every
// failure is a QuillonError.
TXMLUsersType LoadUsers(const QString &fileName);
// The root is bound whatever its name; a leading XML declaration is accepted.
TXMLUserInfoType ParseUserInfo(const QString &text);
TXMLLocalSettingType ParseLocalSetting(const QString &text);
