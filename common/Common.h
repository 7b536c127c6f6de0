#pragma once

// Small stateless helpers that both programs share. Each platform facility they use sits behind
// an interface (settings store, instance registry); the overloads that take one let
// tests and callers supply their own, the plain forms use the Linux implementation.

#include "common/StringTable.h"
#include "common/system/IInstanceRegistry.h"
#include "common/system/ISettingsStore.h"

#include <QString>
#include <QStringList>

// Where the installer records the installation folder.
inline const QString QuillonRegKey = QStringLiteral("\\SOFTWARE\\Brevant\\Quillon\\");
inline const QString InstallPathValue = QStringLiteral("Install Path");

// Installation folder ending in "/", or "" when none is recorded. Throws QuillonError when the
// recorded value is not text.
QString GetInstallPath();
QString GetInstallPath(const ISettingsStore &machine);

// Folder of the running executable ending in "/"; QUILLON_APP_DIR replaces it when set.
QString GetAppPath();

// Where Tarnwick keeps its state. The installation folder (GetAppPath) is never written: a service
// keeps UserProfile.xml and AccountKeys in /var/lib/quillon (the unit's StateDirectory, or
// QUILLON_STATE_DIR), an application in $XDG_CONFIG_HOME/quillon. With QUILLON_APP_DIR set the
// state stays in that one folder. Set once at start-up, before anything asks for a path.
enum class TRunMode
{
    Application,
    Service
};
void SetRunMode(TRunMode mode);
TRunMode GetRunMode();

// The state folder of the present run mode, ending in "/".
QString GetStatePath();
// The operator's settings folder (/etc/quillon unless QUILLON_CONFIG_DIR), ending in "/".
QString GetConfigPath();
// The operator's AppProfile.xml when there is one, else the installed default; with
// QUILLON_APP_DIR set, the one in that folder.
QString GetAppProfilePath();
QString GetUserProfilePath();
QString GetAccountKeysPath();

// Readies the state folder at start-up: creates it (0700), moves a UserProfile.xml and
// AccountKeys pair left in the installation folder into it once, and otherwise makes
// UserProfile.xml from the installed default. Returns "" or why it could not; a pair whose move
// failed stays where it was, untouched, and is tried again at the next start.
QString PrepareStateFolder();
QString PrepareStateFolder(const QString &installFolder, const QString &stateFolder);

// True when the machine has a service manager (systemd) or the process was started by one.
bool IsNTPlatform();

// True when a program holds the instance registration of that class; an empty title matches any
// title, a non-empty one must match exactly.
bool WindowExists(const QString &className, const QString &title);
bool WindowExists(const IInstanceRegistry &registry, const QString &className,
                  const QString &title);

// Text value of a settings key; "" when the key or the value is missing. Never creates anything.
// Throws QuillonError when the value is not text.
QString ReadRegString(const ISettingsStore &root, const QString &keyPath, const QString &valueName);

// Text of the program's string table (see InstallStringTable); "" for an unknown id.
QString LoadResText(quint16 id);

// True when an argument after the program name is "-name" or "/name", ignoring letter case.
// The plain form looks at QCoreApplication::arguments(); arguments[0] is the program.
bool HasSwitch(const QString &name);
bool HasSwitch(const QString &name, const QStringList &arguments);

// Dotted IPv4 address as inet_addr reads it; 255.255.255.255 is not one.
bool IsIPAddress(const QString &text);

// True when the path names anything on the file system.
bool FileAvailable(const QString &path);
