#include "tool/TPageUserPolicy.h"

#include "common/Common.h"
#include "controls/TMessageBox.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "ui_TPageUserPolicy.h"

#include <QFile>
#include <QKeyEvent>

TPageUserPolicy::TPageUserPolicy(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageUserPolicy>())
{
    ui->setupUi(this);
    ui->MemoPolicy->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
    // Keyboard paging without a blinking caret in a text nobody edits.
    ui->MemoPolicy->setCursorWidth(0);
    connect(ui->btnAgree, &QPushButton::clicked, this,
            [this] { RunGuarded([&] { btnAgreeClick(); }); });
    connect(ui->btnDisagree, &QPushButton::clicked, this,
            [this] { RunGuarded([&] { btnDisagreeClick(); }); });
}

TPageUserPolicy::~TPageUserPolicy() = default;

void TPageUserPolicy::Refresh()
{
    ui->MemoPolicy->clear();
    QFile file(GetAppPath() + QLatin1String(PolicyFileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Reported, and the page still leads on with an empty text.
        TMessageBox::ShowError(
            QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
        return;
    }
    ui->MemoPolicy->setPlainText(QString::fromUtf8(file.readAll()));
    // The page tells the user to page down: the text has the keyboard.
    ui->MemoPolicy->setFocus();
}

void TPageUserPolicy::keyPressEvent(QKeyEvent *event)
{
    // Enter that no control took presses the focused button, or else the default one.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return TBaseFrame::keyPressEvent(event);
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    (focused ? focused : ui->btnDisagree)->click();
}

void TPageUserPolicy::btnAgreeClick()
{
    Navigator().Open(PageId::NewUser);
}

void TPageUserPolicy::btnDisagreeClick()
{
    Navigator().Open(PageId::User);
}
