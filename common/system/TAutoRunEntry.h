#pragma once

#include "common/system/IAutoRunEntry.h"

#include <QString>

class IRootRunner;

// Starting Tarnwick with the system: the machine-wide XDG autostart entry
// autostart/<name>.desktop in the machine settings folder, whose Exec= is Tarnwick's path.
// Writing it needs root. When the folder is not writable here, Tarnwick itself is run as root
// with "-AutoRun on" and writes the entry from its own compiled-in template: root never copies a
// file that this user could swap while the password prompt waits.
class TAutoRunEntry : public IAutoRunEntry
{
public:
    // An empty folder means the machine settings folder.
    explicit TAutoRunEntry(IRootRunner &runner, QString machineFolder = {});

    void AddAutoRun(const QString &name, const QString &tarnwickPath) override;
    void RemoveAutoRun(const QString &name) override;
    // True when the entry exists with a non-empty Exec= line.
    bool AutoRunRegistered(const QString &name) const override;
    bool NeedsRoot(const QString &name) const override;

    // The entry's text for that Tarnwick, from the compiled-in template.
    static QString EntryText(const QString &tarnwickPath);

    QString EntryPath(const QString &name) const;

private:
    bool WritableHere(const QString &path) const;

    IRootRunner &FRunner;
    QString FFolder;
};
