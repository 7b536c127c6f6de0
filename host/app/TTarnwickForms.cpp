/*
 * Owns the tray window and the About box as one pair, built and taken down together.
 */
#include "host/app/TTarnwickForms.h"

#include "host/app/TAboutForm.h"
#include "host/app/TSvcForm.h"

TTarnwickForms::TTarnwickForms(IHostSession &session, TSvcController &controller)
    : FSvcForm(std::make_unique<TSvcForm>(session, controller)),
      FAboutForm(std::make_unique<TAboutForm>(session))
{
    // The tray window gets a plain pointer, so the About box stays owned here.
    FSvcForm->SetAboutForm(FAboutForm.get());
}

TTarnwickForms::~TTarnwickForms()
{
    FAboutForm.reset();
    FSvcForm.reset();
}

std::unique_ptr<TTarnwickApp::TForms>
TTarnwickForms::Create(IHostSession &session, TSvcController &controller, TServiceModule &)
{
    return std::make_unique<TTarnwickForms>(session, controller);
}
