/*
 * Fills the About box in two stages: the constructor sets the picture and fixed texts through
 * FormCreate, and each showing fetches the service error and centres the window through FormShow.
 * The session must outlive the form.
 */
#include "host/app/TAboutForm.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "controls/TBGSource.h"
#include "controls/TMessageBox.h"
#include "host/app/IHostSession.h"
#include "host/session/TarnwickText.h"
#include "ui_TAboutForm.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

TAboutForm::TAboutForm(IHostSession &session, QWidget *parent)
    : TBGForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FSession(session), FUi(std::make_unique<Ui::TAboutForm>()), BGSource1(new TBGSource(this))
{
    FUi->setupUi(this);
    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);
    connect(FUi->labHomePage, &TBGLabel::clicked, this, &TAboutForm::labHomePageClick);
    FormCreate();
    // Comes last, to freeze the size that the set-up has left.
    setFixedSize(size());
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
TAboutForm::~TAboutForm() = default;

void TAboutForm::FormCreate()
{
    try {
        BGSource1->LoadFromFile(GetAppPath() + QStringLiteral("About.bmp"));
    } catch (const QuillonError &error) {
        TMessageBox::ShowError(error.message());
        return;
    }
    FUi->labVersion->setText(LoadResText(TarnwickText::VersionLabel) + u' ' +
                             FSession.AppVersion());
    FUi->labCompany->setText(LoadResText(TarnwickText::MakerName));
    FUi->labHomePage->setText(LoadResText(TarnwickText::HomePage));
}

void TAboutForm::showEvent(QShowEvent *event)
{
    TBGForm::showEvent(event);
    FormShow();
}

void TAboutForm::FormShow()
{
    FUi->labState->setText(FSession.ServiceError());
    // Without a screen the position is left alone. A 400 by 300 form in a 1920 by 1040 area at the
    // origin moves to 959 - 199 = 760, 519 - 149 = 370.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAboutForm::labHomePageClick()
{
    // The label's text is also the address, so it must stay a plain URL.
    QDesktopServices::openUrl(QUrl(FUi->labHomePage->text()));
}
