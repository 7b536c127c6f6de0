/*
 * Checks where the program keeps its state and profiles, and how PrepareStateFolder fills the
 * state folder from the installation folder. The path tests set environment variables and the run
 * mode and compare the folder that comes out. The others build an "install" and a "state" folder
 * under one temporary root, run PrepareStateFolder and look at contents, permissions and what is
 * left behind. An empty string from PrepareStateFolder means success, other text means failure.
 */
#include "common/Common.h"
#include "tests/common/EnvOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives "<missing>", which keeps it apart from a file that is there
// but empty.
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, so a test can name a file in a folder that does not exist yet.
void Write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

// Qt reports the rights of the current user beside those of the owner. The tests own the files
// they create, so both pairs of flags are expected.
const QFile::Permissions OwnerOnly =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

class StateFolderTest : public ::testing::Test
{
protected:
    // The run mode is process-wide, so a test that switches to Service must not leave it set for
    // the next one.
    void TearDown() override { SetRunMode(TRunMode::Application); }
    // Without a name this gives the folder with its final slash, the form that lets a file name be
    // appended directly.
    QString Install(const QString &name = {}) const { return Root.filePath("install/" + name); }
    QString State(const QString &name = {}) const { return Root.filePath("state/" + name); }
    // The two files belong together: the key line starts with 7, the Sequence of the one user in
    // the profile.
    void WritePair()
    {
        Write(Install("UserProfile.xml"), "<Users><User Sequence=\"7\"/></Users>");
        Write(Install("AccountKeys"), "7-secret\n");
    }

    QTemporaryDir Root;
};

TEST_F(StateFolderTest, EachRunModeFindsItsFolderAndTheAppDirOverridesBoth)
{
    const QByteArray base = Root.path().toLocal8Bit();
    // The overrides are named locals because they have to last through the checks below. Variables
    // that could win over the one being tested are cleared first, so the machine's own environment
    // cannot change the result.
    const EnvOverride app("QUILLON_APP_DIR", std::nullopt);
    const EnvOverride xdg("XDG_CONFIG_HOME", base + "/config");
    const EnvOverride state("QUILLON_STATE_DIR", std::nullopt);
    const EnvOverride systemd("STATE_DIRECTORY", std::nullopt);

    SetRunMode(TRunMode::Application);
    EXPECT_EQ(GetStatePath(), Root.path() + "/config/quillon/");
    SetRunMode(TRunMode::Service);
    EXPECT_EQ(GetStatePath(), QStringLiteral("/var/lib/quillon/"));
    {
        // STATE_DIRECTORY may hold several folders separated by colons, as systemd passes them;
        // the first one counts. QUILLON_STATE_DIR, set next, wins over it.
        const EnvOverride given("STATE_DIRECTORY", base + "/unit:" + base + "/other");
        EXPECT_EQ(GetStatePath(), Root.path() + "/unit/");
        const EnvOverride overridden("QUILLON_STATE_DIR", base + "/tests");
        EXPECT_EQ(GetStatePath(), Root.path() + "/tests/");
        EXPECT_EQ(GetUserProfilePath(), Root.path() + "/tests/UserProfile.xml");
        EXPECT_EQ(GetAccountKeysPath(), Root.path() + "/tests/AccountKeys");
    }
    // QUILLON_APP_DIR gives the same folder in both run modes, so neither the XDG folder nor
    // /var/lib is used.
    const EnvOverride oneFolder("QUILLON_APP_DIR", base + "/one");
    for (const TRunMode mode : {TRunMode::Application, TRunMode::Service}) {
        SetRunMode(mode);
        EXPECT_EQ(GetStatePath(), Root.path() + "/one/");
    }
}

TEST_F(StateFolderTest, TheOperatorsAppProfileWinsOverTheInstalledDefault)
{
    const QByteArray base = Root.path().toLocal8Bit();
    const EnvOverride app("QUILLON_APP_DIR", std::nullopt);
    const EnvOverride config("QUILLON_CONFIG_DIR", base + "/etc");
    // As long as etc/AppProfile.xml does not exist the installed one is named, so the choice
    // depends on the file being there and not just on the folder being set.
    EXPECT_EQ(GetAppProfilePath(), GetAppPath() + "AppProfile.xml");
    Write(Root.filePath("etc/AppProfile.xml"), "<Application/>");
    EXPECT_EQ(GetAppProfilePath(), Root.path() + "/etc/AppProfile.xml");
    // Tests and ./run keep everything in one folder, whatever the machine has in /etc.
    const EnvOverride oneFolder("QUILLON_APP_DIR", base + "/one");
    EXPECT_EQ(GetAppProfilePath(), Root.path() + "/one/AppProfile.xml");
}

// A UserProfile.xml without AccountKeys beside it is a shipped default and is copied, whereas the
// pair in the next test is moved. The missing keys file is created empty.
TEST_F(StateFolderTest, AnEmptyStateFolderGetsPrivateProfilesFromTheDefaults)
{
    Write(Install("UserProfile.xml"), "<Users/>");
    Write(Install("AppProfile.xml"), "<Application/>");
    ASSERT_EQ(PrepareStateFolder(Install(), State()), QString());
    EXPECT_EQ(Read(State("UserProfile.xml")), "<Users/>");
    EXPECT_EQ(Read(State("AccountKeys")), "");
    for (const char *name : {"UserProfile.xml", "AccountKeys"})
        EXPECT_EQ(QFileInfo(State(name)).permissions(), OwnerOnly) << name;
    // The folder must be closed to group and others as well, so that they cannot list what is in
    // it.
    EXPECT_EQ(QFileInfo(State()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // The defaults stay where they are; the operator's settings are never copied.
    EXPECT_EQ(Read(Install("UserProfile.xml")), "<Users/>");
    EXPECT_FALSE(QFileInfo::exists(State("AppProfile.xml")));

    // Without an installed default there is still an empty profile to start from.
    QDir(State()).removeRecursively();
    QFile::remove(Install("UserProfile.xml"));
    ASSERT_EQ(PrepareStateFolder(Install(), State()), QString());
    EXPECT_TRUE(Read(State("UserProfile.xml")).contains("<Users>"));
}

TEST_F(StateFolderTest, APairInTheInstallationFolderIsMovedOnce)
{
    WritePair();
    ASSERT_EQ(PrepareStateFolder(Install(), State()), QString());
    EXPECT_EQ(Read(State("UserProfile.xml")), "<Users><User Sequence=\"7\"/></Users>");
    EXPECT_EQ(Read(State("AccountKeys")), "7-secret\n");
    EXPECT_EQ(QFileInfo(State("AccountKeys")).permissions(), OwnerOnly);
    EXPECT_FALSE(QFileInfo::exists(Install("UserProfile.xml")));
    EXPECT_FALSE(QFileInfo::exists(Install("AccountKeys")));

    // Once moved, the state folder's own files are what counts.
    Write(Install("UserProfile.xml"), "<Users/>");
    Write(Install("AccountKeys"), "8-other\n");
    ASSERT_EQ(PrepareStateFolder(Install(), State()), QString());
    EXPECT_EQ(Read(State("AccountKeys")), "7-secret\n");
    EXPECT_TRUE(QFileInfo::exists(Install("AccountKeys")));
}

TEST_F(StateFolderTest, AFailedMoveLeavesThePairWhereItWas)
{
    // Root writes any folder whatever its mode, so the destination is made unusable instead.
    const struct
    {
        const char *What;
        bool FolderBlocked;
    } cases[] = {{"the state folder cannot be made", true}, {"the keys cannot be written", false}};
    // Both cases share one root, so each pass clears the state folder and writes the pair again.
    for (const auto &c : cases) {
        QDir(State()).removeRecursively();
        WritePair();
        QString state = State();
        if (c.FolderBlocked) {
            // A plain file stands where a parent folder is needed, so "blocked/state/" cannot be
            // created, not even by root.
            Write(Root.filePath("blocked"), "a file");
            state = Root.filePath("blocked/state/");
        } else {
            // Writing "inside" makes AccountKeys a folder, so no file of that name can be written
            // there although the state folder itself is usable.
            Write(State("AccountKeys/inside"), "");
        }
        // Checks that an error is reported, not its wording.
        EXPECT_NE(PrepareStateFolder(Install(), state), QString()) << c.What;
        EXPECT_EQ(Read(Install("UserProfile.xml")), "<Users><User Sequence=\"7\"/></Users>")
            << c.What;
        EXPECT_EQ(Read(Install("AccountKeys")), "7-secret\n") << c.What;
        // Nothing half-moved that would count as done at the next start.
        EXPECT_FALSE(QFileInfo::exists(state + "UserProfile.xml")) << c.What;
    }
}

} // namespace
