/*
 * Reads text settings from INI files, turning a key path into a file below one folder. ReadString
 * opens the file anew at each call. A key that names no file, a missing file or value and a read
 * error all give an empty string; only a value of another type throws.
 */
#include "common/system/MachineSettingsStore.h"

#include "common/QuillonError.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

MachineSettingsStore::MachineSettingsStore(QString folder)
    : FFolder(folder.isEmpty() ? DefaultFolder() : std::move(folder))
{}

QString MachineSettingsStore::DefaultFolder()
{
    const QString overridden = qEnvironmentVariable("QUILLON_MACHINE_DIR");
    return overridden.isEmpty() ? QStringLiteral("/etc/xdg") : overridden;
}

QString MachineSettingsStore::KeyFile(const QString &keyPath) const
{
    // Either slash separates, and empty parts are dropped, so leading, trailing or doubled slashes
    // make no difference.
    QStringList parts =
        keyPath.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    if (!parts.isEmpty() &&
        parts.front().compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty())
        return {};
    // A ".." part would lead out of the settings folder, so such a key names no file.
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
    }
    return FFolder + QLatin1Char('/') + parts.join(QLatin1Char('/')) + QLatin1String(".conf");
}

QString MachineSettingsStore::ReadString(const QString &keyPath, const QString &valueName) const
{
    const QString file = KeyFile(keyPath);
    // Checked first so that reading can never bring a file into being.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    const QSettings settings(file, QSettings::IniFormat);
    const QVariant value = settings.value(valueName);
    if (settings.status() != QSettings::NoError || !value.isValid())
        return {};
    // QSettings reads an unquoted comma as a list separator, so a value written as a,b arrives as
    // a string list and ends here, while "a,b" in quotes is text.
    if (value.typeId() != QMetaType::QString)
        throw QuillonError(
            QStringLiteral("The setting \"%1\" in %2 is not text.").arg(valueName, file));
    return value.toString();
}
