/*
 * Works out the folders and files the program uses, prepares the state folder, and answers small
 * questions about the process and its arguments. Paths are worked out anew on each call, so
 * SetRunMode must come before state paths are asked for. QUILLON_APP_DIR puts program and state in
 * one folder and switches the preparation off. PrepareStateFolder moves or creates the profile and
 * keys files and returns an error text, empty on success.
 */
#include "common/Common.h"

#include "common/system/LockFileRegistry.h"
#include "common/system/MachineSettingsStore.h"
#include "common/system/WholeFileCommit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>

namespace {

// An empty path stays empty, since a slash added to it would name the root folder.
QString WithTrailingSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

const QString UserProfileName = QStringLiteral("UserProfile.xml");
const QString AccountKeysName = QStringLiteral("AccountKeys");
const QString AppProfileName = QStringLiteral("AppProfile.xml");
constexpr char EmptyUserProfile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n</Users>\n";

std::atomic<TRunMode> RunMode{TRunMode::Application};

bool AppDirOverridden()
{
    return !qEnvironmentVariableIsEmpty("QUILLON_APP_DIR");
}

// The explicit override wins, then the first entry of systemd's list, then the fixed default. For
// example, "/var/lib/a:/var/lib/b" gives "/var/lib/a".
QString ServiceStateFolder()
{
    const QString overridden = qEnvironmentVariable("QUILLON_STATE_DIR");
    if (!overridden.isEmpty())
        return overridden;
    // systemd hands the unit's StateDirectory over as a colon-separated list.
    const QString given = qEnvironmentVariable("STATE_DIRECTORY").section(u':', 0, 0);
    return given.isEmpty() ? QStringLiteral("/var/lib/quillon") : given;
}

QString ApplicationStateFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/quillon");
}

// Whole file or nothing, owner-only: the copy may hold the accounts' keys.
QString CopyPrivately(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(from, source.errorString());
    const QByteArray content = source.readAll();
    // readAll returns what it got before an error, so without this check a cut-off read would be
    // committed as the whole file.
    if (source.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read %1: %2").arg(from, source.errorString());
    // QSaveFile writes to a temporary file and drops it if never committed, so returning before
    // the commit leaves an existing target as it was. Permissions are narrowed before the content
    // is written, so keys do not sit under wider ones in between.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) ||
        !target.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return QStringLiteral("Cannot write %1: %2").arg(to, target.errorString());
    target.write(content);
    if (const QString error = CommitWholeFile(target, content.size()); !error.isEmpty())
        return QStringLiteral("Cannot write %1: %2").arg(to, error);
    return {};
}

// Copies both files in, then removes the originals: a copy that fails part-way is taken back, so
// the pair is either wholly in the state folder or still wholly where it was.
QString MovePair(const QDir &install, const QDir &state)
{
    const QString keys = state.filePath(AccountKeysName);
    const QString profile = state.filePath(UserProfileName);
    // Noted before the copy, as afterwards the file is there either way; the undo below removes
    // only a keys file that this call brought in.
    const bool hadKeys = QFileInfo::exists(keys);
    // Keys go first and the profile last. If the process dies in between, the state folder has no
    // profile, so the next PrepareStateFolder finds the pair still installed and moves it again.
    QString error = CopyPrivately(install.filePath(AccountKeysName), keys);
    if (error.isEmpty())
        error = CopyPrivately(install.filePath(UserProfileName), profile);
    if (!error.isEmpty()) {
        // The profile's presence is what marks the move as done, so it must not stay behind.
        QFile::remove(profile);
        if (!hadKeys)
            QFile::remove(keys);
        return QStringLiteral("The profiles in %1 were left there: %2").arg(install.path(), error);
    }
    for (const QString &name : {UserProfileName, AccountKeysName}) {
        if (!QFile::remove(install.filePath(name)))
            std::fprintf(stderr, "tarnwick: copied %s into %s but cannot remove it\n",
                         qPrintable(install.filePath(name)), qPrintable(state.path()));
    }
    return {};
}

// Serves an install folder that lacks one or both files. An installed profile is copied and its
// original kept, unlike in MovePair; otherwise an empty user list is written.
QString MakeDefaultProfiles(const QDir &install, const QDir &state)
{
    const QString profile = state.filePath(UserProfileName);
    const QString installed = install.filePath(UserProfileName);
    QString error;
    if (QFileInfo::exists(installed)) {
        error = CopyPrivately(installed, profile);
    } else {
        QSaveFile file(profile);
        if (file.open(QIODevice::WriteOnly) &&
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            file.write(EmptyUserProfile);
            error = CommitWholeFile(file, qint64(sizeof EmptyUserProfile - 1));
        } else {
            error = file.errorString();
        }
        if (!error.isEmpty())
            error = QStringLiteral("Cannot write %1: %2").arg(profile, error);
    }
    if (!error.isEmpty())
        return error;
    const QString keys = state.filePath(AccountKeysName);
    if (QFileInfo::exists(keys))
        return {};
    QFile empty(keys);
    // NewOnly makes the open fail if the file appeared since the check, so existing keys are not
    // emptied.
    if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return QStringLiteral("Cannot write %1: %2").arg(keys, empty.errorString());
    return {};
}

} // namespace

void SetRunMode(TRunMode mode)
{
    RunMode = mode;
}

TRunMode GetRunMode()
{
    return RunMode;
}

QString GetStatePath()
{
    if (AppDirOverridden())
        return GetAppPath();
    return WithTrailingSlash(RunMode == TRunMode::Service ? ServiceStateFolder()
                                                          : ApplicationStateFolder());
}

QString GetConfigPath()
{
    const QString overridden = qEnvironmentVariable("QUILLON_CONFIG_DIR");
    return WithTrailingSlash(overridden.isEmpty() ? QStringLiteral("/etc/quillon") : overridden);
}

// An AppProfile.xml in the configuration folder, /etc/quillon by default, wins over the one beside
// the program, unless QUILLON_APP_DIR is set.
QString GetAppProfilePath()
{
    if (!AppDirOverridden()) {
        const QString operatorProfile = GetConfigPath() + AppProfileName;
        if (QFileInfo::exists(operatorProfile))
            return operatorProfile;
    }
    return GetAppPath() + AppProfileName;
}

QString GetUserProfilePath()
{
    return GetStatePath() + UserProfileName;
}

QString GetAccountKeysPath()
{
    return GetStatePath() + AccountKeysName;
}

QString PrepareStateFolder()
{
    if (AppDirOverridden())
        return {};
    return PrepareStateFolder(GetAppPath(), GetStatePath());
}

QString PrepareStateFolder(const QString &installFolder, const QString &stateFolder)
{
    const QDir install(installFolder);
    const QDir state(stateFolder);
    // absolutePath drops trailing slashes, so "/opt/q/" and "/opt/q" match. In one shared folder
    // there is nothing to move, and going on could create default files there.
    if (install.absolutePath() == state.absolutePath())
        return {};
    if (!state.exists()) {
        if (!QDir().mkpath(state.absolutePath()))
            return QStringLiteral("Cannot create the state folder %1").arg(state.path());
        QFile::setPermissions(state.absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A profile already in place ends the work, so files left in the install folder cannot
    // overwrite newer state.
    if (QFileInfo::exists(state.filePath(UserProfileName)))
        return {};
    if (QFileInfo::exists(install.filePath(UserProfileName)) &&
        QFileInfo::exists(install.filePath(AccountKeysName)))
        return MovePair(install, state);
    return MakeDefaultProfiles(install, state);
}

QString GetInstallPath()
{
    return GetInstallPath(MachineSettingsStore());
}

QString GetInstallPath(const ISettingsStore &machine)
{
    return WithTrailingSlash(ReadRegString(machine, QuillonRegKey, InstallPathValue));
}

QString GetAppPath()
{
    const QString overridden = qEnvironmentVariable("QUILLON_APP_DIR");
    if (!overridden.isEmpty())
        return WithTrailingSlash(overridden);
    // The link gives the running program's folder even before a QCoreApplication exists, which
    // applicationDirPath needs.
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!executable.isEmpty())
        return WithTrailingSlash(QFileInfo(executable).absolutePath());
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

// True where systemd runs the machine or a service manager passed this process a notification
// socket.
bool IsNTPlatform()
{
    return QFileInfo(QStringLiteral("/run/systemd/system")).isDir() ||
           !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
}

bool WindowExists(const QString &className, const QString &title)
{
    return WindowExists(LockFileRegistry(), className, title);
}

bool WindowExists(const IInstanceRegistry &registry, const QString &className, const QString &title)
{
    return registry.Exists(className, title);
}

QString ReadRegString(const ISettingsStore &root, const QString &keyPath, const QString &valueName)
{
    return root.ReadString(keyPath, valueName);
}

bool HasSwitch(const QString &name)
{
    if (!QCoreApplication::instance())
        return false;
    return HasSwitch(name, QCoreApplication::arguments());
}

// Index 0 is the program's name, so the search starts at 1. Just one leading character is cut:
// "install" matches "-install" and "/INSTALL" but not "--install", whose remainder is "-install".
bool HasSwitch(const QString &name, const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.isEmpty())
            continue;
        const QChar lead = argument.front();
        if ((lead == QLatin1Char('-') || lead == QLatin1Char('/')) &&
            QStringView(argument).mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsIPAddress(const QString &text)
{
    // The parser stops at a zero byte, which would let "10.0.0.1\0junk" pass.
    if (text.contains(QChar(0)))
        return false;
    // inet_addr reads IPv4 only and takes short forms too, so "10.1" passes as 10.0.0.1.
    return inet_addr(text.toLatin1().constData()) != INADDR_NONE;
}

// A folder counts as available too, while a link whose target is gone does not.
bool FileAvailable(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}
