#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QSystemTrayIcon;

// The notification icon. Active says whether it should be shown; a command the tray refuses
// (no tray, or the tray went away) clears Active and Added, so that setting Active again on the
// next tick puts the icon back as a new one.
class TTrayIcon : public QObject
{
    Q_OBJECT
public:
    static constexpr int TipLimit = 64; // a tip this long or longer is cut
    static constexpr int TipKept = 62;

    explicit TTrayIcon(QObject *owner = nullptr);
    ~TTrayIcon() override;

    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu);
    QIcon Icon() const { return FIcon; }
    void SetIcon(const QIcon &icon);
    QString Tip() const { return FTip; }
    void SetTip(const QString &tip);
    bool Active() const { return FActive; }
    void SetActive(bool active);
    bool Added() const { return FAdded; }

    // Whether a tray is there to take commands; tests replace it.
    void SetTrayAvailable(std::function<bool()> available);
    // A tray reached over the session bus (StatusNotifierItem) reports a single click and never
    // a double one; there a click counts as the double click. Found at construction.
    bool SingleClicksOnly() const { return FSingleClicksOnly; }
    void SetSingleClicksOnly(bool value) { FSingleClicksOnly = value; }

Q_SIGNALS:
    // A double click with the left button (a click, where the tray reports no double clicks).
    void dblClick();

private:
    enum class TCommand
    {
        Add,
        Modify,
        Delete
    };
    void UpdateIcon();
    bool Send(TCommand command);

    QSystemTrayIcon *FTray = nullptr;
    QMenu *FPopupMenu = nullptr;
    QIcon FIcon;
    QString FTip = QStringLiteral("Quillon");
    bool FActive = true;
    bool FAdded = false;
    bool FSingleClicksOnly = false;
    std::function<bool()> FTrayAvailable;
};
