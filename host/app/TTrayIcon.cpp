#include "TTrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

TTrayIcon::TTrayIcon(QObject *owner)
    : QObject(owner), FTray(new QSystemTrayIcon(this)),
      FTrayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
{
    connect(FTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT dblClick();
            });
}

TTrayIcon::~TTrayIcon()
{
    SetActive(false);
}

void TTrayIcon::SetTrayAvailable(std::function<bool()> available)
{
    FTrayAvailable = std::move(available);
}

void TTrayIcon::SetPopupMenu(QMenu *menu)
{
    FPopupMenu = menu;
    FTray->setContextMenu(menu);
}

void TTrayIcon::SetIcon(const QIcon &icon)
{
    if (icon.cacheKey() == FIcon.cacheKey())
        return;
    FIcon = icon;
    UpdateIcon();
}

void TTrayIcon::SetTip(const QString &tip)
{
    if (tip == FTip)
        return;
    FTip = tip.size() >= TipLimit ? tip.left(TipKept) : tip;
    UpdateIcon();
}

void TTrayIcon::SetActive(bool active)
{
    if (active == FActive)
        return;
    FActive = active;
    UpdateIcon();
}

void TTrayIcon::UpdateIcon()
{
    TCommand command;
    if (FActive)
        command = FAdded ? TCommand::Modify : TCommand::Add;
    else if (FAdded)
        command = TCommand::Delete;
    else
        return;
    if (!Send(command)) {
        FActive = false;
        FAdded = false;
        return;
    }
    if (command == TCommand::Add)
        FAdded = true;
    else if (command == TCommand::Delete)
        FAdded = false;
}

bool TTrayIcon::Send(TCommand command)
{
    if (command == TCommand::Delete) {
        FTray->hide();
        return true;
    }
    if (!FTrayAvailable()) {
        FTray->hide();
        return false;
    }
    FTray->setIcon(FIcon);
    FTray->setToolTip(FTip);
    if (command == TCommand::Add)
        FTray->show();
    return true;
}
