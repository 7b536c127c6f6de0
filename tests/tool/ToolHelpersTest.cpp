/*
 * Checks how a domain name is split into a node part and a known parent, and how TSvcObj turns the
 * options for autostart and service into actions on the machine. The TSvcObj tests run against a
 * temporary folder, a fake service manager and a runner that only records commands. The usual
 * order is to set up the machine, call ReadState(), change AutoRun and Service, then call Apply().
 * The outcome is read from the recorded commands, the entry file and the two Applied fields.
 */
#include "tool/ToolHelpers.h"
#include "common/QuillonError.h"
#include "common/system/IRootRunner.h"
#include "common/system/IServiceManager.h"
#include "common/system/TAutoRunEntry.h"
#include "common/system/TextFile.h"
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
    // Named variables because the cases below keep bare pointers into these arrays, which must
    // live until the loop ends.
    const QByteArray label = "home." + third;
    const QByteArray glued = "home" + third;
    const QByteArray dotOnly = "." + third;
    const QByteArray deep = "a.b." + third;
    // With a dot before the parent the split succeeds even if nothing stands before the dot; the
    // parent alone, or glued to a label without a dot, is no match.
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
        // Filled beforehand to show that a failed split empties both parts rather than leaving old
        // text in them.
        TDNPart parts{QStringLiteral("stale"), QStringLiteral("stale")};
        EXPECT_EQ(SplitDomainName(QString::fromLatin1(c.Domain), parts), c.Splits) << c.Domain;
        EXPECT_EQ(parts.NodePart, QString::fromLatin1(c.Node)) << c.Domain;
        EXPECT_EQ(parts.DomainPart, QString::fromLatin1(c.Parent)) << c.Domain;
    }
}

TEST(SplitDomainNameTest, TheFirstMatchingParentDecides)
{
    // Both parents fit x.a.b.example. With b.example first the node is x.a, with a.b.example first
    // it is x: order in the list decides, not length.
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
    // Set by the tests alone: CreateService() and DeleteService() report success without changing
    // it.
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
        // Joined into one string for easy comparison, and recorded before the refusal is thrown,
        // so a refused command is listed too.
        Commands.append((QStringList{program} + arguments).join(u' '));
        if (!Refusal.isEmpty())
            throw QuillonError(Refusal);
    }
};

// Root writes every folder, so the autostart folder that only the administrator may write is
// stood in for.
class RootOnlyEntry : public TAutoRunEntry
{
public:
    using TAutoRunEntry::TAutoRunEntry;
    bool NeedsRoot(const QString &name) const override
    {
        return RootOnly || TAutoRunEntry::NeedsRoot(name);
    }
    bool RootOnly = false;
};

class SvcObjTest : public ::testing::Test
{
protected:
    QString Tarnwick() const { return Machine.filePath(QStringLiteral("bin/tarnwick")); }
    // Each call gives a new object on the same fakes and folder, so a second one can read what a
    // first one left. The lambda copies the flag because it is kept beyond this call.
    TSvcObj MakeOptions(bool serviceManager = true)
    {
        return TSvcObj(TSvcPlatform{Services, Entry, Runner, Tarnwick(),
                                    [serviceManager] { return serviceManager; }});
    }
    QString EntryPath() const { return Entry.EntryPath(QStringLiteral("Quillon")); }

    // Entry is built from Runner and Machine, so it has to stay declared after them: members are
    // initialised in the order of declaration.
    QTemporaryDir Machine;
    FakeServiceManager Services;
    RecordingRunner Runner;
    RootOnlyEntry Entry{Runner, Machine.path()};
};

// One OK or Apply, from what the machine has to what the page asks for: the one run of Tarnwick
// as root that it takes ("" for none). The autostart folder is root's, as on a real machine.
struct ApplyRow
{
    bool ServiceInstalled;
    bool EntryPresent;
    bool AutoRun;
    bool Service;
    const char *RootRun;
};

TEST_F(SvcObjTest, EachApplyAsksForRootAtMostOnceAndOnlyForWhatChanges)
{
    // An installed service takes the place of the entry. Row 4 therefore installs and turns the
    // entry off in one command; row 5 uninstalls and turns it on, and row 8 needs only the
    // uninstall since the entry is there already.
    const ApplyRow rows[] = {
        {false, false, true, false, "-AutoRun on"},
        {false, true, false, false, "-AutoRun off"},
        {false, false, true, true, "-Install"},
        {false, true, true, true, "-Install -AutoRun off"},
        {true, false, true, false, "-Uninstall -AutoRun on"},
        {true, false, false, false, "-Uninstall"},
        {true, false, true, true, ""},
        {true, true, true, false, "-Uninstall"},
        {false, false, false, false, ""},
    };
    Entry.RootOnly = true;
    for (const ApplyRow &row : rows) {
        const std::string name = std::string(row.RootRun) + " for service " +
                                 (row.ServiceInstalled ? "on" : "off") + ", entry " +
                                 (row.EntryPresent ? "on" : "off");
        Services.Installed = row.ServiceInstalled;
        QFile::remove(EntryPath());
        if (row.EntryPresent)
            WriteTextFile(EntryPath(), TAutoRunEntry::EntryText(Tarnwick()));
        Runner.Commands.clear();
        TSvcObj options = MakeOptions();
        // Has to follow the setup above and come before the two wishes, because it overwrites
        // AutoRun and Service with what it finds.
        options.ReadState();
        options.AutoRun = row.AutoRun;
        options.Service = row.Service;
        options.Apply();
        const QStringList expected =
            *row.RootRun ? QStringList{Tarnwick() + u' ' + QLatin1String(row.RootRun)}
                         : QStringList{};
        EXPECT_EQ(Runner.Commands, expected) << name;
        // Root's folder is left to root: nothing here wrote or removed the entry.
        EXPECT_EQ(QFile::exists(EntryPath()), row.EntryPresent) << name;
        // The fakes changed nothing, so these come from what was asked and not from a new look at
        // the machine.
        EXPECT_EQ(options.AutoRunApplied, row.AutoRun) << name;
        EXPECT_EQ(options.ServiceApplied, row.Service) << name;
    }
}

TEST_F(SvcObjTest, AWritableAutostartFolderIsWrittenWithoutAskingForRoot)
{
    const struct
    {
        bool AutoRun;
        bool Service;
        const char *RootRun;
        bool EntryWritten;
    } rows[] = {{true, false, "", true}, {true, true, " -Install", false}};
    // Row 2 starts with the entry that row 1 wrote. It is deleted directly, so the command is only
    // -Install, without -AutoRun off.
    for (const auto &row : rows) {
        Runner.Commands.clear();
        TSvcObj options = MakeOptions();
        options.ReadState();
        options.AutoRun = row.AutoRun;
        options.Service = row.Service;
        options.Apply();
        const QStringList expected =
            *row.RootRun ? QStringList{Tarnwick() + QLatin1String(row.RootRun)} : QStringList{};
        EXPECT_EQ(Runner.Commands, expected) << row.RootRun;
        EXPECT_EQ(QFile::exists(EntryPath()), row.EntryWritten) << row.RootRun;
    }
}

TEST_F(SvcObjTest, TheEntryStartsTarnwickAndIsReadBack)
{
    TSvcObj options = MakeOptions();
    // No ReadState() here: a new object takes nothing as applied, so Apply() writes the entry.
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
    // The service counts as installed, yet it is not reported, and AutoRun is false as there is no
    // entry.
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
    // Both stay false, so the difference to the wishes remains and the next Apply() sends the
    // command again without new input.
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
    // The owner may list and enter the folder but not write to it. RootOnly stays off, so the
    // check in TAutoRunEntry itself is what sends this to the runner.
    QFile::setPermissions(Machine.filePath(QStringLiteral("autostart")),
                          QFile::ReadOwner | QFile::ExeOwner);
    Entry.AddAutoRun(QStringLiteral("Quillon"), Tarnwick());
    // Tarnwick as root builds the entry itself: no file of this user's is handed over.
    EXPECT_EQ(Runner.Commands, QStringList{Tarnwick() + QStringLiteral(" -AutoRun on")});
}

} // namespace
