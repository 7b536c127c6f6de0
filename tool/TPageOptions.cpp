/*
 * Shows the connection settings and the start-up options, and takes over edits to them. Refresh
 * reads the host list from the application profile, the user's choices from the local setting and
 * the start-up flags from the service options. An edit goes the other way through OptionsChanged,
 * which writes all controls back and marks the settings as modified. Since filling the controls
 * emits the same signals as editing them, Refresh works under a TFilling.
 */
#include "tool/TPageOptions.h"

#include "common/Common.h"
#include "common/profile/AppProfile.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/TToolState.h"
#include "ui_TPageOptions.h"

namespace {
// Positions of the track bar, slowest first, with the period each writes.
constexpr qint32 SpeedPeriods[] = {900, 600, 300};
} // namespace

TPageOptions::TPageOptions(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageOptions>())
{
    ui->setupUi(this);
    const auto changed = [this] { OptionsChanged(); };
    OnEdit(ui->cmbServer, &QComboBox::currentIndexChanged, changed);
    OnEdit(ui->chkAutoConnect, &QCheckBox::toggled, changed);
    OnEdit(ui->tbSpeed, &QSlider::valueChanged, changed);
    OnEdit(ui->chkAutoRun, &QCheckBox::toggled, [this] { chkAutoRunClick(); });
    OnEdit(ui->chkService, &QCheckBox::toggled, changed);
}

TPageOptions::~TPageOptions() = default;

// The limits lie halfway between the periods: 450 between 300 and 600, 750 between 600 and 900. A
// stored 500 thus shows as position 1, which HeartBeatOf turns into 600, while 0 or 901 gives -1.
int TPageOptions::SpeedPosition(qint32 heartBeat)
{
    if (heartBeat < 1 || heartBeat > 900)
        return -1;
    if (heartBeat <= 450)
        return 2;
    if (heartBeat <= 750)
        return 1;
    return 0;
}

qint32 TPageOptions::HeartBeatOf(int position)
{
    // Bounded to the table's three entries: position 5 reads entry 2 and yields 300.
    return SpeedPeriods[qBound(0, position, 2)];
}

void TPageOptions::SetPageEnabled(bool value)
{
    // The flag starts true, so a first call with true changes nothing. The start-up options do not
    // follow it.
    if (value == FPageEnabled)
        return;
    FPageEnabled = value;
    ui->GroupServer->setEnabled(value);
    ui->GroupSpeed->setEnabled(value);
}

void TPageOptions::Refresh()
{
    const TFilling filling(*this);
    TToolState &state = State();
    const TXMLApplicationType application = LoadApplication(GetAppProfilePath());
    ui->cmbServer->clear();
    const TXMLHostsType hosts = application.Hosts();
    for (int i = 0; i < hosts.Count(); ++i)
        ui->cmbServer->addItem(hosts[i]);

    if (state.HasLocalSetting()) {
        const TXMLLocalSettingType &setting = state.LocalSettingFragment();
        // Stays -1 when the stored host is not in the list, which leaves the box without a
        // selection. With duplicates the last one wins.
        int selected = -1;
        for (int i = 0; i < ui->cmbServer->count(); ++i) {
            if (ui->cmbServer->itemText(i) == setting.Host())
                selected = i;
        }
        ui->cmbServer->setCurrentIndex(selected);
        ui->chkAutoConnect->setChecked(setting.AutoConnect());
        const int position = SpeedPosition(setting.HeartBeat());
        // A period outside the bar's range leaves the slider where it was.
        if (position >= 0)
            ui->tbSpeed->setValue(position);
    }

    TSvcObj &options = state.EnsureServiceOptions();
    // Has to run before the two flags are copied into the check boxes.
    options.ReadState();
    ui->chkAutoRun->setChecked(options.AutoRun);
    ui->chkService->setChecked(options.Service);
    // Running as a service is offered only with a service manager present and automatic start
    // switched on.
    ui->chkService->setEnabled(options.HasServiceManager() && ui->chkAutoRun->isChecked());
    TBaseFrame::Refresh();
}

// Writes the whole page whichever control changed. The two halves are independent, and one that
// has nothing to write to is skipped.
void TPageOptions::OptionsChanged()
{
    TToolState &state = State();
    if (state.HasLocalSetting()) {
        const TXMLLocalSettingType &setting = state.LocalSettingFragment();
        setting.SetHost(ui->cmbServer->currentText());
        setting.SetAutoConnect(ui->chkAutoConnect->isChecked());
        setting.SetHeartBeat(HeartBeatOf(ui->tbSpeed->value()));
        state.SetSettingsModified(true);
    }
    if (TSvcObj *options = state.ServiceOptions()) {
        options->AutoRun = ui->chkAutoRun->isChecked();
        options->Service = ui->chkService->isChecked();
        state.SetSettingsModified(true);
    }
}

void TPageOptions::chkAutoRunClick()
{
    const TSvcObj *options = State().ServiceOptions();
    if (options && options->HasServiceManager()) {
        if (!ui->chkAutoRun->isChecked())
            ui->chkService->setChecked(false);
        ui->chkService->setEnabled(ui->chkAutoRun->isChecked());
    }
    OptionsChanged();
}
