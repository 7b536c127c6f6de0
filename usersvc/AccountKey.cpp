/*
 * Makes, writes and reads account keys of the form sequence-secret, and compares texts without
 * stopping at the first difference.
 */
#include "usersvc/AccountKey.h"

#include <QRandomGenerator>

namespace {
const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// 26 letters and 10 digits; the array's closing zero is not counted, so bounded gives indexes 0 to
// 35.
constexpr int AlphabetSize = 36;

bool isSecretChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
} // namespace

QString AccountKey::generateSecret()
{
    QString secret;
    secret.reserve(SecretLength);
    auto *random = QRandomGenerator::system();
    for (int i = 0; i < SecretLength; ++i)
        secret.append(QLatin1Char(Alphabet[random->bounded(AlphabetSize)]));
    return secret;
}

QString AccountKey::format(qint64 sequence, const QString &secret)
{
    return QString::number(sequence) + u'-' + secret;
}

// The outputs are written only once every check has passed, so a false return leaves them alone.
bool AccountKey::parse(const QString &key, qint64 *sequence, QString *secret)
{
    const qsizetype dash = key.indexOf(u'-');
    // Rejects a missing dash (-1) and an empty sequence. Up to 18 digits always fit a qint64.
    if (dash <= 0 || dash > 18)
        return false;
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    for (qsizetype i = 0; i < dash; ++i)
        if (!key.at(i).isDigit() || key.at(i).unicode() > 127)
            return false;
    const QStringView secretPart = QStringView(key).mid(dash + 1);
    if (secretPart.size() < MinSecretLength || secretPart.size() > 256)
        return false;
    for (QChar c : secretPart)
        if (!isSecretChar(c))
            return false;
    bool ok = false;
    const qint64 seq = QStringView(key).left(dash).toLongLong(&ok);
    if (!ok || seq <= 0)
        return false;
    *sequence = seq;
    *secret = secretPart.toString();
    return true;
}

bool AccountKey::equalConstantTime(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Walk the longer text whole so the time tells nothing about the shared prefix.
    const qsizetype n = std::max(x.size(), y.size());
    // Unequal lengths set bits at once: sizes 1 and 2 give 3, so the zeros that stand in for the
    // shorter text's missing bytes cannot make the two equal.
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char cx = i < x.size() ? uchar(x.at(i)) : 0;
        const unsigned char cy = i < y.size() ? uchar(y.at(i)) : 0;
        diff |= unsigned(cx ^ cy);
    }
    return diff == 0;
}
