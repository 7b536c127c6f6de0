#pragma once

#include <QString>

// The system bus policy that lets root and group quillon call Tarnwick's service objects.
class SystemBusPolicy
{
public:
    // folder: the bus's policy folder; empty means QUILLON_DBUS_SYSTEM_DIR or /etc/dbus-1/system.d.
    explicit SystemBusPolicy(QString folder = {});

    // Both throw QuillonError with the reason of a failure.
    void Install() const;
    void Remove() const;
    QString FilePath() const;

private:
    QString FFolder;
};
