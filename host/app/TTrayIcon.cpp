/*
 * Turns the wanted state (icon, tip, shown or not) into commands for a QSystemTrayIcon. The
 * setters store a changed value and call UpdateIcon, which picks add, modify or delete from
 * FActive and FAdded and hands it to Send. Since FActive starts true, the first changed icon or
 * tip already shows the icon, without a call of SetActive.
 */
#include "host/app/TTrayIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
// Qt's own test for a tray that it reaches over the session bus.
bool StatusNotifierTray()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}
} // namespace

TTrayIcon::TTrayIcon(QObject *owner)
    : QObject(owner), FTray(new QSystemTrayIcon(this)),
      FTrayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
{
    FSingleClicksOnly = StatusNotifierTray();
    connect(FTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick ||
                    (reason == QSystemTrayIcon::Trigger && FSingleClicksOnly))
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
    // Copies of one icon share the key, so setting the same icon again sends nothing; a picture
    // loaded anew counts as a change.
    if (icon.cacheKey() == FIcon.cacheKey())
        return;
    FIcon = icon;
    UpdateIcon();
}

void TTrayIcon::SetTip(const QString &tip)
{
    if (tip == FTip)
        return;
    // With the limits 64 and 62, a tip of 63 characters stays whole and one of 64 is cut to 62.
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
        // With both flags cleared, a later SetActive(true) passes its equality test and leads to
        // Add instead of Modify.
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
    // Removal needs no tray, so it cannot fail.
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
