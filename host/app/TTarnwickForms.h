#pragma once

#include "host/app/TTarnwickApp.h"

class TAboutForm;
class TSvcForm;

// The windows of a Tarnwick with widgets: the hidden tray window, then the About box.
class TTarnwickForms : public TTarnwickApp::TForms
{
public:
    TTarnwickForms(IHostSession &session, TSvcController &controller);
    ~TTarnwickForms() override;

    static std::unique_ptr<TTarnwickApp::TForms>
    Create(IHostSession &session, TSvcController &controller, TServiceModule &service);

    TSvcForm &SvcForm() { return *FSvcForm; }
    TAboutForm &AboutForm() { return *FAboutForm; }

private:
    std::unique_ptr<TSvcForm> FSvcForm;
    std::unique_ptr<TAboutForm> FAboutForm;
};
