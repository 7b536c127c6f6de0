/*
 * Keeps account keys in a text file, one per line, and finds them by the number before the hyphen.
 * SequenceOf decides what counts as a key, both for text to be stored and for lines read back.
 * Nothing is cached: KeyFor reads the whole file, and Store reads it and writes it anew.
 */
#include "host/session/TAccountKeys.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "common/system/WholeFileCommit.h"
#include "host/session/TarnwickText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

constexpr int MinSecretLength = 16;

bool IsSecretChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

TAccountKeys::TAccountKeys(QString filePath) : FFilePath(std::move(filePath)) {}

std::optional<int> TAccountKeys::SequenceOf(const QString &key)
{
    const qsizetype hyphen = key.indexOf(u'-');
    // Rejects a missing hyphen (-1) and an empty number (0). In 12-ABCDEFGHIJKLMNOP the hyphen is
    // at 2 and 19 - 2 - 1 = 16 characters follow, just enough.
    if (hyphen <= 0 || key.size() - hyphen - 1 < MinSecretLength)
        return std::nullopt;
    for (qsizetype i = 0; i < hyphen; ++i) {
        if (key[i] < u'0' || key[i] > u'9')
            return std::nullopt;
    }
    for (qsizetype i = hyphen + 1; i < key.size(); ++i) {
        if (!IsSecretChar(key[i]))
            return std::nullopt;
    }
    // Digits alone can still be too large for an int: 99999999999 fails here.
    bool ok = false;
    const int sequence = QStringView(key).left(hyphen).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return sequence;
}

QString TAccountKeys::KeyFor(int sequence) const
{
    for (const QString &key : ReadKeys()) {
        if (SequenceOf(key) == sequence)
            return key;
    }
    return {};
}

void TAccountKeys::Store(const QString &key)
{
    const std::optional<int> sequence = SequenceOf(key);
    if (!sequence)
        throw QuillonError(LoadResText(quint16(TarnwickText::InvalidKey)));
    // Compared by number, not by text, so a key starting 007- replaces one starting 7-. Lines that
    // are no keys were skipped by ReadKeys and vanish with this rewrite.
    QStringList keys;
    for (const QString &stored : ReadKeys()) {
        if (SequenceOf(stored) != sequence)
            keys.append(stored);
    }
    keys.append(key);
    WriteKeys(keys);
}

QStringList TAccountKeys::ReadKeys() const
{
    QFile file(FFilePath);
    // A missing file means no keys yet; one that cannot be opened throws, so that Store does not
    // overwrite keys it could not read.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw QuillonError(QStringLiteral("Cannot read %1: %2").arg(FFilePath, file.errorString()));
    QStringList keys;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        const QString key = line.trimmed();
        if (SequenceOf(key))
            keys.append(key);
    }
    return keys;
}

void TAccountKeys::WriteKeys(const QStringList &keys) const
{
    QSaveFile file(FFilePath);
    // The temporary file gets the owner-only mode before any key is written into it.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw QuillonError(
            QStringLiteral("Cannot write %1: %2").arg(FFilePath, file.errorString()));
    QByteArray content;
    for (const QString &key : keys)
        content += key.toLatin1() + '\n';
    file.write(content);
    if (const QString error = CommitWholeFile(file, content.size()); !error.isEmpty())
        throw QuillonError(QStringLiteral("Cannot write %1: %2").arg(FFilePath, error));
}
