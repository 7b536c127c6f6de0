#include "usersvc/MailQuota.h"

namespace {
constexpr qint64 Hour = 3600;

void dropOld(QList<qint64> &times, qint64 now)
{
    times.removeIf([now](qint64 t) { return now - t >= Hour || t > now; });
}

template <typename Key> void pruneAll(QHash<Key, QList<qint64>> &sent, qint64 now)
{
    for (auto it = sent.begin(); it != sent.end();) {
        dropOld(it.value(), now);
        it = it->isEmpty() ? sent.erase(it) : std::next(it);
    }
}

template <typename Key>
qsizetype recent(QHash<Key, QList<qint64>> &sent, const Key &key, qint64 now)
{
    const auto it = sent.find(key);
    if (it == sent.end())
        return 0;
    dropOld(it.value(), now);
    return it->size();
}
} // namespace

QString MailQuota::mailbox(const QString &address)
{
    const QString lower = address.trimmed().toLower();
    const qsizetype at = lower.lastIndexOf(u'@');
    const qsizetype plus = lower.indexOf(u'+');
    if (at > 0 && plus > 0 && plus < at)
        return lower.left(plus) + lower.mid(at);
    return lower;
}

MailQuota::Verdict MailQuota::check(qint64 sequence, const QString &recipient, qint64 now)
{
    if (sequence > 0 && recent(FByAccount, sequence, now) >= FPerAccount)
        return Verdict::AccountFull;
    if (recent(FByRecipient, mailbox(recipient), now) >= FPerRecipient)
        return Verdict::RecipientFull;
    return Verdict::Allowed;
}

MailQuota::Verdict MailQuota::take(qint64 sequence, const QString &recipient, qint64 now)
{
    const Verdict verdict = check(sequence, recipient, now);
    if (verdict != Verdict::Allowed)
        return verdict;
    if (sequence > 0)
        FByAccount[sequence].append(now);
    FByRecipient[mailbox(recipient)].append(now);
    return verdict;
}

void MailQuota::prune(qint64 now)
{
    pruneAll(FByAccount, now);
    pruneAll(FByRecipient, now);
}
