/*
 * Edits the user's domain and TTL and hosts the online or offline settings as an embedded page.
 * Refresh copies the user's data into the controls under a TFilling; edits by the user arrive
 * through OnEdit and go straight into the state with EditUser. The domain is either a node name
 * plus an entry of FreeDomains() or a text typed whole, as the radio buttons say. Refreshing and
 * enabling are passed on to the embedded page.
 */
#include "tool/TPageDnsPro.h"

#include "tool/TTLChoices.h"

#include "common/Common.h"
#include "common/Media.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/TToolState.h"
#include "tool/ToolHelpers.h"
#include "ui_TPageDnsPro.h"

#include <QDir>

TPageDnsPro::TPageDnsPro(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageDnsPro>())
{
    ui->setupUi(this);
    ui->tabDnsSettings->setShape(QTabBar::RoundedSouth);
    ui->tabDnsSettings->setDrawBase(false);
    ui->tabDnsSettings->addTab(QStringLiteral(" Online settings "));
    ui->tabDnsSettings->addTab(QStringLiteral(" Offline settings "));
    // Chosen before the handlers are connected, so no click is played at start and the first sub
    // page is embedded once, at the end of this constructor.
    ui->tabDnsSettings->setCurrentIndex(spOnline);
    // Only the tabs cover the bevel's lower edge; the rest of the line stays visible.
    ui->tabDnsSettings->resize(ui->tabDnsSettings->sizeHint().width(),
                               ui->tabDnsSettings->height());
    FillLists();
    ConnectHandlers();
    SwitchToSubPage(spOnline);
}

TPageDnsPro::~TPageDnsPro() = default;

const QStringList &TPageDnsPro::TTLChoices()
{
    // Converted once, on the first call. The leading :: below picks the list of numbers, since
    // inside the class the bare name means this method.
    static const QStringList choices = [] {
        QStringList texts;
        for (const int minutes : ::TTLChoices)
            texts.append(QString::number(minutes));
        return texts;
    }();
    return choices;
}

void TPageDnsPro::ConnectHandlers()
{
    const auto freeName = [this] { FreeNameChanged(); };
    const auto interName = [this] { InterNameChanged(); };
    OnEdit(ui->rbFreeName, &QRadioButton::toggled, freeName);
    OnEdit(ui->edtYourName, &QLineEdit::textChanged, freeName);
    OnEdit(ui->comboxDomain, &QComboBox::currentIndexChanged, freeName);
    OnEdit(ui->rbInterDomain, &QRadioButton::toggled, interName);
    OnEdit(ui->edtInterDomain, &QLineEdit::textChanged, interName);
    // Only a choice of the user's stores: selecting the stored value must not round it.
    OnEdit(ui->cmbTTL, &QComboBox::activated, [this] { comboxTtlChange(); });
    connect(ui->tabDnsSettings, &QTabBar::currentChanged, this,
            [this](int index) { RunGuarded([&] { tabDnsSettingsChange(index); }); });
}

// Disables the parts inside the page rather than the frame itself, so the state is kept in
// FPageEnabled instead of being read from isEnabled().
void TPageDnsPro::SetPageEnabled(bool value)
{
    if (value == FPageEnabled)
        return;
    FPageEnabled = value;
    ui->GroupDomain->setEnabled(value);
    if (FCurrentSubPage)
        FCurrentSubPage->SetPageEnabled(value);
    ui->tabDnsSettings->setEnabled(value);
}

void TPageDnsPro::FillLists()
{
    // Emptying the lists is no choice of the user's.
    const TFilling filling(*this);
    ui->cmbTTL->clear();
    ui->cmbTTL->addItems(TTLChoices());
    // Adding items to an empty combo box selects the first one, so the selection is taken back: no
    // value shows until the user's own is set.
    ui->cmbTTL->setCurrentIndex(-1);
    ui->comboxDomain->clear();
    ui->comboxDomain->addItems(FreeDomains());
    ui->comboxDomain->setCurrentIndex(-1);
}

void TPageDnsPro::Refresh()
{
    FillLists();
    TToolState &state = State();
    if (state.HasUserInfo()) {
        // The TFilling in FillLists ended with that method, so a second one is needed. Without it,
        // setting the list and then the node name would store half-finished domains.
        const TFilling filling(*this);
        const TXMLUserInfoType &user = state.UserInfoFragment();
        ShowDomain(user.Domain());
        ShowTTL(user.TTL());
    }
    if (FCurrentSubPage)
        FCurrentSubPage->Refresh();
    TBaseFrame::Refresh();
    if (FPageEnabled && isVisible())
        (ui->rbFreeName->isChecked() ? ui->rbFreeName : ui->rbInterDomain)->setFocus();
}

void TPageDnsPro::ShowDomain(const QString &domain)
{
    TDNPart parts;
    // A domain that does not split goes whole into the free text field. One that does is looked up
    // by its exact domain part; if the list lacks it, findText gives -1 and nothing is selected.
    if (SplitDomainName(domain, parts)) {
        ui->comboxDomain->setCurrentIndex(ui->comboxDomain->findText(
            parts.DomainPart, Qt::MatchExactly | Qt::MatchCaseSensitive));
        ui->edtYourName->setText(parts.NodePart);
        ui->rbFreeName->setChecked(true);
    } else {
        ui->edtInterDomain->setText(domain);
        ui->rbInterDomain->setChecked(true);
    }
}

void TPageDnsPro::ShowTTL(qint32 seconds)
{
    // The state holds seconds and the list shows minutes, so 300 is looked up as 5. Minutes that
    // are not in the list leave it without a selection, and the stored value stays as it is.
    ui->cmbTTL->setCurrentIndex(ui->cmbTTL->findText(QString::number(seconds / 60),
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TPageDnsPro::FreeNameChanged()
{
    // toggled also fires when this button is switched off. The other choice then sets the domain,
    // and this handler must not overwrite it.
    if (!ui->rbFreeName->isChecked())
        return;
    State().EditUser([this](const TXMLUserInfoType &user) {
        // A node name of home with example.org selected is stored as home.example.org.
        user.SetDomain(ui->edtYourName->text() + u'.' + ui->comboxDomain->currentText());
    });
}

void TPageDnsPro::InterNameChanged()
{
    if (!ui->rbInterDomain->isChecked())
        return;
    State().EditUser(
        [this](const TXMLUserInfoType &user) { user.SetDomain(ui->edtInterDomain->text()); });
}

void TPageDnsPro::comboxTtlChange()
{
    State().EditUser([this](const TXMLUserInfoType &user) {
        bool isNumber = false;
        const qint32 minutes = ui->cmbTTL->currentText().toInt(&isNumber);
        // A text that is not a number counts as one minute and stores 60; a choice of 10 stores
        // 600.
        user.SetTTL((isNumber ? minutes : 1) * 60);
    });
}

void TPageDnsPro::tabDnsSettingsChange(int index)
{
    PlaySoundFile(QDir(GetAppPath()).filePath(ClickSound));
    SwitchToSubPage(index);
}

void TPageDnsPro::SwitchToSubPage(int index)
{
    // The old page is closed and the pointer cleared before embedding, so that a failing Embed
    // does not leave a closed page as the current one.
    if (FCurrentSubPage)
        FCurrentSubPage->ClosePage();
    FCurrentSubPage = nullptr;
    const QRect frame = ui->beFrame->geometry();
    if (index == spOnline)
        FCurrentSubPage = Navigator().Embed(PageId::OnlineSettings, this, frame);
    else if (index == spOffline)
        FCurrentSubPage = Navigator().Embed(PageId::OfflineSettings, this, frame);
    // The settings sit between the domain's controls and the tabs below them.
    if (auto *subPage = dynamic_cast<QWidget *>(FCurrentSubPage))
        PlaceTabStops(ui->cmbTTL, subPage);
    // The newly placed sub page could otherwise lie over the tabs where they meet its frame.
    ui->tabDnsSettings->raise();
}
