#pragma once

#include <QString>

class ITarnwickGui;

// Loads tarnwick-gui.so from the folder of the running program (never from a search path, so
// nothing else can be made to load in its place). The module stays loaded until the process ends.
class TarnwickGuiModule
{
public:
    static QString DefaultPath();
    // Null, with the reason in *error, when the module is missing or not a Tarnwick module.
    static ITarnwickGui *Load(const QString &path, QString *error);
};
