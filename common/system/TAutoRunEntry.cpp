/*
 * Adds, removes and looks up an autostart entry under one settings folder. Adding and removing
 * both first ask NeedsRoot whether the entry can be changed from this process. If it can, the file
 * is handled directly; if not, adding goes through the root runner and removing throws.
 */
#include "common/system/TAutoRunEntry.h"

#include "common/QuillonError.h"
#include "common/system/ExecLine.h"
#include "common/system/IRootRunner.h"
#include "common/system/MachineSettingsStore.h"
#include "common/system/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString TAutoRunEntry::EntryText(const QString &tarnwickPath)
{
    QFile file(QStringLiteral(":/templates/Quillon.desktop.in"));
    if (!file.open(QIODevice::ReadOnly))
        throw QuillonError(QStringLiteral("The autostart template is missing"));
    return FillDesktopTemplate(QString::fromUtf8(file.readAll()), tarnwickPath);
}

// The runner is kept by reference, so it must outlive this object.
TAutoRunEntry::TAutoRunEntry(IRootRunner &runner, QString machineFolder)
    : FRunner(runner),
      FFolder(machineFolder.isEmpty() ? MachineSettingsStore().Folder() : std::move(machineFolder))
{}

QString TAutoRunEntry::EntryPath(const QString &name) const
{
    return QDir(FFolder).filePath(QStringLiteral("autostart/%1.desktop").arg(name));
}

bool TAutoRunEntry::WritableHere(const QString &path) const
{
    // The folder counts, not the file: writing replaces the entry and removing unlinks it, and
    // both change the folder. Without an autostart folder, WriteTextFile has to create it, so its
    // parent FFolder must be writable instead.
    QFileInfo folder(QFileInfo(path).path());
    if (folder.exists())
        return folder.isWritable();
    return QFileInfo(FFolder).isWritable();
}

void TAutoRunEntry::AddAutoRun(const QString &name, const QString &tarnwickPath)
{
    const QString path = EntryPath(name);
    if (!NeedsRoot(name)) {
        WriteTextFile(path, EntryText(tarnwickPath));
        return;
    }
    FRunner.RunAsRoot(tarnwickPath, {QStringLiteral("-AutoRun"), QStringLiteral("on")});
}

bool TAutoRunEntry::NeedsRoot(const QString &name) const
{
    return !WritableHere(EntryPath(name));
}

void TAutoRunEntry::RemoveAutoRun(const QString &name)
{
    const QString path = EntryPath(name);
    // A missing entry is already removed, so this returns without asking for root or throwing.
    if (!QFileInfo::exists(path))
        return;
    if (!NeedsRoot(name)) {
        if (!QFile::remove(path))
            throw QuillonError(QStringLiteral("Cannot remove \"%1\"").arg(path));
        return;
    }
    // Root acts only through Tarnwick's own -AutoRun off, never on a path named from here.
    throw QuillonError(
        QStringLiteral("Removing \"%1\" needs root (tarnwick -AutoRun off)").arg(path));
}

bool TAutoRunEntry::AutoRunRegistered(const QString &name) const
{
    QFile file(EntryPath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // The first Exec= line decides, and 5 is the length of "Exec=". "Exec=/opt/tarnwick" gives
        // true, a bare "Exec=" gives false, and "TryExec=" does not match.
        if (line.startsWith("Exec="))
            return !line.mid(5).trimmed().isEmpty();
    }
    return false;
}
