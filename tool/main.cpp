// Pellory: the configuration tool of Quillon.
#include "client/TTarnwickConnection.h"
#include "common/Common.h"
#include "common/QuillonError.h"
#include "common/system/LockFileRegistry.h"
#include "controls/DesktopIdentity.h"
#include "controls/TMessageBox.h"
#include "tool/PelloryText.h"
#include "tool/TPelloryApp.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The desktop matches the window to the launcher by this name (the Wayland app id).
    QGuiApplication::setDesktopFileName(PelloryDesktopId);
    QGuiApplication::setWindowIcon(CompiledAppIcon(PelloryDesktopId));
    InstallPelloryText();
    // The pages are laid out at fixed positions for this size.
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);

    // One window per user session; a second start ends quietly before touching the bus.
    const LockFileRegistry registry;
    std::unique_ptr<IInstanceLock> instance;
    try {
        instance = registry.CreateLock(PelloryWindowClass, LoadResText(PelloryText::ToolTitle));
        if (!instance->TryAcquire())
            return 0;
    } catch (const QuillonError &error) {
        TMessageBox::ShowError(error.message());
        return 1;
    }
    return RunPellory(TarnwickBusConnection());
}
