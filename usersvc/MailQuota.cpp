/*
 * Checks two hourly quotas, per account and per mailbox, and records a mail only when both have
 * room.
 */
#include "usersvc/MailQuota.h"

#include "usersvc/HourlyCount.h"

QString MailQuota::mailbox(const QString &address)
{
    const QString lower = address.trimmed().toLower();
    const qsizetype at = lower.lastIndexOf(u'@');
    const qsizetype plus = lower.indexOf(u'+');
    // "Ann+news@Host" becomes "ann@host". A plus at the very start is kept, since cutting there
    // would leave no local part.
    if (at > 0 && plus > 0 && plus < at)
        return lower.left(plus) + lower.mid(at);
    return lower;
}

MailQuota::Verdict MailQuota::check(qint64 sequence, const QString &recipient, qint64 now)
{
    using namespace HourlyCount;
    // A sequence of 0 or less stands for no account, so only the recipient's quota applies. With a
    // quota of 5, the fifth mail passes and the sixth is refused.
    if (sequence > 0 &&
        recent(*FSql, MailForAccount, QString::number(sequence), now) >= FPerAccount)
        return Verdict::AccountFull;
    if (recent(*FSql, MailToRecipient, mailbox(recipient), now) >= FPerRecipient)
        return Verdict::RecipientFull;
    return Verdict::Allowed;
}

MailQuota::Verdict MailQuota::take(qint64 sequence, const QString &recipient, qint64 now)
{
    using namespace HourlyCount;
    const Verdict verdict = check(sequence, recipient, now);
    if (verdict != Verdict::Allowed)
        return verdict;
    if (sequence > 0)
        add(*FSql, MailForAccount, QString::number(sequence), now);
    add(*FSql, MailToRecipient, mailbox(recipient), now);
    return verdict;
}

void MailQuota::prune(qint64 now)
{
    HourlyCount::prune(*FSql, now);
}
