/*
 * Steps a TSvcController by hand and checks the tip, picture and menu it derives from a fake
 * session. Most tests set session fields, call TipUpdaterTimer and read the controller back, which
 * needs no running timer. The exit tests instead use a counting service control and a callback
 * that returns the number of tools. Only the test of Start lets the controller tick by itself,
 * handling events until the results arrive or a deadline passes.
 */
#include "common/Common.h"
#include "host/app/IServiceControl.h"
#include "host/app/TSvcController.h"
#include "host/session/TarnwickText.h"
#include "tests/host/FakeHostSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Service chooses the mode the controller sees. StopLoop just counts, so a test can tell a
// requested stop from a plain close.
class FakeServiceControl : public IServiceControl
{
public:
    bool RunAsService() const override { return Service; }
    void StopLoop() override { ++Stops; }
    bool Service = false;
    int Stops = 0;
};

class SvcControllerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InstallTarnwickText(); }

    FakeHostSession Session;
    FakeServiceControl Service;
    int Tools = 0;
    // Declared last because it is given the session, the service control and a callback reading
    // Tools: they are built before it and destroyed after it.
    TSvcController Controller{Session, &Service, [this] { return Tools; }};
};

// The break is a newline followed by a carriage return, in that order. Tips are compared whole, so
// swapping the two would fail each case.
const QString Head = QStringLiteral("Quillon Service\n\r");

TEST_F(SvcControllerTest, TipShowsDomainOrNoUserAndNetworkState)
{
    const struct
    {
        const char *name;
        bool hasUser;
        const char *domain;
        bool online;
        QString tip;
    } cases[] = {
        {"user, online", true, "home.example.net", true, Head + "home.example.net[Online]"},
        {"user, offline", true, "home.example.net", false, Head + "home.example.net[Offline]"},
        {"no user, offline", false, "", false, Head + "No User Available[Offline]"},
        {"no user, online", false, "", true, Head + "No User Available[Online]"},
        {"user with empty domain", true, "", true, Head + "[Online]"},
    };
    // One controller serves all rows, so each row sets all three fields and inherits nothing from
    // the one before. The last row shows that a user with an empty domain gives a blank, not the
    // no-user text.
    for (const auto &c : cases) {
        Session.HasUser = c.hasUser;
        Session.Domain = QString::fromUtf8(c.domain);
        Session.Online = c.online;
        Controller.TipUpdaterTimer();
        EXPECT_EQ(Controller.Tip(), c.tip) << c.name;
    }
}

TEST_F(SvcControllerTest, PictureAndMenuFollowState)
{
    using C = TSvcController;
    const struct
    {
        UserState state;
        int picture;
        C::TMenuEnabling menu;
    } cases[] = {
        {usActive, C::siSignedIn, {true, false, true}},
        {usInactive, C::siSignedOut, {true, true, false}},
        {usNoUser, C::siSignedOut, {false, false, false}},
    };
    // Inactive and no user share a picture and differ in the menu alone, so both results are
    // checked for each state.
    for (const auto &c : cases) {
        Session.State = c.state;
        Controller.TipUpdaterTimer();
        EXPECT_EQ(Controller.StateIcon(), c.picture) << "state " << c.state;
        EXPECT_TRUE(Controller.MenuEnabling() == c.menu) << "state " << c.state;
    }
}

TEST_F(SvcControllerTest, CallStatePicksPictureUntilNextTick)
{
    Session.SignedIn(QStringLiteral("d.example"));
    Controller.TipUpdaterTimer();
    const struct
    {
        int phase;
        int picture;
    } cases[] = {
        {0, TSvcController::siCall},  {1, TSvcController::siSignedIn},
        {2, TSvcController::siError}, {0x100, TSvcController::siCall}, // low byte only
        {7, TSvcController::siCall},                                   // unknown: unchanged
    };
    // Row order matters. 0x100 has low byte 0 and must turn the error picture back into the call
    // picture; 7 then has to leave that picture as it is.
    for (const auto &c : cases) {
        Controller.CallStateMessage(c.phase);
        EXPECT_EQ(Controller.StateIcon(), c.picture) << "phase " << c.phase;
    }
    // A tick works the picture out from the session again, which discards the one set by the call.
    Controller.TipUpdaterTimer();
    EXPECT_EQ(Controller.StateIcon(), TSvcController::siSignedIn);
}

TEST_F(SvcControllerTest, ErrorWhileSignedInShowsErrorAndSignsOutOnSameTick)
{
    Session.SignedIn(QStringLiteral("d.example"));
    Session.Error = QStringLiteral("Quillon WebService : \rrefused");
    Controller.TipUpdaterTimer();
    EXPECT_EQ(Controller.StateIcon(), TSvcController::siError);
    // The picture and the sign-out both come from the single tick above.
    EXPECT_EQ(Session.SignOuts, 1);
    // Signed out now: the error stays on show, no further sign-out.
    Controller.TipUpdaterTimer();
    EXPECT_EQ(Controller.StateIcon(), TSvcController::siError);
    EXPECT_EQ(Session.SignOuts, 1);
}

TEST_F(SvcControllerTest, FailingSignOutIsRecordedAndRetriedEachTick)
{
    Session.SignedIn(QStringLiteral("d.example"));
    Session.Error = QStringLiteral("first");
    Session.SignOutError = QStringLiteral("LogOut refused");
    Controller.TipUpdaterTimer();
    Controller.TipUpdaterTimer();
    // Two ticks give two attempts, whereas a sign-out that succeeds is not repeated. The failure
    // text also replaces the first error.
    EXPECT_EQ(Session.SignOuts, 2);
    EXPECT_EQ(Session.Error, QStringLiteral("LogOut refused"));
    EXPECT_EQ(Controller.StateIcon(), TSvcController::siError);
}

TEST_F(SvcControllerTest, ExitRefusedWhileToolRegistered)
{
    Tools = 2;
    QString refusal;
    Controller.ChooseExit();
    EXPECT_FALSE(Controller.CloseQuery(&refusal));
    EXPECT_EQ(refusal, QStringLiteral("Please close UserManager first"));
    // The callback is asked again on the next CloseQuery, so the same exit request now goes
    // through.
    Tools = 0;
    EXPECT_TRUE(Controller.CloseQuery(&refusal));
    EXPECT_EQ(Service.Stops, 0); // an application just closes
}

TEST_F(SvcControllerTest, ExitInServiceModeStopsTheService)
{
    Service.Service = true;
    // A null refusal pointer is accepted here, where closing is allowed.
    EXPECT_TRUE(Controller.CloseQuery(nullptr)); // not chosen from the menu: no stop
    EXPECT_EQ(Service.Stops, 0);
    Controller.ChooseExit();
    EXPECT_TRUE(Controller.CloseQuery(nullptr));
    EXPECT_EQ(Service.Stops, 1);
}

TEST_F(SvcControllerTest, StartResetsHeartbeatCounterAndTicksOnWorker)
{
    // Connected before Start, so that a tip change during the start is counted as well.
    QSignalSpy tips(&Controller, &TSvcController::tipChanged);
    Controller.Start();
    EXPECT_EQ(Session.HeartbeatCounter, 65535);
    const QDeadlineTimer deadline(10000);
    // Needs two heartbeats, to show that they repeat, and one tip change. Events are handled
    // meanwhile so that work queued to this thread can run; after ten seconds the checks below
    // decide.
    while ((Session.HeartbeatCount() < 2 || tips.isEmpty()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GE(Session.HeartbeatCount(), 2);
    EXPECT_NE(Session.LastHeartbeatThread(), QThread::currentThread());
    EXPECT_FALSE(tips.isEmpty());
}

} // namespace
