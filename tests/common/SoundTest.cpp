/*
 * Checks that sound files are played when they exist, that names are made absolute first, and that
 * the real player does not block. Most tests pass PlaySoundFile a RecordingPlayer, which notes the
 * path it is handed instead of making a sound, so the fixture's list shows what would have been
 * heard. One test installs such a recorder as the process-wide player, and the last one uses
 * CanberraSoundPlayer itself.
 */
#include "common/CanberraSoundPlayer.h"
#include "common/Common.h"
#include "common/Media.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Does not own the list, which must outlive the player; in the fixture the list is declared first
// and so destroyed last.
class RecordingPlayer : public ISoundPlayer
{
public:
    explicit RecordingPlayer(QStringList *played) : FPlayed(played) {}
    void Play(const QString &absolutePath) override { FPlayed->append(absolutePath); }

private:
    QStringList *FPlayed;
};

// A short silent 8 kHz mono PCM wave.
void WriteWave(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataSize = 1600;
    out.writeRawData("RIFF", 4);
    // The RIFF size counts what follows the first 8 bytes: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data header, so 36 + 1600 = 1636.
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    // Format chunk of 16 bytes: PCM, one channel, 8000 samples a second, 8000 * 2 = 16000 bytes a
    // second, 2 bytes a frame, 16 bits a sample. The 1600 data bytes therefore last a tenth of a
    // second.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    out.writeRawData(QByteArray(dataSize, '\0').constData(), dataSize);
}

class SoundFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FWave = FDir.filePath(QStringLiteral("Click.wav"));
        WriteWave(FWave);
    }

    QTemporaryDir FDir;
    QString FWave;
    QStringList FPlayed;
    RecordingPlayer FPlayer{&FPlayed};
};

TEST_F(SoundFiles, OnlyExistingFilesArePlayed)
{
    PlaySoundFile(FPlayer, QString());
    PlaySoundFile(FPlayer, FDir.filePath(QStringLiteral("Over.wav")));
    EXPECT_TRUE(FPlayed.isEmpty());
    PlaySoundFile(FPlayer, FWave);
    EXPECT_EQ(FPlayed, QStringList{FWave});
}

TEST_F(SoundFiles, RelativeNameIsTakenFromTheCurrentFolder)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(FDir.path()));
    PlaySoundFile(FPlayer, QStringLiteral("Click.wav"));
    // The current folder belongs to the whole process, so it is put back before the temporary one
    // is removed.
    QDir::setCurrent(previous);
    EXPECT_EQ(FPlayed, QStringList{QDir(FDir.path()).absoluteFilePath("Click.wav")});
}

TEST_F(SoundFiles, PlainFormUsesTheInstalledPlayer)
{
    std::unique_ptr<ISoundPlayer> previous =
        InstallSoundPlayer(std::make_unique<RecordingPlayer>(&FPlayed));
    PlaySoundFile(FWave);
    // The recorder points at this fixture's list, so the earlier player has to be back before the
    // fixture is destroyed.
    InstallSoundPlayer(std::move(previous));
    EXPECT_EQ(FPlayed, QStringList{FWave});
}

// Whether or not the machine has a sound device, playing returns at once and never fails.
TEST_F(SoundFiles, SystemPlayerNeverHoldsUpTheCaller)
{
    QElapsedTimer timer;
    timer.start();
    {
        CanberraSoundPlayer player;
        for (int i = 0; i < 50; ++i)
            PlaySoundFile(player, FWave);
        // The file does not exist yet, so this call is dropped before it reaches the player. The
        // next line creates it empty, and Play is then called directly with something that is not
        // a wave.
        PlaySoundFile(player, FDir.filePath(QStringLiteral("broken.wav")));
        QFile(FDir.filePath(QStringLiteral("broken.wav"))).open(QIODevice::WriteOnly);
        player.Play(FDir.filePath(QStringLiteral("broken.wav")));
        // Measured while the player is still alive, so time spent in its destructor is not
        // counted.
        EXPECT_LT(timer.elapsed(), 5000);
    }
    PlaySoundFile(FWave);
}

} // namespace
