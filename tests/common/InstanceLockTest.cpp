/*
 * Checks the file locks that tell whether another instance is running. A registry maps a window
 * class and title to a lock file in its folder; a lock object takes and releases it, and Exists or
 * WindowExists probes for a holder. The fixture gives each test its own empty folder, while the
 * InstanceLockFolders tests steer the default folders through environment variables.
 */
#include "common/Common.h"
#include "common/QuillonError.h"
#include "common/system/InstanceLockFile.h"
#include "common/system/LockFileRegistry.h"
#include "tests/common/EnvOverride.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString PelloryTitle = QStringLiteral("Quillon User Profile");

class InstanceLocks : public ::testing::Test
{
protected:
    // Must stay declared before FRegistry, which is initialised from its path.
    QTemporaryDir FDir;
    LockFileRegistry FRegistry{FDir.path()};
};

TEST_F(InstanceLocks, NothingRegisteredAndProbingCreatesNothing)
{
    EXPECT_FALSE(FRegistry.Exists(TarnwickWindowClass, QString()));
    EXPECT_FALSE(FRegistry.Exists(PelloryWindowClass, PelloryTitle));
    // Asking must not leave a lock file behind, so the folder is still empty after both probes.
    EXPECT_TRUE(QDir(FDir.path()).isEmpty());
}

struct MatchCase
{
    const char *name;
    QString heldClass;
    QString heldTitle;
    QString probeClass;
    QString probeTitle;
    bool expected;
};

TEST_F(InstanceLocks, ClassAndTitleMatching)
{
    // An empty probe title matches whatever title is held, but a probe with a title needs that
    // same title. The last row would match if class and title were simply joined, since "TCnfg"
    // and "Main" together spell the held "TCnfgMain".
    const MatchCase cases[] = {
        {"class only", "TSvcForm", "", "TSvcForm", "", true},
        {"empty title matches any title", "TCnfgMain", PelloryTitle, "TCnfgMain", "", true},
        {"exact title", "TCnfgMain", PelloryTitle, "TCnfgMain", PelloryTitle, true},
        {"other title", "TCnfgMain", PelloryTitle, "TCnfgMain", "Quillon", false},
        {"title asked, none held", "TSvcForm", "", "TSvcForm", "Tarnwick", false},
        {"other class", "TSvcForm", "", "TCnfgMain", "", false},
        {"longer class name", "TCnfgMainX", "", "TCnfgMain", "", false},
        {"class is not a title", "TCnfgMain", "", "TCnfg", "Main", false},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so its lock is gone before the next case probes.
        const auto held = FRegistry.CreateLock(c.heldClass, c.heldTitle);
        ASSERT_TRUE(held->TryAcquire());
        EXPECT_EQ(FRegistry.Exists(c.probeClass, c.probeTitle), c.expected);
        EXPECT_EQ(WindowExists(FRegistry, c.probeClass, c.probeTitle), c.expected);
    }
}

TEST_F(InstanceLocks, SecondHolderIsRefusedUntilTheFirstReleases)
{
    const auto first = FRegistry.CreateLock(PelloryWindowClass, PelloryTitle);
    // Both objects belong to this process, so the lock has to be tied to the object; one owned by
    // the process as a whole would let the second in.
    const auto second = FRegistry.CreateLock(PelloryWindowClass, PelloryTitle);
    ASSERT_TRUE(first->TryAcquire());
    EXPECT_TRUE(first->TryAcquire()); // already held by itself
    EXPECT_FALSE(second->TryAcquire());
    EXPECT_FALSE(second->IsAcquired());

    first->Release();
    EXPECT_FALSE(FRegistry.Exists(PelloryWindowClass, QString()));
    EXPECT_TRUE(second->TryAcquire());
    EXPECT_TRUE(FRegistry.Exists(PelloryWindowClass, QString()));
}

TEST_F(InstanceLocks, DestroyingTheLockReleasesIt)
{
    // The lock object is a temporary that dies at the end of this statement, so the probe comes
    // after its destructor.
    FRegistry.CreateLock(TarnwickWindowClass, QString())->TryAcquire();
    EXPECT_FALSE(FRegistry.Exists(TarnwickWindowClass, QString()));
}

// Holds the lock in a shell that is then killed, as a crashed program would be.
TEST_F(InstanceLocks, HolderInAnotherProcessAndItsCrash)
{
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        GTEST_SKIP() << "flock(1) is not installed";
    const QString path = FRegistry.LockFilePath(TarnwickWindowClass, QString());
    // The shell below opens the path for reading only, which fails if the file does not exist yet.
    InstanceLockFile(path).TryAcquire(); // leaves the file, as a finished run does

    QProcess holder;
    // The path arrives as $0 and stays open on descriptor 9, which carries the lock. The last exec
    // turns the shell itself into sleep; a separate child would inherit the descriptor and keep
    // the lock after the kill. The word "locked" is printed only once flock has succeeded, so the
    // test cannot probe too early.
    holder.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec 9<\"$0\" && flock -x 9 && echo locked && exec sleep 60"),
                  path});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "locked");

    EXPECT_TRUE(FRegistry.Exists(TarnwickWindowClass, QString()));
    EXPECT_FALSE(FRegistry.CreateLock(TarnwickWindowClass, QString())->TryAcquire());

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
    // The file outlives its holder, so the lock on it, not its presence, is what Exists must go
    // by.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(FRegistry.Exists(TarnwickWindowClass, QString()));
    EXPECT_TRUE(FRegistry.CreateLock(TarnwickWindowClass, QString())->TryAcquire());
}

TEST_F(InstanceLocks, AnyClassOrTitleGivesAUsableFileName)
{
    // These titles try path separators, a parent folder name, wildcard characters, non-ASCII text
    // and a length beyond what a file name can hold.
    const QString titles[] = {QStringLiteral("a/b/../../c"), QStringLiteral(".."),
                              QStringLiteral("+*?[x]"), QStringLiteral("Zoë \u65e5\u672c"),
                              QString(300, QLatin1Char('/'))};
    for (const QString &title : titles) {
        SCOPED_TRACE(qPrintable(title.left(20)));
        const QString name = LockFileRegistry::LockFileName(PelloryWindowClass, title);
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        // Common Linux file systems limit a name to 255 bytes, not characters, hence the count in
        // UTF-8.
        EXPECT_LT(name.toUtf8().size(), 255);
        const auto lock = FRegistry.CreateLock(PelloryWindowClass, title);
        ASSERT_TRUE(lock->TryAcquire());
        EXPECT_TRUE(FRegistry.Exists(PelloryWindowClass, title));
        EXPECT_TRUE(FRegistry.Exists(PelloryWindowClass, QString()));
        // Titles that differ only at the end must stay distinct, even when 300 and 301 characters
        // have to fit the limited name.
        EXPECT_FALSE(FRegistry.Exists(PelloryWindowClass, title + QLatin1Char('x')));
    }
    // A slash or ".." that got through could have made a subfolder.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(InstanceLocks, UnusableFolderIsAnErrorNotAnotherInstance)
{
    // The registry is a temporary and already gone when the lock is tried, so the lock must work
    // without it. A plain false would read as "another instance is running", hence the exception.
    const auto lock = LockFileRegistry(FDir.filePath(QStringLiteral("missing")))
                          .CreateLock(TarnwickWindowClass, QString());
    EXPECT_THROW(lock->TryAcquire(), QuillonError);
}

TEST(InstanceLockFolders, TarnwickMachineWidePelloryPerSession)
{
    QTemporaryDir machine;
    QTemporaryDir session;
    // Declared after the folders, so the variables get their old values back before the folders
    // are removed.
    const EnvOverride lockDir("QUILLON_LOCK_DIR", machine.path().toLocal8Bit());
    const EnvOverride runtimeDir("XDG_RUNTIME_DIR", session.path().toLocal8Bit());

    InstanceLockFile tarnwick(LockFileRegistry().LockFilePath(TarnwickWindowClass, QString()));
    InstanceLockFile pellory(LockFileRegistry().LockFilePath(PelloryWindowClass, PelloryTitle));
    ASSERT_TRUE(tarnwick.TryAcquire());
    ASSERT_TRUE(pellory.TryAcquire());
    // The added slash keeps a sibling folder whose name merely begins the same from passing.
    EXPECT_TRUE(tarnwick.FilePath().startsWith(machine.path() + QLatin1Char('/')));
    EXPECT_TRUE(pellory.FilePath().startsWith(session.path() + QLatin1Char('/')));
    EXPECT_TRUE(WindowExists(TarnwickWindowClass, QString()));
    EXPECT_TRUE(WindowExists(PelloryWindowClass, PelloryTitle));

    tarnwick.Release();
    pellory.Release();
    EXPECT_FALSE(WindowExists(TarnwickWindowClass, QString()));
    EXPECT_FALSE(WindowExists(PelloryWindowClass, QString()));
}

TEST(InstanceLockFolders, MachineWideDefaultIsRunLock)
{
    const EnvOverride lockDir("QUILLON_LOCK_DIR", std::nullopt);
    EXPECT_EQ(LockFileRegistry::DefaultFolder(TarnwickWindowClass), "/run/lock");
}

// The service's lock never lands in the shared /run/lock, where anyone could hold it.
TEST(InstanceLockFolders, TheServiceLocksInItsOwnRuntimeFolder)
{
    // RUNTIME_DIRECTORY wins over QUILLON_LOCK_DIR, and of a colon-separated list the first entry
    // is taken: "/run/quillon-unit:/run/other" gives "/run/quillon-unit". With neither set the
    // fixed folder is used.
    const struct
    {
        std::optional<QByteArray> Runtime, LockDir;
        const char *Folder;
    } cases[] = {
        {std::nullopt, std::nullopt, "/run/quillon"},
        {std::nullopt, "/tmp/tests", "/tmp/tests"},
        {"/run/quillon-unit:/run/other", "/tmp/tests", "/run/quillon-unit"},
    };
    for (const auto &c : cases) {
        const EnvOverride runtime("RUNTIME_DIRECTORY", c.Runtime);
        const EnvOverride lockDir("QUILLON_LOCK_DIR", c.LockDir);
        EXPECT_EQ(LockFileRegistry::ServiceFolder(), QString::fromLatin1(c.Folder)) << c.Folder;
    }
}

} // namespace
