/*
 * Provides the common dialog for editing one record, shaped by a design that sets titles, labels
 * and visible fields. Refresh clears the controls and then either prepares a new record, when
 * FIndex is negative, or has the subclass show an existing one through ShowRecord. Edits stay in
 * the controls until OK passes them to WriteRecord and marks the profile as modified. Both buttons
 * lead back to the record list. Lifetimes are shown in minutes but handed to and from the
 * subclasses in seconds.
 */
#include "tool/TPageRecordDialog.h"

#include "common/Common.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/TTLChoices.h"
#include "tool/TToolState.h"
#include "ui_TPageRecordDialog.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
constexpr qint32 DefaultPreference = 10;

bool PreferenceKeyAccepted(QChar key)
{
    return key.isDigit() || key == u'.' || key == u'\b';
}
} // namespace

TPageRecordDialog::TPageRecordDialog(IPageNavigator &navigator, QWidget *parent,
                                     const TDesign &design)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageRecordDialog>()), FDesign(design)
{
    ui->setupUi(this);
    // Has to follow setupUi, which gives the group its own object name.
    ui->GroupRecord->setObjectName(QString::fromLatin1(design.GroupName));
    ui->labName->setText(QString::fromLatin1(design.NameLabel));
    ui->labSecond->setText(QString::fromLatin1(design.SecondLabel));
    // The label's shortcut must reach whichever of the two second fields is visible.
    ui->labSecond->setBuddy(&SecondField());
    ui->edtIP->setVisible(design.AddressField);
    ui->edtHost->setVisible(!design.AddressField);
    ui->labPreference->setVisible(design.PreferenceField);
    ui->edtPreference->setVisible(design.PreferenceField);
    ui->edtPreference->installEventFilter(this);

    const auto modified = [this] { RecordModified(); };
    OnEdit(ui->edtName, &QLineEdit::textChanged, modified);
    OnEdit(ui->edtIP, &TBGIPEdit::OnChanged, modified);
    OnEdit(ui->edtHost, &QLineEdit::textChanged, modified);
    OnEdit(ui->edtPreference, &QLineEdit::textChanged, modified);
    OnEdit(ui->cmbTTL, &QComboBox::currentIndexChanged, modified);
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { RunGuarded([&] { btnOKClick(); }); });
    connect(ui->btnCancel, &QPushButton::clicked, this,
            [this] { RunGuarded([&] { btnCancelClick(); }); });
    SetDialogButtons(ui->btnOK, ui->btnCancel);
}

TPageRecordDialog::~TPageRecordDialog() = default;

QWidget &TPageRecordDialog::SecondField() const
{
    if (FDesign.AddressField)
        return *ui->edtIP;
    return *ui->edtHost;
}

void TPageRecordDialog::Refresh()
{
    // Clearing and filling the controls emits the change signals that otherwise report an edit by
    // the user.
    const TFilling filling(*this);
    ui->edtName->clear();
    ui->edtIP->SetIPAddress(0);
    ui->edtHost->clear();
    ui->edtPreference->clear();
    ui->cmbTTL->clear();
    for (const int minutes : TTLChoices)
        ui->cmbTTL->addItem(QString::number(minutes));

    TToolState &state = State();
    if (FIndex < 0) {
        ui->GroupRecord->setTitle(LoadResText(quint16(FDesign.NewTitle)));
        ui->edtName->setEnabled(true);
        ui->edtPreference->setText(QString::number(DefaultPreference));
        ui->cmbTTL->setCurrentIndex(0);
        ui->edtName->setFocus();
    } else {
        ui->GroupRecord->setTitle(LoadResText(quint16(FDesign.EditTitle)));
        if (state.HasUserInfo())
            SelectTTL(ShowRecord(state.UserInfoFragment(), FIndex));
        // The name of an existing record is fixed here; WriteRecord still reads it from the
        // disabled field.
        ui->edtName->setEnabled(false);
        SecondField().setFocus();
    }
    // Every opening starts with OK disabled, whatever the last one left.
    ui->btnOK->setEnabled(false);
    TBaseFrame::Refresh();
}

void TPageRecordDialog::SelectTTL(qint32 seconds)
{
    // 3600 seconds selects "60", and 90 is cut down to "1". A lifetime that is not among the
    // choices gives -1, so no entry is selected.
    ui->cmbTTL->setCurrentIndex(ui->cmbTTL->findText(QString::number(seconds / 60)));
}

qint32 TPageRecordDialog::TTLSeconds() const
{
    bool number = false;
    const qint32 minutes = ui->cmbTTL->currentText().toInt(&number, 10);
    // With no entry selected the text is empty and counts as one minute, giving 60 seconds.
    return (number ? minutes : 1) * 60;
}

qint32 TPageRecordDialog::Preference() const
{
    bool number = false;
    const qint32 preference = ui->edtPreference->text().toInt(&number, 10);
    // Text that does not parse as a decimal integer, including an empty field, yields 10.
    return number ? preference : DefaultPreference;
}

bool TPageRecordDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edtPreference && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // Keys that type nothing (arrows, Tab) and control characters other than backspace
        // keep their usual meaning.
        const bool character = typed.size() == 1 && (typed[0].isPrint() || typed[0] == u'\b');
        // Typing "a" beeps and the key is swallowed by returning true, while "7" goes on to the
        // field.
        if (character && !PreferenceKeyAccepted(typed[0])) {
            QApplication::beep();
            return true;
        }
    }
    return TBaseFrame::eventFilter(watched, event);
}

void TPageRecordDialog::RecordModified()
{
    // The first edit enables OK; undoing that edit does not disable it again.
    ui->btnOK->setEnabled(true);
}

void TPageRecordDialog::btnOKClick()
{
    TToolState &state = State();
    // Passes FIndex on unchanged, so a negative value tells the subclass to write a new record.
    WriteRecord(state.UserInfoFragment(), FIndex, TTLSeconds());
    // Set after the write, so an exception in WriteRecord leaves the mark alone and the dialog
    // open.
    state.SetUserModified(true);
    ReturnToRecords();
}

void TPageRecordDialog::btnCancelClick()
{
    // Nothing needs undoing, because the profile is not touched before OK.
    ReturnToRecords();
}

void TPageRecordDialog::ReturnToRecords()
{
    Navigator().Open(PageId::Records);
}
