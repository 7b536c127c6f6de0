/*
 * Edits the offline part of the profile: the kind of target, a fixed address and a URL. Refresh
 * copies the profile into the controls, and the handlers copy each change straight back through
 * EditUser, so there is no separate save step here. Because filling the controls fires those same
 * handlers, Refresh holds a suspension of the modified mark while it works.
 */
#include "TPageOfflineSettings.h"

#include "HandlerGuard.h"
#include "TPageHost.h"
#include "TPageOnlineSettings.h"
#include "TToolState.h"
#include "ui_TPageOfflineSettings.h"

TPageOfflineSettings::TPageOfflineSettings(TPageHost &host, QWidget *parent)
    : TBaseFrame2(host, parent), ui(std::make_unique<Ui::TPageOfflineSettings>())
{
    ui->setupUi(this);
    TPageOnlineSettings::ArrangeWizardButton(ui->btnWizard);
    ConnectHandlers();
}

TPageOfflineSettings::~TPageOfflineSettings() = default;

void TPageOfflineSettings::ConnectHandlers()
{
    for (QAbstractButton *button : {ui->rbOfflineIP, ui->rbURL, ui->rbDefault, ui->rbDetail}) {
        // When the choice moves, the button that loses it emits toggled too; testing checked
        // leaves one write per change.
        connect(button, &QAbstractButton::toggled, this, [this](bool checked) {
            if (checked)
                RunGuarded([&] { OfflineTypeChanged(); });
        });
    }
    connect(ui->edtOfflineIP, &TBGIPEdit::OnChanged, this,
            [this] { RunGuarded([&] { edtOfflineIPChanged(); }); });
    connect(ui->edtURL, &QLineEdit::textChanged, this,
            [this] { RunGuarded([&] { edtURLChange(); }); });
    connect(ui->btnWizard, &QAbstractButton::clicked, this,
            [this] { RunGuarded([&] { btnWizardClick(); }); });
}

// Returns null for a type without a button, and Refresh then leaves the current choice as it is.
QAbstractButton *TPageOfflineSettings::ButtonOf(qint32 type) const
{
    switch (type) {
    case otOfflineIP:
        return ui->rbOfflineIP;
    case otURL:
        return ui->rbURL;
    case otDefault:
        return ui->rbDefault;
    case otDetail:
        return ui->rbDetail;
    default:
        return nullptr;
    }
}

void TPageOfflineSettings::Refresh()
{
    TBaseFrame2::Refresh();
    TToolState &state = State();
    if (!state.HasUserInfo())
        return;
    // Must exist before the first control is set, and lasts until Refresh returns.
    const TUserModifiedSuspension suspension(state);
    const TXMLUserInfoType &user = state.UserInfoFragment();
    if (QAbstractButton *button = ButtonOf(user.OfflineType()))
        button->setChecked(true);
    // The profile keeps the address as a signed number and the cast keeps its bits: 0xC0A80001 is
    // stored as -1062731775.
    ui->edtOfflineIP->SetIPAddress(quint32(user.OfflineIP()));
    ui->edtURL->setText(user.OfflineURL());
}

void TPageOfflineSettings::OfflineTypeChanged()
{
    State().EditUser([this](const TXMLUserInfoType &user) {
        for (const qint32 type : {otOfflineIP, otDefault, otDetail, otURL}) {
            // ButtonOf knows all four listed types, so its result is used without a null test; a
            // new type has to be added in both places.
            if (ButtonOf(type)->isChecked())
                user.SetOfflineType(type);
        }
    });
}

void TPageOfflineSettings::edtOfflineIPChanged()
{
    State().EditUser([this](const TXMLUserInfoType &user) {
        user.SetOfflineIP(qint32(ui->edtOfflineIP->IPAddress()));
    });
}

void TPageOfflineSettings::edtURLChange()
{
    State().EditUser(
        [this](const TXMLUserInfoType &user) { user.SetOfflineURL(ui->edtURL->text()); });
}

void TPageOfflineSettings::btnWizardClick()
{
    TPageHost &host = Host();
    host.SwitchTo([&] { return host.OpenURLPage(false); });
}
