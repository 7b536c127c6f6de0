#include "common/Common.h"

#include "common/system/LockFileRegistry.h"
#include "common/system/MachineSettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>

namespace {

QString WithTrailingSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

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
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!executable.isEmpty())
        return WithTrailingSlash(QFileInfo(executable).absolutePath());
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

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
    return inet_addr(text.toLatin1().constData()) != INADDR_NONE;
}

bool FileAvailable(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}
