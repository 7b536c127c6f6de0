#include "common/QuillonError.h"
#include "common/system/ExecLine.h"
#include "common/system/SystemdServiceManager.h"
#include "host/app/DBusActivationFile.h"
#include "host/app/StopSignalWatcher.h"
#include "tests/host/TempFolder.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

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

TEST(DBusActivationFile, RegisterWritesNameAndAutomationExecUnregisterRemoves)
{
    TempFolder folder;
    DBusActivationFile file(folder.File(QStringLiteral("dbus-1/services")));
    file.Register(QStringLiteral("/opt/My Apps/tarnwick"));
    const QString text = QString::fromUtf8(TempFolder::Read(file.FilePath()));
    EXPECT_TRUE(file.FilePath().endsWith(QStringLiteral("/com.brevant.Tarnwick.service")));
    EXPECT_TRUE(text.contains(QStringLiteral("[D-BUS Service]\nName=com.brevant.Tarnwick\n")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/My Apps/tarnwick\" -Automation\n")))
        << qPrintable(text);
    file.Unregister();
    EXPECT_FALSE(QFileInfo::exists(file.FilePath()));
    EXPECT_NO_THROW(file.Unregister());
}

TEST(DBusActivationFile, RefusedWriteIsAnError)
{
    TempFolder folder;
    // A file where the folder should be: nothing can be written below it.
    const QString blocker = folder.Write(QStringLiteral("blocked"), "x");
    DBusActivationFile file(blocker + QStringLiteral("/services"));
    EXPECT_THROW(file.Register(QStringLiteral("/opt/q/tarnwick")), QuillonError);
}

TEST(DBusActivationFile, DefaultFolderFollowsXdgDataHome)
{
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(DBusActivationFile::DefaultFolder(), QStringLiteral("/srv/data/dbus-1/services"));
    qputenv("XDG_DATA_HOME", old);
}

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
        return QString::fromUtf8(TempFolder::Read(Folder.File(QStringLiteral("calls"))))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    SystemdServiceManager Manager()
    {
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
    EXPECT_TRUE(unit.contains(QStringLiteral("\nType=notify\n"))) << qPrintable(unit);
    EXPECT_TRUE(unit.contains(QStringLiteral("\nExecStart=\"/opt/My Apps/tarnwick\"\n")))
        << qPrintable(unit);
    EXPECT_TRUE(unit.contains(QStringLiteral("WantedBy=multi-user.target")));
    // Confined to what it does: its own folder and lock are all it writes.
    for (const char *line : {"NoNewPrivileges=yes", "ProtectSystem=strict", "ProtectHome=yes",
                             "PrivateTmp=yes", "ReadWritePaths=\"/opt/My Apps\" -/run/lock"})
        EXPECT_TRUE(unit.contains(u'\n' + QString::fromLatin1(line) + u'\n')) << line;
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("daemon-reload"),
                                    QStringLiteral("enable quillon.service")}));
}

TEST_F(SystemdServiceManagerTest, DeleteStopsDisablesRemovesAndReloads)
{
    SystemdServiceManager manager = Manager();
    manager.CreateService(QStringLiteral("Quillon"), QStringLiteral("/opt/q/tarnwick"));
    QFile::remove(Folder.File(QStringLiteral("calls")));
    EXPECT_TRUE(manager.DeleteService(QStringLiteral("Quillon")));
    EXPECT_FALSE(manager.IsInstalled(QStringLiteral("Quillon")));
    EXPECT_FALSE(manager.Exists(QStringLiteral("Quillon")));
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("stop quillon.service"),
                                    QStringLiteral("disable quillon.service"),
                                    QStringLiteral("daemon-reload")}));
}

TEST_F(SystemdServiceManagerTest, AFailedEnableIsReportedAndLeavesTheServiceNotInstalled)
{
    Folder.Write(QStringLiteral("fail-enable"), "");
    SystemdServiceManager manager = Manager();
    EXPECT_FALSE(
        manager.CreateService(QStringLiteral("Quillon"), QStringLiteral("/opt/q/tarnwick")));
    EXPECT_TRUE(manager.LastError().contains(QStringLiteral("systemctl enable quillon.service")))
        << qPrintable(manager.LastError());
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
    for (const int number : {SIGTERM, SIGINT}) {
        StopSignalWatcher watcher;
        int received = 0;
        QEventLoop loop;
        QObject::connect(&watcher, &StopSignalWatcher::stopRequested, &loop, [&](int n) {
            received = n;
            loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        std::raise(number);
        loop.exec();
        EXPECT_EQ(received, number);
    }
}

} // namespace
