/*
 * Turns the session's condition into what the tray shows, and decides whether the program may
 * close. Start sets two one-second timers going: a worker that drives the session's heartbeat, and
 * a Qt timer that reads the session and emits a signal where the picture, the tip or the menu
 * enabling differs from the last value kept. Call-state messages change the picture between ticks,
 * until the next tick picks it afresh. Both timers use the same session, which must therefore
 * outlive this object.
 */
#include "host/app/TSvcController.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "host/app/IHostSession.h"
#include "host/app/IServiceControl.h"
#include "host/net/TAsyncTimer.h"
#include "host/session/TarnwickText.h"
#include "host/session/UserState.h"

#include <QThread>

namespace {
constexpr int TickMs = 1000;
}

TSvcController::TSvcController(IHostSession &session, IServiceControl *service,
                               std::function<int()> serverCount, QObject *parent)
    : QObject(parent), FSession(session), FService(service), FServerCount(std::move(serverCount)),
      FTip(QStringLiteral("Quillon"))
{
    FTipUpdater.setInterval(TickMs);
    connect(&FTipUpdater, &QTimer::timeout, this, &TSvcController::TipUpdaterTimer);
}

TSvcController::~TSvcController()
{
    // Waits for a heartbeat in progress before the session can go away.
    FSvcTimer.reset();
}

void TSvcController::Start()
{
    try {
        ShowStateIcon(siSignedOut);
        FSession.SetHeartbeatCounter(65535);
    } catch (const QuillonError &error) {
        FSession.RecordError(error.message());
    }
    // Made outside the try, so the heartbeat runs even when the steps above failed and were only
    // recorded.
    FSvcTimer = std::make_unique<TAsyncTimer>();
    FSvcTimer->SetInterval(TickMs);
    // Nothing per thread needs preparing here; the name helps when reading a stack dump.
    FSvcTimer->SetOnInit([](TAsyncTimer *) {
        QThread::currentThread()->setObjectName(QStringLiteral("heartbeat"));
    });
    FSvcTimer->SetOnUninit([](TAsyncTimer *) {});
    FSvcTimer->SetOnTimer([this](TAsyncTimer *) { SvcTimerTimer(); });
    FTipUpdater.start();
}

void TSvcController::SvcTimerTimer()
{
    // Runs on the timer's own thread, the one named heartbeat above, so nothing here may touch
    // widgets.
    FSession.HeartbeatTick();
}

QString TSvcController::BuildTip(const IHostSession &session)
{
    const QString where = session.HasActiveUser() ? session.ActiveDomain()
                                                  : LoadResText(TarnwickText::NoUserAvailable);
    const QString net =
        LoadResText(session.NetworkOnline() ? TarnwickText::NetOnline : TarnwickText::NetOffline);
    // With the domain "north" and a working network, the second line reads north[Online].
    return LoadResText(TarnwickText::ServiceTitle) + QStringLiteral("\n\r") + where + u'[' + net +
           u']';
}

TSvcController::TMenuEnabling TSvcController::MenuFor(int userState)
{
    // The fields are Connection, SignIn, SignOut: usInactive gives true, true, false, and usActive
    // gives true, false, true. With usNoUser all three are off.
    return {userState != usNoUser, userState == usInactive, userState == usActive};
}

void TSvcController::TipUpdaterTimer()
{
    // Sent before any comparison, so listeners hear it even on a tick where nothing changed.
    Q_EMIT tick();
    const QString tip = BuildTip(FSession);
    if (tip != FTip) {
        FTip = tip;
        Q_EMIT tipChanged(FTip);
    }
    // An error outranks the user state: the error picture stays while the session reports one,
    // even if the user is still active.
    if (!FSession.ServiceError().isEmpty()) {
        ShowStateIcon(siError);
        if (FSession.CurrentUserId() > 0) {
            // Recorded, never shown: this can fail again on every tick. A session busy with a
            // stalled call is left alone; the next tick tries again.
            try {
                FSession.TryUserSignOut();
            } catch (const QuillonError &error) {
                FSession.RecordError(error.message());
            }
        }
    } else {
        ShowStateIcon(FSession.CurrentState() == usActive ? siSignedIn : siSignedOut);
    }
    // The state is read again here because the sign-out above may just have changed it.
    const TMenuEnabling menu = MenuFor(FSession.CurrentState());
    if (!(menu == FMenu)) {
        FMenu = menu;
        Q_EMIT menuEnablingChanged();
    }
}

void TSvcController::CallStateMessage(int phase)
{
    // Only the low byte counts, so 0x101 is handled as 1.
    switch (phase & 0xFF) {
    case 0:
        ShowStateIcon(siCall);
        break;
    case 1:
        ShowStateIcon(siSignedIn);
        break;
    case 2:
        ShowStateIcon(siError);
        break;
    default:
        break;
    }
}

void TSvcController::ShowStateIcon(int index)
{
    // Dropping an unchanged index lets the tick call this every second without a signal each time.
    if (index < siSignedIn || index > siSignedOut || index == FStateIcon)
        return;
    FStateIcon = index;
    Q_EMIT stateIconChanged(index);
}

QString TSvcController::CloseAnywayQuestion()
{
    return QStringLiteral("Programs are still using Quillon's objects and may fail when it "
                          "closes.\n\nClose Quillon anyway?");
}

bool TSvcController::CloseQuery(QString *refusal,
                                const std::function<bool(const QString &question)> &closeAnyway)
{
    // A registered configuration tool refuses the close outright, before the user is asked
    // anything.
    if (FServerCount && FServerCount() != 0) {
        if (refusal)
            *refusal = LoadResText(TarnwickText::CloseManagerFirst);
        return false;
    }
    // When the user declines, refusal stays untouched, which tells the caller that there is
    // nothing more to show. Without a closeAnyway callback, held objects do not prevent closing.
    if (FObjectCount && FObjectCount() > 0 && closeAnyway && !closeAnyway(CloseAnywayQuestion()))
        return false;
    // Reached only once closing is permitted, so a refused Exit leaves the service running.
    if (FExitChosen && FService && FService->RunAsService())
        FService->StopLoop();
    return true;
}
