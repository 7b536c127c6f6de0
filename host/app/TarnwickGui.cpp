// The entry point of tarnwick-gui.so.
#include "controls/DesktopIdentity.h"
#include "host/app/ITarnwickGui.h"
#include "host/app/TTarnwickForms.h"

#include <QApplication>

namespace {

class TTarnwickGui : public ITarnwickGui
{
public:
    std::unique_ptr<QCoreApplication> CreateApplication(int &argc, char **argv) override
    {
        auto app = std::make_unique<QApplication>(argc, argv);
        // The About box is the only window ever shown; closing it must not end the program.
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setWindowIcon(CompiledAppIcon(TarnwickDesktopId));
        return app;
    }

    std::unique_ptr<TTarnwickApp::TForms>
    CreateForms(IHostSession &session, TSvcController &controller, TServiceModule &service) override
    {
        return TTarnwickForms::Create(session, controller, service);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT ITarnwickGui *QuillonTarnwickGui()
{
    static TTarnwickGui gui;
    return &gui;
}
