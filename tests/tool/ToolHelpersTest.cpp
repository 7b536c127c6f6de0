#include "tool/ToolHelpers.h"
#include "common/QuillonError.h"
#include "common/system/IRootRunner.h"
#include "common/system/IServiceManager.h"
#include "common/system/TAutoRunEntry.h"
#include "tool/TSvcObj.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct SplitCase
{
    const char *Domain;
    bool Splits;
    const char *Node;
    const char *Parent;
};

TEST(SplitDomainNameTest, FindsTheFreeParentBehindADot)
{
    const QStringList free = FreeDomains();
    ASSERT_EQ(free.size(), 10);
    const QByteArray third = free[2].toLatin1();
    const QByteArray label = "home." + third;
    const QByteArray glued = "home" + third;
    const QByteArray dotOnly = "." + third;
    const QByteArray deep = "a.b." + third;
    const SplitCase cases[] = {
        {label.constData(), true, "home", third.constData()},
        {deep.constData(), true, "a.b", third.constData()},
        {dotOnly.constData(), true, "", third.constData()},
        {third.constData(), false, "", ""},
        {glued.constData(), false, "", ""},
        {"home.elsewhere.example", false, "", ""},
        {"", false, "", ""},
    };
    for (const SplitCase &c : cases) {
        TDNPart parts{QStringLiteral("stale"), QStringLiteral("stale")};
        EXPECT_EQ(SplitDomainName(QString::fromLatin1(c.Domain), parts), c.Splits) << c.Domain;
        EXPECT_EQ(parts.NodePart, QString::fromLatin1(c.Node)) << c.Domain;
        EXPECT_EQ(parts.DomainPart, QString::fromLatin1(c.Parent)) << c.Domain;
    }
}

TEST(SplitDomainNameTest, TheFirstMatchingParentDecides)
{
    const QStringList parents = {QStringLiteral("b.example"), QStringLiteral("a.b.example")};
    TDNPart parts;
    ASSERT_TRUE(SplitDomainName(QStringLiteral("x.a.b.example"), parts, parents));
    EXPECT_EQ(parts.NodePart, QStringLiteral("x.a"));
    EXPECT_EQ(parts.DomainPart, QStringLiteral("b.example"));
    ASSERT_TRUE(SplitDomainName(QStringLiteral("x.a.b.example"), parts, {parents[1], parents[0]}));
    EXPECT_EQ(parts.NodePart, QStringLiteral("x"));
}

TEST(SplitDomainNameTest, FreeDomainsAreDistinctNamesOfTheOperator)
{
    const QStringList free = FreeDomains();
    EXPECT_EQ(QSet<QString>(free.begin(), free.end()).size(), free.size());
    for (const QString &name : free)
        EXPECT_TRUE(name.endsWith(QLatin1String(".example"))) << qPrintable(name);
}

class FakeServiceManager : public IServiceManager
{
public:
    bool Installed = false;
    bool IsInstalled(const QString &) override { return Installed; }
    bool CreateService(const QString &, const QString &) override { return true; }
    bool DeleteService(const QString &) override { return true; }
};

// Records what would run as root; a refusal can be set up.
class RecordingRunner : public IRootRunner
{
public:
    QStringList Commands;
    QString Refusal;
    void RunAsRoot(const QString &program, const QStringList &arguments) override
    {
        Commands.append((QStringList{program} + arguments).join(u' '));
        if (!Refusal.isEmpty())
            throw QuillonError(Refusal);
    }
};

class SvcObjTest : public ::testing::Test
{
protected:
    QString Tarnwick() const { return Machine.filePath(QStringLiteral("bin/tarnwick")); }
    TSvcObj MakeOptions(bool serviceManager = true)
    {
        return TSvcObj(TSvcPlatform{Services, Entry, Runner, Tarnwick(),
                                    [serviceManager] { return serviceManager; }});
    }
    QString EntryPath() const { return Entry.EntryPath(QStringLiteral("Quillon")); }

    QTemporaryDir Machine;
    FakeServiceManager Services;
    RecordingRunner Runner;
    TAutoRunEntry Entry{Runner, Machine.path()};
};

struct ApplyRow
{
    bool AutoRun;
    bool Service;
    const char *Switch;
    bool EntryWritten;
};

TEST_F(SvcObjTest, ApplyRunsTheSwitchAndKeepsTheEntryByTheThreeRows)
{
    const ApplyRow rows[] = {
        {false, false, "-Uninstall", false},
        {true, false, "-Uninstall", true},
        {true, true, "-Install", false},
    };
    for (const ApplyRow &row : rows) {
        QFile::remove(EntryPath());
        Runner.Commands.clear();
        TSvcObj options = MakeOptions();
        // Applied values opposite to the wanted ones, so the row is a change.
        options.AutoRunApplied = !row.AutoRun;
        options.ServiceApplied = !row.Service;
        if (!row.AutoRun)
            Entry.AddAutoRun(QStringLiteral("Quillon"), Tarnwick());
        options.AutoRun = row.AutoRun;
        options.Service = row.Service;
        options.Apply();
        EXPECT_EQ(Runner.Commands, QStringList{Tarnwick() + u' ' + QLatin1String(row.Switch)})
            << row.Switch << " autorun " << row.AutoRun;
        EXPECT_EQ(QFile::exists(EntryPath()), row.EntryWritten) << "autorun " << row.AutoRun;
        EXPECT_EQ(options.AutoRunApplied, row.AutoRun);
        EXPECT_EQ(options.ServiceApplied, row.Service);
    }
}

TEST_F(SvcObjTest, TheEntryStartsTarnwickAndIsReadBack)
{
    TSvcObj options = MakeOptions();
    options.AutoRun = true;
    options.Apply();
    QFile file(EntryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains(QByteArray("Exec=\"" + Tarnwick().toUtf8() + "\"")))
        << text.constData();
    EXPECT_EQ(file.permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::ReadOther);

    TSvcObj fresh = MakeOptions();
    fresh.ReadState();
    EXPECT_TRUE(fresh.AutoRun);
    EXPECT_FALSE(fresh.Service);
    EXPECT_TRUE(fresh.AutoRunApplied);
}

TEST_F(SvcObjTest, AnInstalledServiceMeansAutoRun)
{
    Services.Installed = true;
    TSvcObj options = MakeOptions();
    options.ReadState();
    EXPECT_TRUE(options.Service);
    EXPECT_TRUE(options.AutoRun);
    EXPECT_TRUE(options.ServiceApplied);
}

TEST_F(SvcObjTest, WithoutAServiceManagerTheServiceIsNeitherReadNorTouched)
{
    Services.Installed = true;
    TSvcObj options = MakeOptions(false);
    options.ReadState();
    EXPECT_FALSE(options.Service);
    EXPECT_FALSE(options.AutoRun);
    options.AutoRun = true;
    options.Apply();
    EXPECT_TRUE(Runner.Commands.isEmpty());
    EXPECT_TRUE(QFile::exists(EntryPath()));
}

TEST_F(SvcObjTest, NothingChangedRunsNothingAndWritesNothing)
{
    Entry.AddAutoRun(QStringLiteral("Quillon"), Tarnwick());
    QFile::setPermissions(EntryPath(), QFile::ReadOwner); // any write would now fail
    TSvcObj options = MakeOptions();
    options.ReadState();
    options.Apply();
    EXPECT_TRUE(Runner.Commands.isEmpty());
    EXPECT_TRUE(QFile::exists(EntryPath()));
}

TEST_F(SvcObjTest, ARefusalReachesTheCallerAndTheNextApplyTriesAgain)
{
    TSvcObj options = MakeOptions();
    options.ReadState();
    options.AutoRun = true;
    options.Service = true;
    Runner.Refusal = QStringLiteral("The administrator's permission for tarnwick was not given");
    try {
        options.Apply();
        FAIL() << "a refused install was taken as done";
    } catch (const QuillonError &error) {
        EXPECT_EQ(error.message(), Runner.Refusal);
    }
    EXPECT_FALSE(options.ServiceApplied);
    EXPECT_FALSE(options.AutoRunApplied);

    Runner.Refusal.clear();
    Runner.Commands.clear();
    options.Apply();
    EXPECT_EQ(Runner.Commands, QStringList{Tarnwick() + QStringLiteral(" -Install")});
    EXPECT_TRUE(options.ServiceApplied);
}

TEST_F(SvcObjTest, AnEntryInAFolderThisUserCannotWriteGoesThroughTheRunner)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes every folder";
    QDir().mkpath(Machine.filePath(QStringLiteral("autostart")));
    QFile::setPermissions(Machine.filePath(QStringLiteral("autostart")),
                          QFile::ReadOwner | QFile::ExeOwner);
    Entry.AddAutoRun(QStringLiteral("Quillon"), Tarnwick());
    ASSERT_EQ(Runner.Commands.size(), 1);
    EXPECT_TRUE(Runner.Commands[0].startsWith(QLatin1String("/usr/bin/install -D -m 0644 -T ")));
    EXPECT_TRUE(Runner.Commands[0].endsWith(EntryPath()));
}

} // namespace
