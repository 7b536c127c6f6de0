/*
 * Gives tests a private machine in a temporary folder on which to run the real tarnwick program.
 * The constructor lays out folders, puts logging scripts in place of systemctl and groupadd,
 * points the environment at them and starts a separate session bus. Start and Run both go through
 * StartProgram, which hands that environment to the child, so changes to it must come before the
 * start. Tests then follow the child through its exit code, its lock file and the logged calls.
 */
#include "tests/host/TarnwickProcess.h"

#include "common/Common.h"
#include "common/system/InstanceLockFile.h"
#include "common/system/LockFileRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <atomic>
#include <sys/stat.h>

namespace {
// Shared by all machines in this test process. Qt looks up bus connections by name, so a repeated
// name could return an earlier machine's connection; the first machine gets tarnwick-test-1.
std::atomic<int> Connections{0};
}

QString TarnwickMachine::Executable()
{
    return QStringLiteral(QUILLON_TARNWICK_PATH);
}

TarnwickMachine::TarnwickMachine() : FEnvironment(QProcessEnvironment::systemEnvironment())
{
    for (const char *folder :
         {"app", "lock", "machine", "data", "config", "runtime", "units", "policy", "home"})
        QDir().mkpath(Path(QString::fromLatin1(folder)));
    // Mode 0700, because a runtime directory has to be accessible to its owner alone.
    QFile::setPermissions(Path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Logs what it is told to do and keeps whether the unit is enabled; "fail-enable" in the
    // folder makes the next enable fail.
    FRoot.Script(
        QStringLiteral("systemctl"),
        "dir=$(dirname \"$0\")\n"
        "if [ \"$1\" = is-enabled ]; then [ -e \"$dir/enabled\" ]; exit; fi\n"
        "echo \"$*\" >> \"$dir/calls\"\n"
        "if [ -e \"$dir/fail\" ] || { [ \"$1\" = enable ] && [ -e \"$dir/fail-enable\" ] &&\n"
        "     rm \"$dir/fail-enable\"; }; then echo \"systemctl: refused\" >&2; exit 1; fi\n"
        "case \"$1\" in enable) touch \"$dir/enabled\" ;; disable) rm -f \"$dir/enabled\" ;; "
        "esac\n");
    // Logs to a file of its own, so group calls do not show up in SystemctlCalls.
    FRoot.Script(QStringLiteral("groupadd"),
                 "echo \"$*\" >> \"$(dirname \"$0\")/groupadd-calls\"\n");
    const auto set = [this](const char *name, const QString &value) {
        FEnvironment.insert(QString::fromLatin1(name), value);
    };
    set("QUILLON_APP_DIR", Path(QStringLiteral("app")));
    set("QUILLON_LOCK_DIR", Path(QStringLiteral("lock")));
    set("QUILLON_MACHINE_DIR", Path(QStringLiteral("machine")));
    // Only read or written when a test unsets QUILLON_APP_DIR; never the machine's own.
    set("QUILLON_CONFIG_DIR", Path(QStringLiteral("etc")));
    set("QUILLON_STATE_DIR", Path(QStringLiteral("state")));
    set("QUILLON_SYSTEMD_UNIT_DIR", Path(QStringLiteral("units")));
    set("QUILLON_DBUS_SYSTEM_DIR", Path(QStringLiteral("policy")));
    set("QUILLON_SYSTEMCTL", Path(QStringLiteral("systemctl")));
    set("QUILLON_GROUPADD", Path(QStringLiteral("groupadd")));
    set("XDG_DATA_HOME", Path(QStringLiteral("data")));
    set("XDG_CONFIG_HOME", Path(QStringLiteral("config")));
    set("XDG_RUNTIME_DIR", Path(QStringLiteral("runtime")));
    set("HOME", Path(QStringLiteral("home")));
    set("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    // May be inherited when the tests themselves run under systemd; a child that saw it could
    // report to that outer service.
    FEnvironment.remove(QStringLiteral("NOTIFY_SOCKET"));
    // No system bus here: service mode finds none rather than the machine's.
    set("DBUS_SYSTEM_BUS_ADDRESS", QStringLiteral("unix:path=") + Path(QStringLiteral("nobus")));

    // A bus of our own, whose activation folders follow XDG_DATA_HOME above.
    FBusDaemon.setProcessEnvironment(FEnvironment);
    // Without forking, the daemon stays our child and can be terminated later. It prints its
    // address to standard output, which is read below.
    FBusDaemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
    if (!FBusDaemon.waitForStarted(10000))
        return;
    const QDeadlineTimer deadline(10000);
    // Waits for a complete line, so that a partly written address is not taken for the whole one.
    while (!FBusDaemon.canReadLine() && !deadline.hasExpired())
        FBusDaemon.waitForReadyRead(100);
    FBusAddress = QString::fromUtf8(FBusDaemon.readLine()).trimmed();
    set("DBUS_SESSION_BUS_ADDRESS", FBusAddress);
    FConnectionName = QStringLiteral("tarnwick-test-%1").arg(++Connections);
}

TarnwickMachine::~TarnwickMachine()
{
    // The name is set last in the constructor, so it is empty if the daemon did not start and
    // there is nothing to disconnect.
    if (!FConnectionName.isEmpty())
        QDBusConnection::disconnectFromBus(FConnectionName);
    FBusDaemon.terminate();
    FBusDaemon.waitForFinished(5000);
}

QDBusConnection TarnwickMachine::Bus() const
{
    // Repeated calls use the same name and therefore share one connection.
    return QDBusConnection::connectToBus(FBusAddress, FConnectionName);
}

std::unique_ptr<QProcess> TarnwickMachine::Start(const QStringList &arguments,
                                                 bool captureErrors) const
{
    return StartProgram(Executable(), arguments, captureErrors);
}

// The caller owns the process, and destroying a QProcess that is still running kills it. The
// environment is passed on as it stands now; later changes reach later starts only.
std::unique_ptr<QProcess> TarnwickMachine::StartProgram(const QString &program,
                                                        const QStringList &arguments,
                                                        bool captureErrors) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(FEnvironment);
    // With capture, standard output is still forwarded while standard error stays readable;
    // without it, both go to the test's own output.
    process->setProcessChannelMode(captureErrors ? QProcess::ForwardedOutputChannel
                                                 : QProcess::ForwardedChannels);
    if (FUmask >= 0) {
        const mode_t mask = mode_t(FUmask);
        // Runs in the child before the program is executed, so the test process keeps its own
        // umask. A negative FUmask leaves the inherited one in place.
        process->setChildProcessModifier([mask] { ::umask(mask); });
    }
    process->start(program, arguments);
    process->waitForStarted(10000);
    return process;
}

// Returns false on a timeout, after killing the child and leaving exitCode untouched. A crash
// returns true with exitCode -1. The errors pointer may be null, exitCode may not.
bool TarnwickMachine::Run(const QStringList &arguments, int *exitCode, int timeoutMs,
                          QString *errors) const
{
    const auto process = Start(arguments, errors != nullptr);
    if (!process->waitForFinished(timeoutMs)) {
        process->kill();
        process->waitForFinished();
        return false;
    }
    *exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    if (errors)
        *errors = QString::fromLocal8Bit(process->readAllStandardError());
    return true;
}

QString TarnwickMachine::ActivationFile() const
{
    return Path(QStringLiteral("data/dbus-1/services/com.brevant.Tarnwick.service"));
}

QString TarnwickMachine::LockFile() const
{
    // Asks the registry for the path, using the same folder that the child receives in
    // QUILLON_LOCK_DIR.
    return LockFileRegistry(Path(QStringLiteral("lock")))
        .LockFilePath(TarnwickWindowClass, QString());
}

// One entry for each logged call, its arguments joined by spaces. Queries with is-enabled are
// missing, because the script exits before it writes the log.
QStringList TarnwickMachine::SystemctlCalls() const
{
    return QString::fromUtf8(TempFolder::Read(Path(QStringLiteral("calls"))))
        .split(u'\n', Qt::SkipEmptyParts);
}

bool TarnwickMachine::WaitForLock(bool held, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // Works in both directions: true waits for the lock to be taken, false for its release. The
    // lock is tested before the deadline, so even a timeout of 0 gives one check.
    while (InstanceLockFile::IsHeld(LockFile()) != held) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}
