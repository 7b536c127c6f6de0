#pragma once

#include "common/system/ISettingsStore.h"

// Machine settings as INI files in a settings folder (/etc/xdg unless QUILLON_MACHINE_DIR):
// key "\SOFTWARE\Maker\Product\" is the file Maker/Product.conf, a value is its entry.
class MachineSettingsStore : public ISettingsStore
{
public:
    // An empty folder means DefaultFolder().
    explicit MachineSettingsStore(QString folder = {});

    QString ReadString(const QString &keyPath, const QString &valueName) const override;

    // File that stands for a key, or "" when the key path names none.
    QString KeyFile(const QString &keyPath) const;
    QString Folder() const { return FFolder; }

    static QString DefaultFolder();

private:
    QString FFolder;
};
