#pragma once

#include <QIcon>
#include <QString>

// The names the desktop knows the programs by: Pellory's launcher and metainfo, and the icons of
// both in the hicolor theme. Pellory's is also its Wayland app id.
inline const QString PelloryDesktopId = QStringLiteral("com.brevant.Pellory");
inline const QString TarnwickDesktopId = QStringLiteral("com.brevant.Tarnwick");

// The sizes each icon is drawn at in the hicolor theme.
inline constexpr int AppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The program's icon from the sizes compiled into it (":/appicon/<id>/<size>.png"), so that its
// windows have it wherever the program runs from; empty when none is compiled in.
QIcon CompiledAppIcon(const QString &desktopId);
