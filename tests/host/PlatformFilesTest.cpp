/*
 * Checks the parts that tie the program to a Linux system: quoting its path for different files,
 * judging whether a path can be trusted, writing the D-Bus activation file and the systemd unit,
 * and passing stop signals to the event loop. Quoted paths are compared with tables and, where the
 * tools are installed, also read by desktop-file-validate and systemd-analyze. Files go into
 * temporary folders, and in the service manager's fixture a shell script takes the place of
 * systemctl and logs its calls, so the tests can compare their order.
 */
#include "common/QuillonError.h"
#include "common/system/ExecLine.h"
#include "common/system/SystemdServiceManager.h"
#include "common/system/TAutoRunEntry.h"
#include "common/system/TrustedPath.h"
#include "host/app/DBusActivationFile.h"
#include "host/app/StopSignalWatcher.h"
#include "tests/host/TempFolder.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole path goes into double quotes, and a quote or backslash inside gets a backslash before
// it: a"b\c becomes a\"b\\c, while a blank stays as it is.
TEST(ExecLine, QuotesPathSoBlanksAndQuotesStayOneWord)
{
    const struct
    {
        const char *path;
        const char *quoted;
    } cases[] = {
        {"/opt/quillon/tarnwick", "\"/opt/quillon/tarnwick\""},
        {"/opt/My Apps/tarnwick", "\"/opt/My Apps/tarnwick\""},
        {"/opt/a\"b\\c/tarnwick", "\"/opt/a\\\"b\\\\c/tarnwick\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuoteExecPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.quoted)) << c.path;
}

// A percent sign starts a specifier in a unit file, so it is doubled: /opt/100%/%h becomes
// /opt/100%%/%%h.
TEST(ExecLine, AUnitPathExpandsNoSpecifierOrVariable)
{
    const struct
    {
        const char *path;
        const char *quoted;
    } cases[] = {
        {"/opt/quillon/tarnwick", "\"/opt/quillon/tarnwick\""},
        {"/opt/100%/%h/tarnwick", "\"/opt/100%%/%%h/tarnwick\""},
        // No variable is expanded in the program's own path (the test below has systemd say so).
        {"/opt/My $HOME/${X}/tarnwick", "\"/opt/My $HOME/${X}/tarnwick\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuoteUnitExecPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.quoted))
            << c.path;
    // These characters are refused instead of escaped. The first path shows why for a line break:
    // the rest of it would become an ExecStartPre line of its own.
    for (const char *path : {"/opt/a\nExecStartPre=/bin/x/tarnwick", "/opt/a\tb/tarnwick",
                             "/opt/a\"b/tarnwick", "/opt/a'b/tarnwick", "/opt/a\\b/tarnwick"})
        EXPECT_THROW(QuoteUnitExecPath(QString::fromUtf8(path)), QuillonError) << path;
}

// Two layers of escaping add up here. Quoting puts a backslash before a dollar sign, backtick,
// quote or backslash, and the entry's string format then doubles every backslash, so $ ends as \\$
// and a single backslash as four. A percent sign is doubled, as it starts a field code.
TEST(ExecLine, ADesktopEntryPathExpandsNoFieldCodeOrShellCharacter)
{
    const struct
    {
        const char *path;
        const char *quoted;
    } cases[] = {
        {"/opt/quillon/tarnwick", R"("/opt/quillon/tarnwick")"},
        {"/opt/100%/%h/tarnwick", R"("/opt/100%%/%%h/tarnwick")"},
        {"/opt/My $HOME/`x`/tarnwick", R"("/opt/My \\$HOME/\\`x\\`/tarnwick")"},
        {"/opt/a\"b\\c/tarnwick", R"("/opt/a\\"b\\\\c/tarnwick")"},
    };
    QTemporaryDir dir;
    // Without the tool the comparison with the table still runs.
    const bool validator =
        !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
    for (const auto &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(QuoteDesktopExecPath(path), QString::fromUtf8(c.quoted)) << c.path;
        if (!validator)
            continue;
        // The desktop's own checker takes the whole autostart entry as written.
        const QString entry = dir.filePath(QStringLiteral("quillon.desktop"));
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(TAutoRunEntry::EntryText(path).toUtf8());
        // Closed first, so the buffered text is in the file when the checker opens it.
        file.close();
        QProcess check;
        check.start(QStringLiteral("desktop-file-validate"), {entry});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0)
            << c.path << ": " << check.readAllStandardOutput().constData();
    }
    // A line break would end the Exec line and make Hidden=true a key of its own.
    EXPECT_THROW(QuoteDesktopExecPath(QStringLiteral("/opt/a\nHidden=true/tarnwick")),
                 QuillonError);
}

// systemd itself reads the unit back to the very path, however odd.
TEST(ExecLine, SystemdReadsTheUnitsExecStartAsThePath)
{
    if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    TempFolder folder;
    // One folder name with blanks, a bare percent sign, a specifier, a doubled dollar and two ways
    // to write a variable; any expansion would lead to a path that does not exist.
    const QString odd = folder.File(QStringLiteral("100% %h $USER $$ ${X}"));
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString program = odd + QStringLiteral("/tarnwick");
    // The command true takes the place of systemctl here: it accepts any arguments and succeeds,
    // so the unit is written and the real systemd is left alone.
    SystemdServiceManager manager({folder.File(QStringLiteral("units")), QStringLiteral("true")});
    ASSERT_TRUE(manager.CreateService(QStringLiteral("Quillon"), program))
        << qPrintable(manager.LastError());
    // Verify wants the program to be there and executable.
    QFile::copy(QStringLiteral("/bin/true"), program);
    QProcess verify;
    // Brings standard error into the output read below, so complaints written there are checked
    // too.
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(QStringLiteral("systemd-analyze"),
                 {QStringLiteral("verify"), QStringLiteral("--man=no"),
                  manager.UnitPath(QStringLiteral("Quillon"))});
    ASSERT_TRUE(verify.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(verify.readAll());
    EXPECT_EQ(verify.exitCode(), 0) << qPrintable(output);
    // A complaint about the command would name the program, so its name must not turn up even when
    // the exit code is 0.
    EXPECT_FALSE(output.contains(QStringLiteral("tarnwick"))) << qPrintable(output);
}

TEST(TrustedPath, OnlyFilesThatNobodyButRootCanChangePass)
{
    TempFolder folder;
    const QString base = folder.Path();
    const uid_t nobody = 65534;
    folder.Write(QStringLiteral("ok"), "x");
    // Folders and files are made first with modes that depend on the umask; the chmod calls below
    // then set exact ones, which the umask does not touch.
    QDir().mkpath(folder.File(QStringLiteral("open")));
    QDir().mkpath(folder.File(QStringLiteral("sticky")));
    folder.Write(QStringLiteral("open/file"), "x");
    folder.Write(QStringLiteral("sticky/file"), "x");
    folder.Write(QStringLiteral("group"), "x");
    folder.Write(QStringLiteral("other"), "x");
    ::chmod(QFile::encodeName(folder.File(QStringLiteral("open"))).constData(), 0775);
    ::chmod(QFile::encodeName(folder.File(QStringLiteral("sticky"))).constData(), 01777);
    ::chmod(QFile::encodeName(folder.File(QStringLiteral("group"))).constData(), 0664);
    ::chmod(QFile::encodeName(folder.File(QStringLiteral("other"))).constData(), 0646);
    QFile::link(folder.File(QStringLiteral("group")), folder.File(QStringLiteral("to-group")));
    QFile::link(folder.File(QStringLiteral("ok")), folder.File(QStringLiteral("open/to-ok")));
    // In a sticky folder users cannot replace files that belong to others, so sticky/file passes
    // although everyone may write to the folder. A link is judged by its target and by the folder
    // it lies in: to-group fails for the file it points to, open/to-ok for the folder, though its
    // target is fine. The fault names the part that failed.
    const struct
    {
        const char *name;
        const char *fault; // "" when the file may be trusted
    } cases[] = {
        {"ok", ""},
        {"sticky/file", ""},
        {"group", "is writable by its group"},
        {"other", "is writable by every user"},
        {"open/file", "/open is writable by its group"},
        {"to-group", "/group is writable by its group"},
        {"open/to-ok", "/open is writable by its group"},
        {"missing", "Cannot check"},
    };
    for (const auto &c : cases) {
        // The test's own user is passed as the accepted owner, so the files it has just made pass
        // the owner check also when it does not run as root.
        const QString reason =
            UntrustedReason(base + u'/' + QString::fromLatin1(c.name), ::geteuid());
        if (!*c.fault)
            EXPECT_EQ(reason, QString()) << c.name;
        else
            EXPECT_TRUE(reason.contains(QString::fromLatin1(c.fault)))
                << c.name << ": " << qPrintable(reason);
    }
    // A file of another user's is theirs to change, whatever its mode.
    if (::geteuid() == 0) {
        ::chown(QFile::encodeName(folder.File(QStringLiteral("ok"))).constData(), nobody, 0);
        // Giving a file away takes root, hence the condition above. The mode of the file has not
        // changed since it passed as "ok", so only the new owner can be the reason.
        EXPECT_TRUE(UntrustedReason(folder.File(QStringLiteral("ok")), 0)
                        .contains(QStringLiteral("owned by uid 65534")));
    }
    // What a relative path means depends on the working directory, so it has to give a reason even
    // with root as the accepted owner.
    EXPECT_FALSE(UntrustedReason(QStringLiteral("relative/tarnwick"), 0).isEmpty());
}

TEST(DBusActivationFile, RegisterWritesNameAndAutomationExecUnregisterRemoves)
{
    TempFolder folder;
    DBusActivationFile file(folder.File(QStringLiteral("dbus-1/services")));
    file.Register(QStringLiteral("/opt/My Apps/tarnwick"));
    const QString text = QString::fromUtf8(TempFolder::Read(file.FilePath()));
    // The file is named after the bus name it activates.
    EXPECT_TRUE(file.FilePath().endsWith(QStringLiteral("/com.brevant.Tarnwick.service")));
    EXPECT_TRUE(text.contains(QStringLiteral("[D-BUS Service]\nName=com.brevant.Tarnwick\n")))
        << qPrintable(text);
    // The quotes keep the blank of "My Apps" within one word, and the switch follows outside them
    // as an argument of its own.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/My Apps/tarnwick\" -Automation\n")))
        << qPrintable(text);
    file.Unregister();
    EXPECT_FALSE(QFileInfo::exists(file.FilePath()));
    // Removing what is already gone has to pass, so Unregister() can be repeated.
    EXPECT_NO_THROW(file.Unregister());
}

TEST(DBusActivationFile, RefusedWriteIsAnError)
{
    TempFolder folder;
    // A file where the folder should be: nothing can be written below it.
    const QString blocker = folder.Write(QStringLiteral("blocked"), "x");
    DBusActivationFile file(blocker + QStringLiteral("/services"));
    // A regular file as parent folder fails for root too, whom a read-only folder would not stop.
    EXPECT_THROW(file.Register(QStringLiteral("/opt/q/tarnwick")), QuillonError);
}

TEST(DBusActivationFile, DefaultFolderFollowsXdgDataHome)
{
    // The environment belongs to the whole process, so the old value is put back for the tests
    // that follow.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data");
    // EXPECT and not ASSERT, so the line that restores the variable is reached after a failure
    // too.
    EXPECT_EQ(DBusActivationFile::DefaultFolder(), QStringLiteral("/srv/data/dbus-1/services"));
    qputenv("XDG_DATA_HOME", old);
}

// Keeps its state in files beside the script: "enabled" marks the unit as enabled and "calls" is
// the log. "fail" makes each logged command fail, while "fail-enable" fails a single enable and is
// removed by it. The is-enabled query answers by its exit status and leaves before the log line,
// so it never shows up in Calls().
const char FakeSystemctl[] =
    "dir=$(dirname \"$0\")\n"
    "if [ \"$1\" = is-enabled ]; then [ -e \"$dir/enabled\" ]; exit; fi\n"
    "echo \"$*\" >> \"$dir/calls\"\n"
    "if [ -e \"$dir/fail\" ] || { [ \"$1\" = enable ] && [ -e \"$dir/fail-enable\" ] &&\n"
    "     rm \"$dir/fail-enable\"; }; then echo \"systemctl: refused\" >&2; exit 1; fi\n"
    "case \"$1\" in enable) touch \"$dir/enabled\" ;; disable) rm -f \"$dir/enabled\" ;; esac\n";

class SystemdServiceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands in for systemctl: logs what it is told to do, keeps whether the unit is
        // enabled, fails when asked to.
        Systemctl = Folder.Script(QStringLiteral("systemctl"), FakeSystemctl);
    }
    QStringList Calls() const
    {
        // Skipping empty parts drops the piece after the last line break, which would otherwise
        // count as a call.
        return QString::fromUtf8(TempFolder::Read(Folder.File(QStringLiteral("calls"))))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    SystemdServiceManager Manager()
    {
        // Each manager made here works on the same units folder and the same script, so what one
        // creates the next one finds.
        return SystemdServiceManager({Folder.File(QStringLiteral("units")), Systemctl});
    }

    TempFolder Folder;
    QString Systemctl;
};

TEST_F(SystemdServiceManagerTest, CreateWritesNotifyUnitReloadsAndEnables)
{
    SystemdServiceManager manager = Manager();
    EXPECT_FALSE(manager.IsInstalled(QStringLiteral("Quillon")));
    ASSERT_TRUE(
        manager.CreateService(QStringLiteral("Quillon"), QStringLiteral("/opt/My Apps/tarnwick")));
    EXPECT_TRUE(manager.IsInstalled(QStringLiteral("Quillon")));
    const QString unit =
        QString::fromUtf8(TempFolder::Read(Folder.File(QStringLiteral("units/quillon.service"))));
    // The line breaks on both sides make this match a whole line and not part of another setting.
    EXPECT_TRUE(unit.contains(QStringLiteral("\nType=notify\n"))) << qPrintable(unit);
    EXPECT_TRUE(unit.contains(QStringLiteral("\nExecStart=\"/opt/My Apps/tarnwick\"\n")))
        << qPrintable(unit);
    EXPECT_TRUE(unit.contains(QStringLiteral("WantedBy=multi-user.target")));
    // Confined to what it does: its state folder and its root-only lock folder are all it
    // writes; the installation folder stays read-only.
    for (const char *line :
         {"NoNewPrivileges=yes", "ProtectSystem=strict", "ProtectHome=yes", "PrivateTmp=yes",
          "StateDirectory=quillon", "RuntimeDirectory=quillon"})
        EXPECT_TRUE(unit.contains(u'\n' + QString::fromLatin1(line) + u'\n')) << line;
    EXPECT_FALSE(unit.contains(QStringLiteral("ReadWritePaths"))) << qPrintable(unit);
    // The order matters: systemd knows a new unit file only after the reload, so enabling comes
    // second. The list is compared as a whole, so an extra call fails the test as well.
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("daemon-reload"),
                                    QStringLiteral("enable quillon.service")}));
}

TEST_F(SystemdServiceManagerTest, DeleteStopsDisablesRemovesAndReloads)
{
    SystemdServiceManager manager = Manager();
    manager.CreateService(QStringLiteral("Quillon"), QStringLiteral("/opt/q/tarnwick"));
    // Drops the log of the creation, so that only the calls of DeleteService() are compared.
    QFile::remove(Folder.File(QStringLiteral("calls")));
    EXPECT_TRUE(manager.DeleteService(QStringLiteral("Quillon")));
    EXPECT_FALSE(manager.IsInstalled(QStringLiteral("Quillon")));
    EXPECT_FALSE(manager.Exists(QStringLiteral("Quillon")));
    // The service is stopped and disabled while systemd still knows the unit; the reload comes
    // last, to make it forget the removed file.
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("stop quillon.service"),
                                    QStringLiteral("disable quillon.service"),
                                    QStringLiteral("daemon-reload")}));
}

TEST_F(SystemdServiceManagerTest, AFailedEnableIsReportedAndLeavesTheServiceNotInstalled)
{
    // Fails just the enable: the daemon-reload before it still succeeds, so the test reaches a
    // unit that is written but not enabled.
    Folder.Write(QStringLiteral("fail-enable"), "");
    SystemdServiceManager manager = Manager();
    EXPECT_FALSE(
        manager.CreateService(QStringLiteral("Quillon"), QStringLiteral("/opt/q/tarnwick")));
    // The message has to name the command that failed, not merely say that creation did.
    EXPECT_TRUE(manager.LastError().contains(QStringLiteral("systemctl enable quillon.service")))
        << qPrintable(manager.LastError());
    // The two queries differ here: the unit file is there, so the service exists, but it was never
    // enabled and so does not count as installed.
    EXPECT_TRUE(manager.Exists(QStringLiteral("Quillon")));
    EXPECT_FALSE(manager.IsInstalled(QStringLiteral("Quillon")));
}

TEST(StopSignalWatcher, TermAndIntArriveOnTheEventLoop)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds signals back from a thread that waits in uninstrumented code; the
    // process tests send the real program SIGTERM instead.
    GTEST_SKIP() << "signals are deferred under ThreadSanitizer";
#endif
    // Each signal gets a new watcher, so the second pass also shows that one can be set up after
    // another was destroyed.
    for (const int number : {SIGTERM, SIGINT}) {
        StopSignalWatcher watcher;
        int received = 0;
        QEventLoop loop;
        // The loop is the receiver, so the connection ends with it, before the captured variables
        // go out of scope.
        QObject::connect(&watcher, &StopSignalWatcher::stopRequested, &loop, [&](int n) {
            received = n;
            loop.quit();
        });
        // Ends the wait after 5 seconds: received is then still 0 and the test fails instead of
        // hanging.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        // Raised before the loop runs, so the watcher has to hold the signal until exec() can
        // deliver it. With no handler in place, either signal would end the test process.
        std::raise(number);
        loop.exec();
        EXPECT_EQ(received, number);
    }
}

} // namespace
