/*
 * Runs the real tarnwick as a child process on a scratch machine and checks what shows from
 * outside: exit codes, standard error, written files, recorded systemctl calls, the instance lock
 * and D-Bus replies. A child gets its environment when it starts, so a test shapes Machine first
 * and starts tarnwick afterwards. Runs that only carry out a switch go through RunToEnd. Longer
 * ones keep the QProcess, wait for the lock, the bus name or a service notification, and are
 * usually ended with SIGTERM. When QUILLON_USERSVC_PATH is defined, HeartbeatTest adds a real
 * account service and drives tarnwick's user manager over the bus.
 */
#include "tests/host/TarnwickProcess.h"
#include "common/system/InstanceLockFile.h"
#include "common/system/LockFileRegistry.h"
#include "host/automation/TarnwickBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>
#include <csignal>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// This folder exists while systemd is the running init system, so its presence means that the
// machine has a service manager even without NOTIFY_SOCKET.
const QString SystemdRuntime = QStringLiteral("/run/systemd/system");

// GoogleTest builds a new fixture object for each test, so environment changes, the folder and the
// bus of one test do not reach the next.
class TarnwickProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the bodies can use the bus
        // without checking for it again.
        if (!Machine.BusReady())
            GTEST_SKIP() << "dbus-daemon is not available";
    }
    // Pretends to be started by a service manager, which makes the machine one with services.
    void PretendServiceManager()
    {
        // Only later starts see this; a process already running keeps the environment it got. The
        // tests that listen bind their NotifySocket to this same path.
        Machine.SetEnv(QStringLiteral("NOTIFY_SOCKET"), Machine.Path(QStringLiteral("notify")));
    }
    int RunToEnd(const QStringList &arguments)
    {
        // The start value differs from the success code 0, so it cannot be taken for a good exit
        // by itself.
        int exitCode = -1;
        // ASSERT macros return without a value and cannot be used in a function that returns int,
        // so a timeout is recorded here and the test goes on to its own check.
        EXPECT_TRUE(Machine.Run(arguments, &exitCode)) << qPrintable(arguments.join(u' '));
        return exitCode;
    }
    // Reads the file anew at each call, so a test can compare its state before and after a run.
    QString Activation() const
    {
        return QString::fromUtf8(TempFolder::Read(Machine.ActivationFile()));
    }

    // Processes from Start are locals of the test body, so they are destroyed before this machine
    // and its folder are.
    TarnwickMachine Machine;
};

TEST_F(TarnwickProcessTest, RegServerWritesActivationFileAnyCaseDashOrSlash)
{
    // The three spellings cover mixed, lower and upper case, and both the dash and the slash.
    for (const char *argument : {"-RegServer", "/regserver", "-REGSERVER"}) {
        // Without this the file left by the spelling before would satisfy the check even if the
        // current one wrote nothing.
        QFile::remove(Machine.ActivationFile());
        EXPECT_EQ(RunToEnd({QString::fromLatin1(argument)}), 0) << argument;
        // The program path is expected in quotes, which keep a path with spaces one word in the
        // Exec line.
        EXPECT_TRUE(Activation().contains(QStringLiteral("Exec=\"") +
                                          TarnwickMachine::Executable() +
                                          QStringLiteral("\" -Automation")))
            << argument << ": " << qPrintable(Activation());
    }
}

TEST_F(TarnwickProcessTest, UnRegServerRemovesActivationFile)
{
    EXPECT_EQ(RunToEnd({QStringLiteral("-RegServer")}), 0);
    // Makes sure there is a file to remove; otherwise the last check would pass without
    // -UnRegServer doing anything.
    ASSERT_TRUE(QFileInfo::exists(Machine.ActivationFile()));
    EXPECT_EQ(RunToEnd({QStringLiteral("/UnRegServer")}), 0);
    EXPECT_FALSE(QFileInfo::exists(Machine.ActivationFile()));
}

TEST_F(TarnwickProcessTest, RefusedRegServerWriteFails)
{
    // A file where the activation folder belongs.
    QDir(Machine.Path(QStringLiteral("data"))).removeRecursively();
    // A plain file in the place of a folder stops even root from creating anything below it, which
    // tightened permissions would not do.
    QFile blocker(Machine.Path(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NE(RunToEnd({QStringLiteral("-RegServer")}), 0);
}

TEST_F(TarnwickProcessTest, InstallWithoutServiceManagerDoesNothing)
{
    // With systemd running, -Install could find a service manager after all, and the checks below
    // would not apply.
    if (QFileInfo::exists(SystemdRuntime))
        GTEST_SKIP() << "this machine runs systemd";
    // Having nothing to do counts as success, so both switches are expected to exit with 0.
    EXPECT_EQ(RunToEnd({QStringLiteral("-Install")}), 0);
    EXPECT_EQ(RunToEnd({QStringLiteral("-Uninstall")}), 0);
    EXPECT_FALSE(QFileInfo::exists(Machine.UnitFile()));
    EXPECT_FALSE(QFileInfo::exists(Machine.PolicyFile()));
    EXPECT_TRUE(Machine.SystemctlCalls().isEmpty());
}

TEST_F(TarnwickProcessTest, InstallWinsOverUninstallAndWritesUnitAndPolicy)
{
    // Needed before -Install, which writes neither unit nor policy on a machine without a service
    // manager.
    PretendServiceManager();
    // Both switches are in one run with -UNINSTALL last, so coming last does not make it win.
    EXPECT_EQ(RunToEnd({QStringLiteral("/install"), QStringLiteral("-UNINSTALL")}), 0);
    const QString unit = QString::fromUtf8(TempFolder::Read(Machine.UnitFile()));
    EXPECT_TRUE(
        unit.contains(QStringLiteral("ExecStart=\"") + TarnwickMachine::Executable() + u'"'))
        << qPrintable(unit);
    EXPECT_TRUE(QFileInfo::exists(Machine.PolicyFile()));
    // The order matters: systemd has to reload its units before it can enable one that was just
    // written.
    EXPECT_EQ(Machine.SystemctlCalls(), (QStringList{QStringLiteral("daemon-reload"),
                                                     QStringLiteral("enable quillon.service")}));
    // The group that the policy admits is made as a system group when the machine lacks it.
    const QByteArray groupadd = TempFolder::Read(Machine.Path(QStringLiteral("groupadd-calls")));
    // The expected text depends on the real machine: no groupadd call at all where the group
    // quillon already exists, otherwise exactly one.
    EXPECT_EQ(groupadd, ::getgrnam("quillon") ? QByteArray() : QByteArray("--system quillon\n"));
    // Installed already: nothing more happens.
    EXPECT_EQ(RunToEnd({QStringLiteral("-Install")}), 0);
    // The list of calls grows over all runs of this machine, so a size still at 2 shows that the
    // second -Install called systemctl no more.
    EXPECT_EQ(Machine.SystemctlCalls().size(), 2);

    EXPECT_EQ(RunToEnd({QStringLiteral("-Uninstall")}), 0);
    EXPECT_FALSE(QFileInfo::exists(Machine.UnitFile()));
    EXPECT_FALSE(QFileInfo::exists(Machine.PolicyFile()));
    // Skips the two calls made by the installation. Stop and disable are expected while systemd
    // still knows the unit, and the reload comes last.
    EXPECT_EQ(
        Machine.SystemctlCalls().mid(2),
        (QStringList{QStringLiteral("stop quillon.service"),
                     QStringLiteral("disable quillon.service"), QStringLiteral("daemon-reload")}));
}

// The service runs its program as root at every boot: -Install refuses one that anyone but root
// could replace, and says why.
TEST_F(TarnwickProcessTest, InstallRefusesAProgramOthersCouldChange)
{
    PretendServiceManager();
    const QString folder = Machine.Path(QStringLiteral("opt"));
    const QString program = folder + QStringLiteral("/tarnwick");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(TarnwickMachine::Executable(), program));
    // A failed ASSERT inside this lambda leaves only the lambda; the failure is recorded but the
    // test body continues.
    const auto mode = [](const QString &path, mode_t bits) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), bits), 0) << qPrintable(path);
    };
    // Runs the copy rather than the built program, since the refusal depends on the modes of the
    // program that is running and of what lies beside it. Returns the exit code and hands back
    // standard error.
    const auto runCopy = [&](QString *errors) {
        const auto process = Machine.StartProgram(program, {QStringLiteral("-Install")}, true);
        EXPECT_TRUE(process->waitForFinished(20000));
        *errors = QString::fromLocal8Bit(process->readAllStandardError());
        return process->exitCode();
    };
    const struct
    {
        const char *What;
        // The path whose mode is changed, and also the one that the refusal has to name.
        QString Path;
        // Open is Closed plus write bits for others than the owner: 0755 becomes 0775 with the
        // group bit 020 or 0757 with the world bit 002, and 0644 becomes 0666 with both.
        mode_t Open;
        mode_t Closed;
    } cases[] = {
        {"group-writable program", program, 0775, 0755},
        {"world-writable program", program, 0757, 0755},
        {"group-writable folder", folder, 0775, 0755},
        {"profile beside it", folder + QStringLiteral("/AppProfile.xml"), 0666, 0644},
    };
    // Program and folder start closed, so a refusal in the loop comes from the one path that the
    // case opens.
    mode(program, 0755);
    mode(folder, 0755);
    TempFolder::Read(program); // the copy is whole before it runs
    QFile(folder + QStringLiteral("/AppProfile.xml")).open(QIODevice::WriteOnly);
    for (const auto &c : cases) {
        mode(c.Path, c.Open);
        QString errors;
        EXPECT_EQ(runCopy(&errors), 1) << c.What;
        // The exit code alone could stand for another failure, so the message has to give the
        // refusal together with the path of this case.
        EXPECT_TRUE(errors.contains(QStringLiteral("-Install refused: ") + c.Path))
            << c.What << ": " << qPrintable(errors);
        EXPECT_FALSE(QFileInfo::exists(Machine.UnitFile())) << c.What;
        EXPECT_FALSE(QFileInfo::exists(Machine.PolicyFile())) << c.What;
        // A refusal has to come before anything is done: no unit, no policy and not even a
        // daemon-reload.
        EXPECT_TRUE(Machine.SystemctlCalls().isEmpty()) << c.What;
        // Closed again before the next case, which would otherwise be refused for this path
        // instead of its own.
        mode(c.Path, c.Closed);
    }
    // The same copy, closed to others, installs.
    QString errors;
    // Shows that the open modes caused the refusals, and not the copy's place in a temporary
    // folder.
    EXPECT_EQ(runCopy(&errors), 0) << qPrintable(errors);
    // The unit has to name the copy that ran -Install, not the built program it was copied from.
    EXPECT_TRUE(TempFolder::Read(Machine.UnitFile()).contains(program.toUtf8()));
}

// Root builds the autostart entry itself, from its own template and its own path.
TEST_F(TarnwickProcessTest, AutoRunWritesTheEntryFromItsOwnTemplate)
{
    const QString entry = Machine.Path(QStringLiteral("machine/autostart/Quillon.desktop"));
    EXPECT_EQ(RunToEnd({QStringLiteral("-AutoRun"), QStringLiteral("on")}), 0);
    const QByteArray text = TempFolder::Read(entry);
    // The leading line break ties the match to the start of a line, so a TryExec line with the
    // same path would not satisfy it.
    EXPECT_TRUE(
        text.contains(QByteArray("\nExec=\"" + TarnwickMachine::Executable().toUtf8() + "\"")))
        << text.constData();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]")) << text.constData();

    // A value it does not know changes nothing.
    EXPECT_EQ(RunToEnd({QStringLiteral("-AutoRun"), QStringLiteral("yes")}), 1);
    // The switch without a value is refused in the same way as one with an unknown value.
    EXPECT_EQ(RunToEnd({QStringLiteral("-AutoRun")}), 1);
    // Compares the whole content, so a rewrite with different text would show as well as a
    // removal.
    EXPECT_EQ(TempFolder::Read(entry), text);

    // One run does the service and the entry together.
    PretendServiceManager();
    // The two switches pull in opposite directions, one writing the unit and the other removing
    // the entry, so one run has to have handled both.
    EXPECT_EQ(
        RunToEnd({QStringLiteral("-Install"), QStringLiteral("-AutoRun"), QStringLiteral("off")}),
        0);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_TRUE(QFileInfo::exists(Machine.UnitFile()));
}

// Without QUILLON_APP_DIR an application keeps its state in the user's config folder.
TEST_F(TarnwickProcessTest, AnApplicationMakesItsProfilesInAnEmptyStateFolder)
{
    Machine.UnsetEnv(QStringLiteral("QUILLON_APP_DIR"));
    Machine.SetEnv(QStringLiteral("QUILLON_CONFIG_DIR"), Machine.Path(QStringLiteral("etc")));
    // Lies below the scratch machine's own config folder, so the profiles of the user who runs the
    // tests stay out of it.
    const QString state = Machine.Path(QStringLiteral("config/quillon"));
    const auto process = Machine.Start({});
    const QDeadlineTimer made(20000);
    // Waits for AccountKeys alone. UserProfile.xml is read right afterwards without a wait, so the
    // test also relies on that file being written by then.
    while (!QFileInfo::exists(state + QStringLiteral("/AccountKeys")) && !made.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(TempFolder::Read(state + QStringLiteral("/UserProfile.xml")).contains("<Users"));
    EXPECT_TRUE(QFileInfo::exists(state + QStringLiteral("/AccountKeys")));
    // Masks out all but the read bits of group and others, so 0700 gives 0 and passes, while 0750
    // leaves the group bit and fails.
    EXPECT_EQ(QFileInfo(state).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    ::kill(pid_t(process->processId()), SIGTERM);
    ASSERT_TRUE(process->waitForFinished(20000));
}

TEST_F(TarnwickProcessTest, InstalledFilesAreReadableByAllWhateverTheUmask)
{
    PretendServiceManager();
    // A mask of 0 takes nothing away, so a file created with the usual 0666 would stay writable by
    // everyone unless tarnwick sets the mode itself.
    Machine.SetUmask(0);
    EXPECT_EQ(RunToEnd({QStringLiteral("-Install")}), 0);
    // This is mode 0644 as Qt reports it. The User flags describe the current user and appear
    // beside the Owner flags because the test's user owns the files.
    const QFile::Permissions expected = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                        QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    for (const QString &file : {Machine.UnitFile(), Machine.PolicyFile()})
        EXPECT_EQ(QFileInfo(file).permissions(), expected) << qPrintable(file);
}

TEST_F(TarnwickProcessTest, AFailedEnableIsReportedAndCompletedByTheNextInstall)
{
    PretendServiceManager();
    QFile failEnable(Machine.Path(QStringLiteral("fail-enable")));
    ASSERT_TRUE(failEnable.open(QIODevice::WriteOnly));
    failEnable.close();
    int exitCode = 0;
    QString errors;
    // Calls Run directly because RunToEnd does not hand back standard error.
    ASSERT_TRUE(Machine.Run({QStringLiteral("-Install")}, &exitCode, 20000, &errors));
    EXPECT_NE(exitCode, 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("systemctl enable quillon.service")))
        << qPrintable(errors);

    // Written but not enabled: not installed, so the next -Install finishes the job.
    EXPECT_EQ(RunToEnd({QStringLiteral("-Install")}), 0);
    // Counts the failed call and the repeated one. A disable call would not be counted, as
    // "disable" does not contain "enable".
    EXPECT_EQ(Machine.SystemctlCalls().filter(QStringLiteral("enable")).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(Machine.Path(QStringLiteral("enabled"))));
}

TEST_F(TarnwickProcessTest, InstalledBusPolicyAdmitsOnlyRootAndTheGroup)
{
    PretendServiceManager();
    ASSERT_EQ(RunToEnd({QStringLiteral("-Install")}), 0);
    // Each policy block as "who: rule=name ..." read back from the installed file.
    QFile file(Machine.PolicyFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // Keyed by whom a policy block applies to; several blocks for the same party add up in one
    // list.
    QMap<QString, QStringList> rules;
    QString who;
    while (!xml.atEnd()) {
        // Allow and deny elements lie inside their policy element, so the value of who set at the
        // policy's start holds until the next policy begins.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("policy")) {
            // For example, a policy element with group="quillon" sets who to "group quillon".
            who = a.hasAttribute(QStringLiteral("user"))
                      ? QStringLiteral("user ") + a.value(QStringLiteral("user"))
                  : a.hasAttribute(QStringLiteral("group"))
                      ? QStringLiteral("group ") + a.value(QStringLiteral("group"))
                      : QStringLiteral("context ") + a.value(QStringLiteral("context"));
        } else if (xml.name() == QLatin1String("allow") || xml.name() == QLatin1String("deny")) {
            // Adds one entry for each attribute, so a rule with two attributes appears twice in
            // the list, once with each.
            for (const QXmlStreamAttribute &attribute : a)
                rules[who] << xml.name().toString() + u' ' + attribute.name().toString() + u'=' +
                                  attribute.value().toString();
        }
    }
    // The loop also ends at malformed XML, since atEnd turns true on an error. Without this check
    // half a file could pass for the whole.
    ASSERT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    const QString name = QString::fromLatin1(TarnwickBus::ServiceName);
    // An exact comparison, order included: by default nobody may own the name or send to it, and
    // the blocks for root and the group make the exceptions.
    EXPECT_EQ(rules.value(QStringLiteral("context default")),
              (QStringList{QStringLiteral("deny own=") + name,
                           QStringLiteral("deny send_destination=") + name}));
    EXPECT_EQ(rules.value(QStringLiteral("group quillon")),
              QStringList{QStringLiteral("allow send_destination=") + name});
    // Checks only that this rule is among root's, so further rules for root are allowed.
    EXPECT_TRUE(
        rules.value(QStringLiteral("user root")).contains(QStringLiteral("allow own=") + name));
    // The three keys are the default context, the group and root; a block for anyone else would
    // make a fourth.
    EXPECT_EQ(rules.size(), 3) << "no one else is named";
}

TEST_F(TarnwickProcessTest, SecondInstanceEndsAtOnce)
{
    const auto first = Machine.Start({});
    // The second start has to come after the first holds the lock, or the two would race for it
    // and the wrong one could end.
    ASSERT_TRUE(Machine.WaitForLock(true));
    // Every start writes the activation file, once it holds the lock.
    const QDeadlineTimer written(20000);
    while (!QFileInfo::exists(Machine.ActivationFile()) && !written.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(Machine.ActivationFile()));
    // Finding another instance is not an error, so the second run ends by itself with 0 while the
    // first stays up.
    EXPECT_EQ(RunToEnd({}), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(20000));
    // A process killed by the signal itself would count as CrashExit, so NormalExit shows that
    // tarnwick handles SIGTERM and shuts down in order.
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(TarnwickProcessTest, UnusableLockFileEndsWithAMessageAndExitCodeOne)
{
    struct Case
    {
        const char *Name;
        // Spoils the lock location just before the run, after the loop has put it back in order.
        std::function<void()> Break;
    };
    const QString lock = Machine.LockFile();
    const QList<Case> cases = {
        // A planted link is never followed, whoever runs tarnwick.
        {"link", [&] { QFile::link(Machine.Path(QStringLiteral("elsewhere")), lock); }},
        {"no lock folder", [&] { QDir(Machine.Path(QStringLiteral("lock"))).removeRecursively(); }},
    };
    for (const Case &c : cases) {
        // Undoes the case before: the folder exists again and no lock file or link is left.
        // Removing a link takes away the link itself and not its target.
        QDir().mkpath(Machine.Path(QStringLiteral("lock")));
        QFile::remove(lock);
        c.Break();
        int exitCode = -1;
        QString errors;
        ASSERT_TRUE(Machine.Run({}, &exitCode, 20000, &errors)) << c.Name;
        EXPECT_EQ(exitCode, 1) << c.Name;
        // The message has to name the lock path, so that the user can tell which file is in the
        // way.
        EXPECT_TRUE(errors.contains(lock)) << c.Name << ": " << qPrintable(errors);
    }
}

TEST_F(TarnwickProcessTest, LockFileIsReadableByAllWhateverTheUmask)
{
    // This mask strips every bit of group and others, so a file created with 0644 would end up as
    // 0600 unless the mode is set explicitly.
    Machine.SetUmask(077);
    const auto process = Machine.Start({});
    ASSERT_TRUE(Machine.WaitForLock(true));
    EXPECT_EQ(QFileInfo(Machine.LockFile()).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ReadUser | QFile::WriteUser |
                                                               QFile::ReadGroup | QFile::ReadOther);
    ::kill(pid_t(process->processId()), SIGTERM);
    ASSERT_TRUE(process->waitForFinished(20000));
}

TEST_F(TarnwickProcessTest, SwitchOnlyRunsNeedNoDisplay)
{
    // A display that cannot be reached: a run that made a GUI application would abort.
    Machine.UnsetEnv(QStringLiteral("QT_QPA_PLATFORM"));
    // With the Wayland display gone as well, the unreachable X display set below is what a GUI
    // start would turn to.
    Machine.UnsetEnv(QStringLiteral("WAYLAND_DISPLAY"));
    Machine.SetEnv(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    for (const char *argument : {"-RegServer", "-UnRegServer", "-Install", "-Uninstall"})
        EXPECT_EQ(RunToEnd({QString::fromLatin1(argument)}), 0) << argument;
}

// Only builds the call. The caller sends it and so chooses the timeout, which has to be longer
// when the bus must start tarnwick first.
QDBusMessage FactoryCall(const char *method, const QVariant &argument)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(TarnwickBus::ServiceName),
        QString::fromLatin1(TarnwickBus::FactoryPath),
        QString::fromLatin1(TarnwickBus::FactoryInterface), QString::fromLatin1(method));
    // The D-Bus type follows the type inside the variant: a QString goes out as a string and a
    // QDBusObjectPath as an object path. That is why Release callers wrap the path with
    // QVariant::fromValue.
    call << argument;
    return call;
}

TEST_F(TarnwickProcessTest, AutomationStartEndsWhenLastObjectIsReleased)
{
    const auto process = Machine.Start({QStringLiteral("-Automation")});
    QDBusConnection bus = Machine.Bus();
    const QDeadlineTimer deadline(20000);
    // The process takes the bus name in its own time. If it never does, the loop gives up after 20
    // seconds and the checks on CreateObject fail.
    while (!bus.interface()->isServiceRegistered(QString::fromLatin1(TarnwickBus::ServiceName)) &&
           !deadline.hasExpired())
        QThread::msleep(50);
    const QDBusReply<QDBusObjectPath> invoker =
        bus.call(FactoryCall("CreateObject", QString::fromLatin1(TarnwickBus::SvcInvokerProgId)));
    ASSERT_TRUE(invoker.isValid()) << qPrintable(invoker.error().message());
    // A second object is needed to tell "ends at the last release" from "ends at the first
    // release".
    const QDBusReply<QDBusObjectPath> manager =
        bus.call(FactoryCall("CreateObject", QString::fromLatin1(TarnwickBus::UserManagerProgId)));
    ASSERT_TRUE(manager.isValid()) << qPrintable(manager.error().message());

    bus.call(FactoryCall("Release", QVariant::fromValue(invoker.value())));
    // Here false is the wanted result: tarnwick is still running a full second after the first
    // release because the manager is held.
    EXPECT_FALSE(process->waitForFinished(1000)) << "ended with an object still held";
    bus.call(FactoryCall("Release", QVariant::fromValue(manager.value())));
    ASSERT_TRUE(process->waitForFinished(20000));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
}

TEST_F(TarnwickProcessTest, BusStartsTarnwickForAClientAfterRegServer)
{
    // Has to come first, since the file written here is what tells the bus how to start tarnwick.
    // This run has ended before the client calls.
    EXPECT_EQ(RunToEnd({QStringLiteral("-RegServer")}), 0);
    QDBusConnection bus = Machine.Bus();
    // No tarnwick is running at this point. The call makes the bus start one, so the longer
    // timeout covers the program's start as well as the answer.
    const QDBusReply<QDBusObjectPath> invoker =
        bus.call(FactoryCall("CreateObject", QString::fromLatin1(TarnwickBus::SvcInvokerProgId)),
                 QDBus::Block, 30000);
    ASSERT_TRUE(invoker.isValid()) << qPrintable(invoker.error().message());
    EXPECT_TRUE(Machine.WaitForLock(true));
    bus.call(FactoryCall("Release", QVariant::fromValue(invoker.value())));
    // The bus started this process, so there is no QProcess to wait on; the freed lock is how its
    // end is seen.
    EXPECT_TRUE(Machine.WaitForLock(false)) << "the started tarnwick did not end";
}

// A datagram socket that stands in for systemd's notification socket.
class NotifySocket
{
public:
    // Create this before starting tarnwick, because a datagram sent while nothing is bound to the
    // path is lost to the test.
    explicit NotifySocket(const QString &path)
        : FFd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        // The address field has a fixed size, 108 bytes on Linux, and qstrncpy always ends the
        // text with a zero byte. A path is therefore bound in full only up to 107 bytes.
        qstrncpy(address.sun_path, bytes.constData(), sizeof(address.sun_path));
        // Kept as a flag because a constructor has no result; tests assert it before they rely on
        // any message.
        Bound = ::bind(FFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket() { ::close(FFd); }
    // The next message, or "" when none came in time.
    QByteArray Next(int timeoutMs = 20000)
    {
        // poll gives 1 when a message waits, 0 on a timeout and -1 on an error; the last two both
        // come back as an empty message.
        pollfd p = {FFd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return {};
        char buffer[4096];
        // Each recv takes exactly one datagram, so two messages never run together. One longer
        // than the buffer would be cut to 4096 bytes.
        const ssize_t n = ::recv(FFd, buffer, sizeof(buffer), 0);
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }
    bool Bound = false;

private:
    int FFd;
};

TEST_F(TarnwickProcessTest, ServiceReportsEveryStateAndStopsOnTerm)
{
    PretendServiceManager();
    NotifySocket notify(Machine.Path(QStringLiteral("notify")));
    ASSERT_TRUE(notify.Bound);
    const auto process = Machine.Start({});
    EXPECT_EQ(notify.Next(), QByteArray("STATUS=Starting"));
    // Both lines have to arrive in one datagram, and directly after the starting state, since each
    // Next takes the oldest waiting message.
    EXPECT_EQ(notify.Next(), QByteArray("READY=1\nSTATUS=Running"));
    // A service has no user session to be activated in.
    EXPECT_FALSE(QFileInfo::exists(Machine.ActivationFile()));
    ::kill(pid_t(process->processId()), SIGTERM);
    EXPECT_EQ(notify.Next(), QByteArray("STOPPING=1\nSTATUS=Stopping"));
    EXPECT_EQ(notify.Next(), QByteArray("STATUS=Stopped"));
    // The stopped state is reported while the process still runs, so its end has to be awaited
    // separately.
    ASSERT_TRUE(process->waitForFinished(20000));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
}

TEST_F(TarnwickProcessTest, SecondStartAsServiceReportsNothing)
{
    // Started before PretendServiceManager, so this one runs as an application and only the second
    // start sees the notification socket.
    const auto first = Machine.Start({});
    ASSERT_TRUE(Machine.WaitForLock(true));
    PretendServiceManager();
    NotifySocket notify(Machine.Path(QStringLiteral("notify")));
    ASSERT_TRUE(notify.Bound);
    EXPECT_EQ(RunToEnd({}), 0);
    // Reads until half a second passes in silence. Other messages are tolerated; only READY=1
    // would wrongly tell the service manager that this start is serving.
    for (QByteArray message = notify.Next(500); !message.isEmpty(); message = notify.Next(500))
        EXPECT_FALSE(message.contains("READY=1")) << message.constData();
    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(20000));
}

// The service's lock lives in its own root-only folder: a lock anyone takes on the shared one
// no longer keeps it from starting.
TEST_F(TarnwickProcessTest, ASharedLockOnTheOldPathNoLongerStopsTheService)
{
    PretendServiceManager();
    const QString runtime = Machine.Path(QStringLiteral("run-quillon"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // systemd sets this variable for a unit that has a RuntimeDirectory, so the scratch folder
    // plays that part here.
    Machine.SetEnv(QStringLiteral("RUNTIME_DIRECTORY"), runtime);
    QFile oldLock(Machine.LockFile());
    ASSERT_TRUE(oldLock.open(QIODevice::WriteOnly));
    // While this shared lock is held, nobody else can take an exclusive one on the file. LOCK_NB
    // makes a conflict fail at once instead of hanging the test.
    ASSERT_EQ(::flock(oldLock.handle(), LOCK_SH | LOCK_NB), 0);

    NotifySocket notify(Machine.Path(QStringLiteral("notify")));
    ASSERT_TRUE(notify.Bound);
    const auto process = Machine.Start({});
    EXPECT_EQ(notify.Next(), QByteArray("STATUS=Starting"));
    EXPECT_EQ(notify.Next(), QByteArray("READY=1\nSTATUS=Running"));
    // Works out the lock path from the runtime folder and asks whether it is held, which shows
    // where the service took its lock and not just that it started.
    EXPECT_TRUE(InstanceLockFile::IsHeld(
        LockFileRegistry(runtime).LockFilePath(TarnwickWindowClass, QString())));

    // Tarnwick started as an application meanwhile leaves the running service alone.
    Machine.UnsetEnv(QStringLiteral("NOTIFY_SOCKET"));
    ::flock(oldLock.handle(), LOCK_UN);
    // The test let go of the old lock just before, so that lock cannot be what ends this run; the
    // application has to notice the service itself.
    EXPECT_EQ(RunToEnd({}), 0);

    ::kill(pid_t(process->processId()), SIGTERM);
    ASSERT_TRUE(process->waitForFinished(20000));
    EXPECT_EQ(process->exitCode(), 0);
}

#ifdef QUILLON_USERSVC_PATH
// The real service on loopback, the real tarnwick: a signed-in account with HeartBeat 1 reports
// its address every two seconds.
class HeartbeatTest : public TarnwickProcessTest
{
protected:
    // Runs the service program twice: once to create the account and print its key, then as a
    // server on the same database. Leaves Key and Port set for the steps that follow.
    void StartService()
    {
        const QString db = Machine.Path(QStringLiteral("accounts.db"));
        QProcess add;
        add.start(QStringLiteral(QUILLON_USERSVC_PATH),
                  {QStringLiteral("add-account"), QStringLiteral("--db"), db,
                   QStringLiteral("--domain"), QStringLiteral("beat.quillon.example"),
                   QStringLiteral("--email"), QStringLiteral("beat@localhost")});
        ASSERT_TRUE(add.waitForFinished(20000));
        Key = QString::fromUtf8(add.readAllStandardOutput()).trimmed();
        ASSERT_FALSE(Key.isEmpty());
        const QString portFile = Machine.Path(QStringLiteral("port"));
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The number
        // chosen is read back from the port file.
        Service.start(QStringLiteral(QUILLON_USERSVC_PATH),
                      {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--db"), db, QStringLiteral("--outbox"),
                       Machine.Path(QStringLiteral("home")), QStringLiteral("--port-file"),
                       portFile});
        // The handler runs only while Qt processes events or waits on the process, so a stamp
        // tells when a line was read.
        QObject::connect(&Service, &QProcess::readyReadStandardError, [this] {
            // Takes whole lines only; a line that has arrived in part stays buffered until the
            // rest comes.
            while (Service.canReadLine()) {
                if (Service.readLine().contains("NotifyOnline"))
                    Notified.append(Clock.elapsed());
            }
        });
        // canReadLine and readLine work on the current channel, which is standard output unless
        // switched, so without this the handler would find none of the lines.
        Service.setReadChannel(QProcess::StandardError);
        const QDeadlineTimer deadline(20000);
        // The file can exist before its content does, so the loop waits for text and not just for
        // the file.
        while (TempFolder::Read(portFile).trimmed().isEmpty() && !deadline.hasExpired())
            QThread::msleep(50);
        Port = TempFolder::Read(portFile).trimmed().toInt();
        // Text that is missing or not a number turns into 0, which this check catches.
        ASSERT_GT(Port, 0);
    }
    // Needs Port, so call it after StartService, and before tarnwick starts and reads the
    // profiles.
    void WriteProfiles()
    {
        QFile app(Machine.Path(QStringLiteral("app/AppProfile.xml")));
        ASSERT_TRUE(app.open(QIODevice::WriteOnly));
        app.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Application>\n"
                                 "  <Language>1033</Language>\n  <Version>1.0.0</Version>\n"
                                 "  <Hosts>\n    <Host>127.0.0.1:%1</Host>\n  </Hosts>\n"
                                 "  <NetState>\n    <Host>127.0.0.1</Host>\n    <Port>%1</Port>\n"
                                 "    <Interval>5</Interval>\n  </NetState>\n</Application>\n")
                      .arg(Port)
                      .toUtf8());
        QFile users(Machine.Path(QStringLiteral("app/UserProfile.xml")));
        ASSERT_TRUE(users.open(QIODevice::WriteOnly));
        users.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n</Users>\n");
    }
    // Returns the raw reply. A failure or timeout comes back as a message of type ErrorMessage,
    // which callers have to check.
    QDBusMessage ManagerCall(const QString &path, const char *method, const QVariantList &args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(TarnwickBus::ServiceName), path,
            QString::fromLatin1(TarnwickBus::UserManagerInterface), QString::fromLatin1(method));
        call.setArguments(args);
        return Machine.Bus().call(call, QDBus::Block, 30000);
    }
    // A failed call gives an invalid QVariant, which reads as false or 0. The polling loops can
    // thus treat "no answer yet" like "not there yet".
    QVariant Property(const QString &path, const char *name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QString::fromLatin1(TarnwickBus::ServiceName), path,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        // Get takes the interface and the property name and answers with the value wrapped in a
        // D-Bus variant, which is unwrapped below.
        get << QString::fromLatin1(TarnwickBus::UserManagerInterface) << QString::fromLatin1(name);
        const QDBusReply<QDBusVariant> reply = Machine.Bus().call(get);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    // A user manager of the Tarnwick just started, once it serves, with the account made active
    // when the network is up (a change of user needs it).
    void MakeAccountActive(QString *path)
    {
        QDBusConnection bus = Machine.Bus();
        const QDeadlineTimer started(20000);
        while (!bus.interface()
                    ->isServiceRegistered(QString::fromLatin1(TarnwickBus::ServiceName))
                    .value() &&
               !started.hasExpired())
            QThread::msleep(50);
        const QDBusReply<QDBusObjectPath> manager = bus.call(
            FactoryCall("CreateObject", QString::fromLatin1(TarnwickBus::UserManagerProgId)));
        ASSERT_TRUE(manager.isValid()) << qPrintable(manager.error().message());
        *path = manager.value().path();
        const QDeadlineTimer online(30000);
        // If the network never comes up, the loop ends after 30 seconds and ChangeUser is tried
        // all the same, so its error message explains the failure.
        while (!Property(*path, "Online").toBool() && !online.hasExpired())
            QThread::msleep(100);
        const QDBusMessage changed = ManagerCall(*path, "ChangeUser", {Key});
        ASSERT_NE(changed.type(), QDBusMessage::ErrorMessage) << qPrintable(changed.errorMessage());
    }
    // A failed call also reads as 0, so compare the result with the state you want.
    int UserState(const QString &path) { return Property(path, "UserState").toInt(); }
    // Runs after a failed ASSERT as well, so the service does not outlive its test.
    void TearDown() override
    {
        Service.terminate();
        Service.waitForFinished(10000);
    }

    QProcess Service;
    QString Key;
    int Port = 0;
    QElapsedTimer Clock;
    // The values of Clock, in milliseconds, at which lines with NotifyOnline were read; the
    // handler in StartService fills it.
    QList<qint64> Notified;
};

// What an administrator does: install, point AppProfile.xml at the service, start the program
// from the installation folder alone, make an account active.
TEST_F(HeartbeatTest, AnInstalledFolderStartsAndSignsInAnAccount)
{
    const QString binaryDir = qEnvironmentVariable("QUILLON_BINARY_DIR");
    // Only the build folder can be installed from, and its path comes in through the environment.
    if (binaryDir.isEmpty())
        GTEST_SKIP() << "needs the build folder (run through ctest)";
    const QString prefix = Machine.Path(QStringLiteral("prefix"));
    QProcess install;
    // Passes cmake's own error output on to the test log, so a failed installation explains
    // itself.
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    install.start(QStringLiteral("cmake"),
                  {QStringLiteral("--install"), binaryDir, QStringLiteral("--component"),
                   QStringLiteral("quillon"), QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0);
    // Searches below the prefix instead of assuming a path, so the test does not depend on the
    // layout that the installation uses.
    QDirIterator found(prefix, {QStringLiteral("tarnwick")}, QDir::Files,
                       QDirIterator::Subdirectories);
    ASSERT_TRUE(found.hasNext()) << "no tarnwick installed";
    const QString tarnwick = found.next();
    const QDir folder = QFileInfo(tarnwick).absoluteDir();
    ASSERT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("UserProfile.xml"))));

    StartService();
    QFile app(folder.filePath(QStringLiteral("AppProfile.xml")));
    ASSERT_TRUE(app.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(app.readAll());
    app.close();
    // The opening Hosts tag is part of the pattern, so the Host inside NetState is not touched.
    // The next pattern is tied to NetState in the same way.
    static const QRegularExpression serviceHost(QStringLiteral("<Hosts>\\s*<Host>[^<]*</Host>"));
    static const QRegularExpression probe(
        QStringLiteral("<NetState>\\s*<Host>[^<]*</Host>\\s*<Port>\\d+</Port>"));
    // A replace without a match changes nothing and reports nothing, so tarnwick would start with
    // the shipped addresses. Both patterns are checked first.
    ASSERT_TRUE(serviceHost.match(text).hasMatch() && probe.match(text).hasMatch())
        << qPrintable(text);
    text.replace(serviceHost, QStringLiteral("<Hosts><Host>127.0.0.1:%1</Host>").arg(Port));
    text.replace(probe,
                 QStringLiteral("<NetState><Host>127.0.0.1</Host><Port>%1</Port>").arg(Port));
    ASSERT_TRUE(app.open(QIODevice::WriteOnly | QIODevice::Truncate));
    app.write(text.toUtf8());
    // Closing writes out the buffered text, which has to be on disk before tarnwick reads the
    // profile.
    app.close();

    // With this variable gone the state goes to the user's config folder, which is what keeps the
    // installation folder unchanged.
    Machine.UnsetEnv(QStringLiteral("QUILLON_APP_DIR"));
    Machine.SetEnv(QStringLiteral("QUILLON_CONFIG_DIR"), Machine.Path(QStringLiteral("etc")));
    // Taken before the start, so the later comparison shows whether the run wrote to the installed
    // profile.
    const QByteArray installedProfile =
        TempFolder::Read(folder.filePath(QStringLiteral("UserProfile.xml")));
    const auto process = Machine.StartProgram(tarnwick, {});
    QString path;
    ASSERT_NO_FATAL_FAILURE(MakeAccountActive(&path));
    const QDeadlineTimer signIn(30000);
    // Becoming active takes a sign-in with the service, which goes on after ChangeUser has
    // returned, so the state is polled.
    while (UserState(path) != TarnwickBus::usActive && !signIn.hasExpired())
        QThread::msleep(200);
    EXPECT_EQ(UserState(path), TarnwickBus::usActive);
    // The account lands in the user's state folder; the installation is left as installed.
    EXPECT_TRUE(TempFolder::Read(Machine.Path(QStringLiteral("config/quillon/UserProfile.xml")))
                    .contains("beat.quillon.example"));
    EXPECT_EQ(TempFolder::Read(folder.filePath(QStringLiteral("UserProfile.xml"))),
              installedProfile);
    // The account's keys must not appear beside the program either.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("AccountKeys"))));
    ::kill(pid_t(process->processId()), SIGTERM);
    ASSERT_TRUE(process->waitForFinished(30000));
    EXPECT_EQ(process->exitCode(), 0);
}

TEST_F(HeartbeatTest, HeartBeatOneSendsNotifyOnlineEveryTwoSeconds)
{
    // Started before the service, because the handler in StartService stamps lines with this clock
    // as soon as they arrive.
    Clock.start();
    StartService();
    WriteProfiles();
    const auto tarnwick = Machine.Start({});
    QString path;
    ASSERT_NO_FATAL_FAILURE(MakeAccountActive(&path));
    const QDBusReply<QString> setting = ManagerCall(path, "LoadSetting", {});
    ASSERT_TRUE(setting.isValid()) << qPrintable(setting.error().message());
    QString text = setting.value();
    // Changes only this element in the text that LoadSetting gave, so all other settings are saved
    // back as they were.
    text.replace(QRegularExpression(QStringLiteral("<HeartBeat>\\d+</HeartBeat>")),
                 QStringLiteral("<HeartBeat>1</HeartBeat>"));
    ASSERT_NE(ManagerCall(path, "SaveSetting", {text}).type(), QDBusMessage::ErrorMessage);
    // Signed in by the detector's first online event when the account connects by itself.
    const QDeadlineTimer signIn(20000);
    while (UserState(path) != TarnwickBus::usActive && !signIn.hasExpired())
        QThread::msleep(200);
    // Signs in by hand only when the account did not get there by itself in time.
    if (UserState(path) != TarnwickBus::usActive)
        ManagerCall(path, "SignIn", {});
    EXPECT_EQ(UserState(path), TarnwickBus::usActive);
    Notified.clear(); // only what follows the new period counts

    // Online within a generous time, then a period of about two seconds.
    const QDeadlineTimer deadline(60000);
    // Processes events instead of sleeping, because the handler that fills Notified runs from the
    // event loop.
    while (Notified.size() < 6 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    ASSERT_GE(Notified.size(), 6) << "NotifyOnline calls seen: " << Notified.size();
    // Leaves out the first gap, which may still belong to the period before. With stamps 500,
    // 2100, 4100, 6100, 8100 and 10100 this gives (10100 - 2100) / (6 - 2) = 2000 ms.
    const double period = double(Notified.last() - Notified[1]) / (Notified.size() - 2);
    // The limits leave room for a slow machine around the expected 2000 ms, yet a period of one or
    // of four seconds falls outside them.
    EXPECT_GT(period, 1500.0);
    EXPECT_LT(period, 3000.0);
    ::kill(pid_t(tarnwick->processId()), SIGTERM);
    ASSERT_TRUE(tarnwick->waitForFinished(30000));
    EXPECT_EQ(tarnwick->exitCode(), 0);
}
#endif

} // namespace
