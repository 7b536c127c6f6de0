#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The account keys of the stored accounts, one file beside UserProfile.xml that only the owner
// can read. A key is "<sequence>-<secret>"; the sequence names the account.
class TAccountKeys
{
public:
    explicit TAccountKeys(QString filePath);

    // The account sequence number that a key names, or none when the text is not a key.
    static std::optional<int> SequenceOf(const QString &key);

    // The stored key of an account, empty when there is none.
    QString KeyFor(int sequence) const;

    // Stores the key for the account it names, replacing that account's previous key.
    void Store(const QString &key);

    const QString &FilePath() const { return FFilePath; }

private:
    QStringList ReadKeys() const;
    void WriteKeys(const QStringList &keys) const;

    QString FFilePath;
};
