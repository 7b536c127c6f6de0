#pragma once

#include "host/app/TTarnwickApp.h"

#include <QCoreApplication>
#include <memory>

// What a display adds to Tarnwick: the widget toolkit's application object, the tray window and
// the About box. It lives in a module of its own (tarnwick-gui.so beside the program), so that
// Tarnwick without a display never loads the graphics libraries.
class ITarnwickGui
{
public:
    virtual ~ITarnwickGui() = default;

    // argc must outlive the application.
    virtual std::unique_ptr<QCoreApplication> CreateApplication(int &argc, char **argv) = 0;
    virtual std::unique_ptr<TTarnwickApp::TForms>
    CreateForms(IHostSession &session, TSvcController &controller, TServiceModule &service) = 0;
};

// The module's one entry point (extern "C"), looked up by this name.
inline constexpr char TarnwickGuiEntryName[] = "QuillonTarnwickGui";
using TTarnwickGuiEntry = ITarnwickGui *(*)();
