#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class IHostSession;
class IServiceControl;
class TAsyncTimer;

// What the tray window does, without the window: the heartbeat timer, the one-second tip timer
// that picks the picture, the tip and the menu enabling, the call-state pictures, and whether the
// program may end. Runs with or without a display; the tray window only shows what it decides.
class TSvcController : public QObject
{
    Q_OBJECT
public:
    // Picture indexes of the tray.
    enum TStateIcon
    {
        siSignedIn = 0,
        siCall = 1,
        siError = 2,
        siSignedOut = 3
    };

    struct TMenuEnabling
    {
        bool Connection = false;
        bool SignIn = false;
        bool SignOut = false;
        bool operator==(const TMenuEnabling &) const = default;
    };

    // serverCount: how many configuration tools are registered (null: none ever).
    TSvcController(IHostSession &session, IServiceControl *service,
                   std::function<int()> serverCount, QObject *parent = nullptr);
    ~TSvcController() override;

    // Starts both timers; the heartbeat worker starts when the event loop runs.
    void Start();

    // The tip for the session's present state: string 512, LF, CR, the domain (or 525), then
    // "[Online]" or "[Offline]" from 518 and 519.
    static QString BuildTip(const IHostSession &session);
    static TMenuEnabling MenuFor(int userState);

    int StateIcon() const { return FStateIcon; }
    QString Tip() const { return FTip; }
    TMenuEnabling MenuEnabling() const { return FMenu; }

    bool ExitChosen() const { return FExitChosen; }
    void ChooseExit() { FExitChosen = true; }
    // How many automation objects clients hold (null: none ever).
    void SetObjectCount(std::function<int()> objectCount) { FObjectCount = std::move(objectCount); }
    // Whether the program may end now; otherwise refusal holds the text to show. While clients
    // hold objects, closeAnyway is asked (with the question to show) and decides. In service
    // mode a permitted Exit stops the service.
    bool CloseQuery(QString *refusal,
                    const std::function<bool(const QString &question)> &closeAnyway = {});
    static QString CloseAnywayQuestion();

    // One tick of the tip timer (public so the window can run one at once).
    void TipUpdaterTimer();

public Q_SLOTS:
    // 0: a remote call started, 1: it completed, 2: it failed; anything else changes nothing.
    void CallStateMessage(int phase);

Q_SIGNALS:
    void stateIconChanged(int index);
    void tipChanged(const QString &tip);
    void menuEnablingChanged();
    // Every tip tick: the tray should be in the notification area.
    void tick();

private:
    void ShowStateIcon(int index);
    void SvcTimerTimer();

    IHostSession &FSession;
    IServiceControl *FService;
    std::function<int()> FServerCount;
    std::function<int()> FObjectCount;
    std::unique_ptr<TAsyncTimer> FSvcTimer;
    QTimer FTipUpdater;
    int FStateIcon = siSignedOut;
    QString FTip;
    TMenuEnabling FMenu;
    bool FExitChosen = false;
};
