/*
 * Edits the online part of the profile: the kind of target, a fixed address and a URL, which can
 * also be filled from a list of templates. Refresh copies the profile into the controls, and the
 * handlers write each change back through EditUser at once. Picking a template only changes the
 * URL field, whose own handler then does the storing. The wizard button's layout is a static
 * helper, so that the offline page can use it as well.
 */
#include "TPageOnlineSettings.h"

#include "HandlerGuard.h"
#include "ProductSettings.h"
#include "TBGLabel.h"
#include "TPageHost.h"
#include "TToolState.h"
#include "ui_TPageOnlineSettings.h"

#include <QVBoxLayout>

TPageOnlineSettings::TPageOnlineSettings(TPageHost &host, QWidget *parent)
    : TBaseFrame2(host, parent), ui(std::make_unique<Ui::TPageOnlineSettings>())
{
    ui->setupUi(this);
    ArrangeWizardButton(ui->btnWizard);
    ConnectHandlers();
}

TPageOnlineSettings::~TPageOnlineSettings() = default;

// Built on the first call and shared afterwards. Refresh fills the combo box in this order, so a
// combo index is also an index into this list.
const QList<TPageOnlineSettings::TTemplate> &TPageOnlineSettings::OnlineTemplates()
{
    static const QList<TTemplate> templates = {
        {QStringLiteral("Default"), QString::fromLatin1(ProductSettings::OperatorHomePage)},
        {QStringLiteral("HTTP(80)"), QStringLiteral("http://<Online IP>")},
        {QStringLiteral("HTTP[8080]"), QStringLiteral("http://<Online IP>:8080")},
        {QStringLiteral("HTTPS"), QStringLiteral("https://<Online IP>")},
        {QStringLiteral("FTP"), QStringLiteral("FTP://<Online IP>")},
    };
    return templates;
}

void TPageOnlineSettings::ArrangeWizardButton(QAbstractButton *button)
{
    // The skinned button draws its picture beside the caption; there is room only for one
    // above the other.
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(2, 3, 2, 3);
    layout->setSpacing(1);
    auto *caption = new TBGLabel(QStringLiteral("Wizard..."), button);
    auto *picture = new TBGLabel(button);
    picture->setPixmap(QPixmap(QStringLiteral(":/pellory/Wizard24.png")));
    for (TBGLabel *label : {caption, picture}) {
        label->setAlignment(Qt::AlignCenter);
        // The labels cover the button, so without this they would receive the clicks meant for it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
}

void TPageOnlineSettings::ConnectHandlers()
{
    for (QAbstractButton *button : {ui->rbCurrentIP, ui->rbFixedIP, ui->rbDetail, ui->rbURL}) {
        connect(button, &QAbstractButton::toggled, this, [this](bool checked) {
            // The button losing the choice also emits toggled, and must not cause a second write.
            if (checked)
                RunGuarded([&] { OnlineTypeChanged(); });
        });
    }
    connect(ui->edtFixedIP, &TBGIPEdit::OnChanged, this,
            [this] { RunGuarded([&] { edtFixedIPChanged(); }); });
    connect(ui->edtURL, &QLineEdit::textChanged, this,
            [this] { RunGuarded([&] { edtURLChange(); }); });
    // Qt emits activated for a choice by the user but not for changes made in code, so refilling
    // the list in Refresh cannot overwrite the URL.
    connect(ui->cmbTemplates, &QComboBox::activated, this,
            [this](int index) { RunGuarded([&] { cmbTemplatesChange(index); }); });
    connect(ui->btnWizard, &QAbstractButton::clicked, this,
            [this] { RunGuarded([&] { btnWizardClick(); }); });
}

QAbstractButton *TPageOnlineSettings::ButtonOf(qint32 type) const
{
    switch (type) {
    case otCurrentIP:
        return ui->rbCurrentIP;
    case otFixedIP:
        return ui->rbFixedIP;
    case otURL:
        return ui->rbURL;
    case otDetail:
        return ui->rbDetail;
    // Unknown types give null, which Refresh takes as "leave the buttons alone".
    default:
        return nullptr;
    }
}

void TPageOnlineSettings::Refresh()
{
    TBaseFrame2::Refresh();
    ui->cmbTemplates->clear();
    for (const TTemplate &entry : OnlineTemplates())
        ui->cmbTemplates->addItem(entry.Label);
    // An empty combo box selects the first item added to it; -1 takes that back, so no template
    // appears to be in use.
    ui->cmbTemplates->setCurrentIndex(-1);
    TToolState &state = State();
    if (!state.HasUserInfo())
        return;
    // Setting the controls below runs the edit handlers, so the suspension has to come first.
    const TUserModifiedSuspension suspension(state);
    const TXMLUserInfoType &user = state.UserInfoFragment();
    if (QAbstractButton *button = ButtonOf(user.OnlineType()))
        button->setChecked(true);
    ui->edtFixedIP->SetIPAddress(quint32(user.OnlineFixedIP()));
    ui->edtURL->setText(user.OnlineURL());
}

void TPageOnlineSettings::OnlineTypeChanged()
{
    State().EditUser([this](const TXMLUserInfoType &user) {
        for (const qint32 type : {otCurrentIP, otFixedIP, otDetail, otURL}) {
            // Relies on ButtonOf returning a button for each type in the list above.
            if (ButtonOf(type)->isChecked())
                user.SetOnlineType(type);
        }
    });
}

void TPageOnlineSettings::edtFixedIPChanged()
{
    State().EditUser([this](const TXMLUserInfoType &user) {
        user.SetOnlineFixedIP(qint32(ui->edtFixedIP->IPAddress()));
    });
}

void TPageOnlineSettings::edtURLChange()
{
    State().EditUser(
        [this](const TXMLUserInfoType &user) { user.SetOnlineURL(ui->edtURL->text()); });
}

void TPageOnlineSettings::cmbTemplatesChange(int index)
{
    const QList<TTemplate> &templates = OnlineTemplates();
    if (index >= 0 && index < templates.size())
        ui->edtURL->setText(templates.at(index).URL);
}

void TPageOnlineSettings::btnWizardClick()
{
    TPageHost &host = Host();
    host.SwitchTo([&] { return host.OpenURLPage(true); });
}
