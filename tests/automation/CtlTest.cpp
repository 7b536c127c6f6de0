/*
 * Runs the quillonctl executable as a child process against a host that lives in the test process,
 * and checks its exit code, standard output and standard error. A test prepares the network,
 * accounts and profile, starts the host if the commands need one, and then launches one process
 * per command through Ctl. What carries over from one command to the next is therefore kept by the
 * host or the files, not by the tool. Ctl has to keep the host's thread processing events while
 * the child runs, or the child's bus calls would go unanswered.
 */
#include "tests/automation/AutomationFixture.h"
#include "tests/automation/Waiting.h"

#include <QFile>
#include <QProcess>

namespace {

struct CtlRun
{
    // Also reported for a child that crashed, so a crash can't be taken for the expected codes 0,
    // 1 or 2.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// quillonctl against the host of the fixture, a client of its own on the session bus.
class CtlTest : public AutomationTest
{
protected:
    CtlRun Ctl(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess ctl;
        ctl.start(qEnvironmentVariable("QUILLON_BINARY_DIR") + QStringLiteral("/cli/quillonctl"),
                  arguments);
        // QProcess buffers this until the child is up, so the write need not wait for the start.
        ctl.write(input);
        // Gives the child an end of file once the buffered bytes are out; a command that reads its
        // input to the end would otherwise never finish.
        ctl.closeWriteChannel();
        // Polls instead of calling waitForFinished, which would block the thread that serves the
        // host's objects. After 60 seconds the test is marked as failed but goes on, and the
        // destructor of QProcess kills the child.
        EXPECT_TRUE(WaitFor([&] { return ctl.state() == QProcess::NotRunning; }, 60000))
            << "quillonctl " << arguments.join(QLatin1Char(' ')).toStdString() << " hangs";
        // exitCode() means something only after a normal exit.
        return {ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1,
                QString::fromUtf8(ctl.readAllStandardOutput()),
                QString::fromUtf8(ctl.readAllStandardError())};
    }
};

TEST_F(CtlTest, StatusAndChangeUserWithTheKeyFromStandardInput)
{
    WriteUsers({});
    QString key;
    AddAccount(QStringLiteral("ctl.quillon.test"), &key);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());

    CtlRun status = Ctl({QStringLiteral("status")});
    EXPECT_EQ(status.ExitCode, 0) << status.Err.toStdString();
    // The whole output is compared, so without an active user there must be no domain line.
    EXPECT_EQ(status.Out, QStringLiteral("state: no active user\nonline: yes\n"));

    const CtlRun change = Ctl({QStringLiteral("change-user"), QStringLiteral("-")}, key.toUtf8());
    ASSERT_EQ(change.ExitCode, 0) << change.Err.toStdString();
    status = Ctl({QStringLiteral("status")});
    EXPECT_TRUE(status.Out.contains(QLatin1String("domain: ctl.quillon.test\n")))
        << status.Out.toStdString();
    // The three client processes have ended by now; a count above 0 would be an object that
    // outlived its client.
    EXPECT_EQ(FFactory->ObjectCount(), 0) << "quillonctl releases what it creates";
}

TEST_F(CtlTest, AFailureGoesToStandardErrorWithANonZeroExit)
{
    SetNetwork(false);
    WriteUsers({});
    ASSERT_NO_FATAL_FAILURE(Start());
    // Offline and without a user, several checks could fail at once, so each text also shows which
    // one comes first. For example, resend-key gets an empty domain but must report the network.
    const struct
    {
        QStringList Arguments;
        TarnwickText::Id Expected;
    } cases[] = {
        {{QStringLiteral("load-user")}, TarnwickText::NoActiveUser},
        {{QStringLiteral("resend-key"), QString()}, TarnwickText::NetworkOffline},
        {{QStringLiteral("change-user"), QStringLiteral("nonsense")}, TarnwickText::InvalidKey},
        {{QStringLiteral("sign-in")}, TarnwickText::NetworkOffline},
    };
    for (const auto &c : cases) {
        const CtlRun run = Ctl(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Arguments.join(QLatin1Char(' ')).toStdString();
        // The text behind the prefix is the host's own message; trimmed() only takes off the line
        // end.
        EXPECT_EQ(run.Err.trimmed(), QStringLiteral("quillonctl: ") + Text(c.Expected));
        EXPECT_TRUE(run.Out.isEmpty());
    }
}

TEST_F(CtlTest, SettingsAndUserDocumentsRoundTripThroughFiles)
{
    SetNetwork(false);
    const qint32 sequence = AddAccount(QStringLiteral("home.quillon.test"));
    WriteUsers({StoredUser{sequence}});
    ASSERT_NO_FATAL_FAILURE(Start());

    const QString setting = AppPath(QStringLiteral("setting.xml"));
    QFile file(setting);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<LocalSetting><Host>127.0.0.1:9</Host><HeartBeat>30</HeartBeat>"
               "<AutoConnect>0</AutoConnect></LocalSetting>");
    // Flushes QFile's buffer, so that the child process finds the whole document.
    file.close();
    EXPECT_EQ(Ctl({QStringLiteral("save-setting"), setting}).ExitCode, 0);
    EXPECT_TRUE(
        Ctl({QStringLiteral("load-setting")}).Out.contains(QLatin1String("<HeartBeat>30<")));

    // Modified="-1" marks the record as changed; without that mark a save is accepted but stores
    // nothing.
    const QByteArray userInfo = "<UserInfo Modified=\"-1\"><Domain>home.quillon.test</Domain>"
                                "<Email>ctl@quillon.test</Email></UserInfo>";
    // With --local the save ends in the profile, so it works offline and signed out.
    const CtlRun local = Ctl(
        {QStringLiteral("save-user"), QStringLiteral("-"), QStringLiteral("--local")}, userInfo);
    EXPECT_EQ(local.ExitCode, 0) << local.Err.toStdString();
    EXPECT_TRUE(Ctl({QStringLiteral("load-user")}).Out.contains(QLatin1String("ctl@quillon.test")));
    // Without --local the data goes to the service, which needs a sign-in.
    EXPECT_EQ(Ctl({QStringLiteral("save-user"), QStringLiteral("-")}, userInfo).Err.trimmed(),
              QStringLiteral("quillonctl: ") + Text(TarnwickText::NotSignedIn));
}

TEST_F(CtlTest, NewUserReadsTheAnswerFromStandardInput)
{
    WriteUsers({});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());
    const CtlRun run = Ctl({QStringLiteral("new-user"), QStringLiteral("Bo"),
                            QStringLiteral("bo.quillon.test"), QStringLiteral("bo@quillon.test")},
                           "Secret2\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // A separate process asks, so the yes comes from the registered account and not from anything
    // new-user remembered.
    EXPECT_EQ(Ctl({QStringLiteral("exists"), QStringLiteral("bo.quillon.test")}).Out,
              QStringLiteral("yes\n"));
    // No match prints nothing at all, not even an empty line.
    EXPECT_EQ(Ctl({QStringLiteral("domains"), QStringLiteral("zz")}).Out, QString());
    // An unregistered domain is answered with sequence 0.
    EXPECT_EQ(Ctl({QStringLiteral("seq"), QStringLiteral("nobody.quillon.test")}).Out,
              QStringLiteral("0\n"));
}

// The host is not started here, so help and usage errors must be settled without it.
TEST_F(CtlTest, EveryCommandHasHelpAndUsageErrorsExitWithTwo)
{
    for (const char *command : {"status", "sign-in", "sign-out", "change-user", "load-user",
                                "save-user", "load-setting", "save-setting", "domains", "exists",
                                "seq", "resend-key", "rebuild-key", "resend-answer", "new-user"}) {
        const CtlRun help = Ctl({QString::fromLatin1(command), QStringLiteral("--help")});
        EXPECT_EQ(help.ExitCode, 0) << command;
        EXPECT_TRUE(help.Out.contains(QLatin1String(command))) << command;
    }
    const CtlRun general = Ctl({QStringLiteral("--help")});
    EXPECT_EQ(general.ExitCode, 0);
    EXPECT_TRUE(general.Out.contains(QLatin1String("--system")));
    // An unknown command, a missing argument and an empty command line all give 2, which keeps
    // them apart from the 1 of an operation that failed.
    EXPECT_EQ(Ctl({QStringLiteral("no-such-command")}).ExitCode, 2);
    EXPECT_EQ(Ctl({QStringLiteral("exists")}).ExitCode, 2);
    EXPECT_EQ(Ctl({}).ExitCode, 2);
}

} // namespace
