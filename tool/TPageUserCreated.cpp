/*
 * Ends the registration with a way back to the user page and a link to the maker's home page. The
 * back button, the Enter keys and the labPrimary label all open PageId::User.
 */
#include "tool/TPageUserCreated.h"

#include "common/ProductSettings.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/ToolHelpers.h"
#include "ui_TPageUserCreated.h"

#include <QKeyEvent>

TPageUserCreated::TPageUserCreated(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageUserCreated>())
{
    ui->setupUi(this);
    const QString homePage = QString::fromLatin1(ProductSettings::MakerHomePage);
    // The label holds the address that labHomePageClick later opens, so the one shown and the one
    // opened are the same.
    ui->labHomePage->setText(homePage);
    ui->labHomePage->setAccessibleName(homePage);
    connect(ui->labPrimary, &TBGLabel::clicked, this,
            [this] { RunGuarded([&] { labPrimaryClick(); }); });
    connect(ui->labHomePage, &TBGLabel::clicked, this,
            [this] { RunGuarded([&] { labHomePageClick(); }); });
    connect(ui->btnBack, &QPushButton::clicked, this,
            [this] { RunGuarded([&] { btnBackClick(); }); });
}

TPageUserCreated::~TPageUserCreated() = default;

void TPageUserCreated::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main Enter key and Key_Enter the one on the keypad. Clicking the button in
    // code emits its clicked signal, so the guarded handler runs as for the mouse.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        ui->btnBack->click();
    else
        TBaseFrame::keyPressEvent(event);
}

void TPageUserCreated::labPrimaryClick()
{
    Navigator().Open(PageId::User);
}

void TPageUserCreated::labHomePageClick()
{
    TWaitCursor waiting;
    ShellOpen(ui->labHomePage->text());
}

void TPageUserCreated::btnBackClick()
{
    Navigator().Open(PageId::User);
}
