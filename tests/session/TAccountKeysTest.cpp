/*
 * Checks the store that keeps one key per account in a text file, first the key form it accepts
 * and then what Store and KeyFor do with the file itself. The file tests run in a temporary folder
 * of their own and compare three views: what KeyFor answers, the raw bytes, and the permission
 * bits. The last two tests make storing fail, through a folder in the file's place and through a
 * file size limit, and check what the error says and what survives.
 */
#include "host/session/TAccountKeys.h"

#include "common/QuillonError.h"
#include "tests/support/FileMode.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

// A key is a decimal number that fits a 32-bit int, one hyphen, then at least 16 characters from
// 0-9 and A-Z. Leading zeros are dropped, so 0012 names account 12, while 2147483648 is one past
// the largest int and names none. Nothing is trimmed: a leading space or a trailing newline spoils
// the key.
TEST(TAccountKeysTest, OnlyTheKeyFormNamesAnAccount)
{
    struct Row
    {
        const char *key;
        std::optional<int> sequence;
    };
    const Row rows[] = {
        {"12-ABCDEFGHIJKLMNOP", 12},
        {"7-0123456789ABCDEFGHIJ", 7},
        {"0012-ABCDEFGHIJKLMNOP", 12},
        {"2147483647-ABCDEFGHIJKLMNOP", 2147483647},
        {"", std::nullopt},
        {"12-ABCDEFGHIJKLMNO", std::nullopt}, // 15 characters
        {"-ABCDEFGHIJKLMNOP", std::nullopt},
        {"12ABCDEFGHIJKLMNOP", std::nullopt},
        {"+12-ABCDEFGHIJKLMNOP", std::nullopt},
        {"-12-ABCDEFGHIJKLMNOP", std::nullopt},
        {"12-abcdefghijklmnop", std::nullopt},
        {"12-ABCDEFGH-JKLMNOPQ", std::nullopt},
        {"12-ABCDEFGHIJKLMNOP\n", std::nullopt},
        {" 12-ABCDEFGHIJKLMNOP", std::nullopt},
        {"2147483648-ABCDEFGHIJKLMNOP", std::nullopt},
        {"12-ABCDEFGHIJKLMNÖP", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TAccountKeys::SequenceOf(QString::fromUtf8(row.key)), row.sequence) << row.key;
}

TEST(TAccountKeysTest, StoreKeepsOneOwnerOnlyKeyPerAccount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AccountKeys"));
    TAccountKeys keys(path);
    EXPECT_EQ(keys.KeyFor(12), QString()) << "no file yet";

    keys.Store(QStringLiteral("12-AAAAAAAAAAAAAAAA"));
    keys.Store(QStringLiteral("7-BBBBBBBBBBBBBBBB"));
    // Account 12 is stored a second time, so this key must replace the first one and leave the key
    // of account 7 alone.
    keys.Store(QStringLiteral("12-CCCCCCCCCCCCCCCC"));

    EXPECT_EQ(keys.KeyFor(12), QStringLiteral("12-CCCCCCCCCCCCCCCC"));
    EXPECT_EQ(keys.KeyFor(7), QStringLiteral("7-BBBBBBBBBBBBBBBB"));
    EXPECT_EQ(keys.KeyFor(1), QString());
    EXPECT_EQ(FileMode(path), 0600);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("AAAA")) << "the replaced key is gone";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"AccountKeys"})
        << "no temporary file is left behind";
}

TEST(TAccountKeysTest, RewriteTightensAWideFileAndSkipsJunk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AccountKeys"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The one valid line ends in CR LF, so the reader has to drop the CR. The later "5-short"
        // has the right number but too few characters, and must not displace the valid key of
        // account 5.
        file.write("garbage\n\n5-DDDDDDDDDDDDDDDD\r\n5-short\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                            QFile::ReadOther);
    }
    TAccountKeys keys(path);
    EXPECT_EQ(keys.KeyFor(5), QStringLiteral("5-DDDDDDDDDDDDDDDD"));

    keys.Store(QStringLiteral("6-EEEEEEEEEEEEEEEE"));
    EXPECT_EQ(FileMode(path), 0600);
    EXPECT_EQ(keys.KeyFor(5), QStringLiteral("5-DDDDDDDDDDDDDDDD"));
    EXPECT_EQ(keys.KeyFor(6), QStringLiteral("6-EEEEEEEEEEEEEEEE"));
}

TEST(TAccountKeysTest, FailuresNameNoKey)
{
    QTemporaryDir dir;
    // The key has a valid form, so the refusal comes from the file and not from the form check.
    const QString secret = QStringLiteral("9-SECRETSECRETSECRET");
    // A folder in place of the file: neither reading nor writing can succeed.
    const QString path = dir.filePath(QStringLiteral("AccountKeys"));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/sub")));
    TAccountKeys keys(path);
    try {
        keys.Store(secret);
        ADD_FAILURE() << "stored into a folder";
    } catch (const QuillonError &error) {
        EXPECT_FALSE(error.message().contains(QStringLiteral("SECRET")));
    }
    EXPECT_THROW(keys.Store(QStringLiteral("not a key")), QuillonError);
}

TEST(TAccountKeysTest, AWriteCutShortKeepsEveryStoredKey)
{
    QTemporaryDir dir;
    TAccountKeys keys(dir.filePath(QStringLiteral("AccountKeys")));
    // The 20 keys take 9 x 18 + 11 x 19 = 371 characters even without line ends, well above the
    // 64-byte limit set below.
    for (int sequence = 1; sequence <= 20; ++sequence)
        keys.Store(QStringLiteral("%1-AAAAAAAAAAAAAAAA").arg(sequence));
    QFile file(keys.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // A file size limit cuts the rewrite short, for root as well.
    bool failed = false;
    {
        // The inner block ends the limit's lifetime before the checks that follow.
        const TFileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        try {
            keys.Store(QStringLiteral("21-BBBBBBBBBBBBBBBB"));
        } catch (const QuillonError &) {
            failed = true;
        }
    }

    EXPECT_TRUE(failed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte equality shows that the old file was not truncated or partly overwritten by the failed
    // rewrite.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(keys.KeyFor(20), QStringLiteral("20-AAAAAAAAAAAAAAAA"));
}
