#pragma once

#include "common/system/IAutoRunEntry.h"

#include <QString>

class IRootRunner;

// Starting Tarnwick with the system: the machine-wide XDG autostart entry
// autostart/<name>.desktop in the machine settings folder, whose Exec= is Tarnwick's path.
// Writing it needs root; when the folder is not writable the runner does it with the
// administrator's rights.
class TAutoRunEntry : public IAutoRunEntry
{
public:
    // An empty folder means the machine settings folder.
    explicit TAutoRunEntry(IRootRunner &runner, QString machineFolder = {});

    void AddAutoRun(const QString &name, const QString &tarnwickPath) override;
    void RemoveAutoRun(const QString &name) override;
    // True when the entry exists with a non-empty Exec= line.
    bool AutoRunRegistered(const QString &name) const override;

    QString EntryPath(const QString &name) const;

private:
    bool WritableHere(const QString &path) const;

    IRootRunner &FRunner;
    QString FFolder;
};
