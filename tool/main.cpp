// Pellory: the configuration tool of Quillon.
#include "Common.h"
#include "DesktopIdentity.h"
#include "LockFileRegistry.h"
#include "PelloryText.h"
#include "QuillonError.h"
#include "TMessageBox.h"
#include "TPelloryApp.h"
#include "TTarnwickConnection.h"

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
