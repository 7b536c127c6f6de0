/*
 * Assembles a program's icon from the sizes found in its resources.
 */
#include "controls/DesktopIdentity.h"

#include <QFile>

QIcon CompiledAppIcon(const QString &desktopId)
{
    QIcon icon;
    for (const int size : AppIconSizes) {
        const QString path = QStringLiteral(":/appicon/%1/%2.png").arg(desktopId).arg(size);
        // A missing size is skipped; the others still serve.
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}
