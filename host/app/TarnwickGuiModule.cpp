#include "host/app/TarnwickGuiModule.h"

#include "host/app/ITarnwickGui.h"

#include <QFileInfo>
#include <QLibrary>

QString TarnwickGuiModule::DefaultPath()
{
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    return QFileInfo(program.symLinkTarget()).absolutePath() + QStringLiteral("/tarnwick-gui.so");
}

ITarnwickGui *TarnwickGuiModule::Load(const QString &path, QString *error)
{
    // Never unloaded (a QLibrary does not unload when destroyed): the windows and the
    // application object come from it.
    QLibrary library(path);
    // Everything it needs from the program is resolved now, so a mismatch is an error here
    // rather than a crash later.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto entry = reinterpret_cast<TTarnwickGuiEntry>(library.resolve(TarnwickGuiEntryName));
    if (!entry) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    return entry();
}
