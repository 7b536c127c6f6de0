/*
 * Delivers mails by writing each as a file of its own into one folder, which the constructor makes
 * sure exists. Any failure is thrown, so a normal return means the file was committed.
 */
#include "usersvc/OutboxMailer.h"

#include "common/QuillonError.h"
#include "common/system/WholeFileCommit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

OutboxMailer::OutboxMailer(const QString &folder) : FFolder(folder)
{
    const QByteArray native = QFile::encodeName(folder);
    // Makes one level only, so a missing parent folder is an error.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw QuillonError(QStringLiteral("Cannot create the outbox %1: %2")
                               .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // mkdir also reports EEXIST for a plain file of that name.
    if (!QFileInfo(folder).isDir())
        throw QuillonError(QStringLiteral("The outbox %1 is not a folder").arg(folder));
}

void OutboxMailer::send(const MailMessage &message)
{
    // The UTC time first makes names sort by age; 16 random hex digits keep mails of the same
    // millisecond apart.
    const QString name =
        QStringLiteral("%1-%2.eml")
            .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz")))
            .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'));
    QSaveFile file(QDir(FFolder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        throw QuillonError(
            QStringLiteral("Cannot write to the outbox: %1").arg(file.errorString()));
    // Narrowed before the content is written, so the mail's text is at no time in a file with
    // wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray content = message.toRfc5322();
    file.write(content);
    if (const QString error = CommitWholeFile(file, content.size()); !error.isEmpty())
        throw QuillonError(QStringLiteral("Cannot write to the outbox: %1").arg(error));
}
