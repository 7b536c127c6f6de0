/*
 * Checks how the install path and other machine-wide settings are read from a conf file, and how
 * the application folder and the service platform are found from the environment. The
 * MachineFolder tests write Brevant/Quillon.conf under a temporary folder, point a
 * MachineSettingsStore at it and compare what GetInstallPath returns. The remaining tests need no
 * file: they check the mapping from a registry-style key to a file name, and the results that
 * depend on environment variables, which they set or clear through EnvOverride locals.
 */
#include "common/Common.h"
#include "common/QuillonError.h"
#include "common/system/MachineSettingsStore.h"
#include "tests/common/EnvOverride.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MachineFolder : public ::testing::Test
{
protected:
    QString ConfFile() const { return FDir.path() + QStringLiteral("/Brevant/Quillon.conf"); }

    // Returns void because the gtest ASSERT macros need a void function. The file is flushed and
    // closed when it goes out of scope, so a reader started afterwards sees the whole content.
    void WriteConf(const QByteArray &content) const
    {
        ASSERT_TRUE(QDir().mkpath(FDir.path() + QStringLiteral("/Brevant")));
        QFile file(ConfFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Hidden entries are included so that a lock or temporary file left by a reader would show up.
    // Names carry their folder, as in "/Brevant" and "Brevant/Quillon.conf", and a folder that
    // does not exist adds nothing.
    QStringList FilesInFolder() const
    {
        QStringList files;
        const QDir root(FDir.path());
        for (const QString &dir : {QString(), QStringLiteral("Brevant")})
            for (const QString &name :
                 QDir(root.filePath(dir))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                files << dir + QLatin1Char('/') + name;
        return files;
    }

    QTemporaryDir FDir;
};

struct InstallPathCase
{
    const char *name;
    QByteArray conf;
    QString expected;
};

TEST_F(MachineFolder, InstallPathFromConfFile)
{
    // A path without a final slash gets one and a path with one is left alone, but an empty or
    // missing value must stay empty: a lone "/" would name the root folder. Keys before any
    // section header count as [General] in the ini format.
    const InstallPathCase cases[] = {
        {"folder gets a slash", "[General]\nInstall Path=/opt/Apps/Q\n", "/opt/Apps/Q/"},
        {"slash kept", "[General]\nInstall Path=/opt/Apps/Q/\n", "/opt/Apps/Q/"},
        {"spaces in folder", "[General]\nInstall Path=/opt/My Apps/Q\n", "/opt/My Apps/Q/"},
        {"no section header", "Install Path=/srv/quillon\n", "/srv/quillon/"},
        {"quoted", "[General]\nInstall Path=\"/opt/a, b\"\n", "/opt/a, b/"},
        {"empty value stays empty", "[General]\nInstall Path=\n", ""},
        {"value missing", "[General]\nOther=/opt/q\n", ""},
        {"empty file", "", ""},
    };
    for (const InstallPathCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ConfFile());
        WriteConf(c.conf);
        EXPECT_EQ(GetInstallPath(MachineSettingsStore(FDir.path())), c.expected);
    }
}

TEST_F(MachineFolder, ValueWrittenByQSettingsIsRead)
{
    ASSERT_TRUE(QDir().mkpath(FDir.path() + QStringLiteral("/Brevant")));
    {
        // The inner block matters: QSettings writes to disk at the latest when it is destroyed, so
        // the writer must be gone before the read. It also escapes the space in the key as
        // Install%20Path, a spelling the handwritten cases do not cover.
        QSettings writer(ConfFile(), QSettings::IniFormat);
        writer.setValue(InstallPathValue, QStringLiteral("/opt/quillon"));
    }
    EXPECT_EQ(GetInstallPath(MachineSettingsStore(FDir.path())), "/opt/quillon/");
}

TEST_F(MachineFolder, MissingKeyGivesEmptyAndCreatesNothing)
{
    const QStringList before = FilesInFolder();
    EXPECT_EQ(GetInstallPath(MachineSettingsStore(FDir.path())), "");
    // A base folder that does not exist must not be created by the read either; "/absent" would
    // appear in the second listing.
    EXPECT_EQ(GetInstallPath(MachineSettingsStore(FDir.path() + QStringLiteral("/absent"))), "");
    EXPECT_EQ(FilesInFolder(), before);
}

// Compares both the listing and the bytes, so a reader that rewrites the file in its own
// formatting fails even if the value survives.
TEST_F(MachineFolder, ReadingLeavesTheFileAlone)
{
    const QByteArray content = "[General]\nInstall Path=/opt/q\n";
    WriteConf(content);
    const QStringList before = FilesInFolder();
    EXPECT_EQ(GetInstallPath(MachineSettingsStore(FDir.path())), "/opt/q/");
    EXPECT_EQ(FilesInFolder(), before);
    QFile file(ConfFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(MachineFolder, ValueThatIsNotTextIsAnError)
{
    // The unquoted comma turns the last value into a string list, whereas the quoted "/opt/a, b"
    // in the earlier test stays one string. Such values must raise QuillonError rather than be
    // read as empty or joined.
    const QByteArray notText[] = {
        "[General]\nInstall Path=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n",
        "[General]\nInstall Path=@ByteArray(abc)\n",
        "[General]\nInstall Path=/opt/a, /opt/b\n", // a list, as a multi-string value would be
    };
    for (const QByteArray &conf : notText) {
        SCOPED_TRACE(conf.constData());
        QFile::remove(ConfFile());
        WriteConf(conf);
        EXPECT_THROW(GetInstallPath(MachineSettingsStore(FDir.path())), QuillonError);
    }
}

TEST_F(MachineFolder, PlainFormReadsTheFolderNamedByTheEnvironment)
{
    WriteConf("[General]\nInstall Path=/opt/from-env\n");
    const EnvOverride machine("QUILLON_MACHINE_DIR", FDir.path().toLocal8Bit());
    EXPECT_EQ(GetInstallPath(), "/opt/from-env/");
    // The raw read returns the text as stored; the final slash is added by GetInstallPath.
    EXPECT_EQ(ReadRegString(MachineSettingsStore(), QuillonRegKey, InstallPathValue),
              "/opt/from-env");
}

// The SOFTWARE part is dropped, the middle parts become folders and the last one gets ".conf". A
// key with nothing after SOFTWARE, or with ".." in it, maps to an empty file name, and reading
// through such a key gives an empty string.
TEST(MachineSettingsStore, KeyPathNamesAFileInsideTheFolder)
{
    const MachineSettingsStore store(QStringLiteral("/m"));
    EXPECT_EQ(store.KeyFile(QuillonRegKey), "/m/Brevant/Quillon.conf");
    EXPECT_EQ(store.KeyFile(QStringLiteral("SOFTWARE\\Brevant\\Quillon")),
              "/m/Brevant/Quillon.conf");
    EXPECT_EQ(store.KeyFile(QStringLiteral("\\SOFTWARE\\")), "");
    EXPECT_EQ(store.KeyFile(QStringLiteral("\\SOFTWARE\\..\\..\\etc\\passwd")), "");
    EXPECT_EQ(MachineSettingsStore(QStringLiteral("/m"))
                  .ReadString(QStringLiteral("\\SOFTWARE\\..\\x\\"), InstallPathValue),
              "");
}

TEST(MachineSettingsStore, DefaultFolderIsEtcXdg)
{
    const EnvOverride machine("QUILLON_MACHINE_DIR", std::nullopt);
    EXPECT_EQ(MachineSettingsStore::DefaultFolder(), "/etc/xdg");
}

// The result ends in exactly one slash, whether or not the override already has one.
TEST(AppPath, FolderOfTheExecutableOrTheOverride)
{
    {
        const EnvOverride app("QUILLON_APP_DIR", std::nullopt);
        EXPECT_EQ(GetAppPath(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }
    {
        const EnvOverride app("QUILLON_APP_DIR", QByteArray("/opt/quillon"));
        EXPECT_EQ(GetAppPath(), "/opt/quillon/");
    }
    {
        const EnvOverride app("QUILLON_APP_DIR", QByteArray("/opt/quillon/"));
        EXPECT_EQ(GetAppPath(), "/opt/quillon/");
    }
}

TEST(Platform, ServiceManagerSocketMeansServicesExist)
{
    const EnvOverride notify("NOTIFY_SOCKET", QByteArray("/run/systemd/notify"));
    EXPECT_TRUE(IsNTPlatform());
}

} // namespace
