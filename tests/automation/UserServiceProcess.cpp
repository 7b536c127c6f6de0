/*
 * Drives the service binary as a child process. The database, the outbox and the port file lie in
 * FDir, so accounts and mails outlive a Stop and Start. Start learns the port from a file the
 * child writes and keeps it in FPort, so Host gives a usable address only after the first Start.
 * The child's stderr gathers in FLog, from which Operations parses its names.
 */
#include "tests/automation/UserServiceProcess.h"

#include "tests/automation/Waiting.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
constexpr int StartTimeoutMs = 20000;
}

UserServiceProcess::UserServiceProcess()
{
    FProcess.setProgram(Program());
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    EndWithTest(FProcess);
}

// Stops the child while FDir still exists, because the folder holding its open database is removed
// when the members are destroyed.
UserServiceProcess::~UserServiceProcess()
{
    Stop();
}

QString UserServiceProcess::Program()
{
    return qEnvironmentVariable("QUILLON_BINARY_DIR") + QStringLiteral("/usersvc/quillon-usersvc");
}

QString UserServiceProcess::AddAccount(const QString &domain, const QString &email,
                                       const QString &question, const QString &answer)
{
    QProcess add;
    EndWithTest(add);
    add.start(Program(), {QStringLiteral("add-account"), QStringLiteral("--db"),
                          FDir.filePath(QStringLiteral("accounts.db")), QStringLiteral("--domain"),
                          domain, QStringLiteral("--email"), email, QStringLiteral("--name"),
                          QStringLiteral("Owner"), QStringLiteral("--question"), question,
                          QStringLiteral("--answer"), QStringLiteral("-")});
    // The answer goes in through standard input, and closing the channel gives the child an end of
    // file so that it cannot wait for more.
    add.write(answer.toUtf8() + '\n');
    add.closeWriteChannel();
    EXPECT_TRUE(add.waitForFinished(StartTimeoutMs));
    EXPECT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
    return QString::fromUtf8(add.readAllStandardOutput()).trimmed();
}

void UserServiceProcess::Start()
{
    const QString portFile = FDir.filePath(QStringLiteral("port"));
    // A port file left by an earlier run would end the wait below at once, before the new process
    // has written its own.
    QFile::remove(portFile);
    // FPort is 0 on the first start, which lets the system pick a free port; later starts ask for
    // the port found then.
    FProcess.setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(FPort),
                           QStringLiteral("--db"), FDir.filePath(QStringLiteral("accounts.db")),
                           QStringLiteral("--outbox"), FDir.filePath(QStringLiteral("outbox")),
                           QStringLiteral("--port-file"), portFile});
    FProcess.start();
    ASSERT_TRUE(FProcess.waitForStarted(StartTimeoutMs)) << Program().toStdString();
    // A child that dies early also ends the wait, so the failure shows up at open() with its
    // stderr instead of as a timeout.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(portFile) || !Running(); }, StartTimeoutMs));
    QFile file(portFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "the user service did not start: " << FProcess.readAllStandardError().toStdString();
    // Text that is not a number gives 0, which the next check refuses.
    FPort = quint16(file.readAll().trimmed().toUInt());
    ASSERT_NE(FPort, 0);
}

void UserServiceProcess::Stop()
{
    if (!Running())
        return;
    // Starting the same QProcess again drops unread output, so the log is saved first.
    FLog += FProcess.readAllStandardError();
    FProcess.terminate();
    if (!FProcess.waitForFinished(StartTimeoutMs))
        FProcess.kill();
    FProcess.waitForFinished();
}

QString UserServiceProcess::Host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(FPort);
}

QStringList UserServiceProcess::Operations()
{
    // FLog is kept and matched afresh on each call, so a line split between two reads is found
    // once its rest has arrived.
    FLog += FProcess.readAllStandardError();
    // "quillon-usersvc: GetUserInfo seq=3 ok"
    static const QRegularExpression line(QStringLiteral("^quillon-usersvc: (\\w+) seq="),
                                         QRegularExpression::MultilineOption);
    QStringList names;
    for (const QRegularExpressionMatch &m : line.globalMatch(QString::fromUtf8(FLog))) {
        // The mailer logs each sent mail in the same form, whenever its thread gets to it; a
        // mail is not a call, and its line may fall after any later call's.
        if (m.captured(1) != u"Mail")
            names << m.captured(1);
    }
    return names;
}

void UserServiceProcess::ClearOperations()
{
    // Lines already waiting in QProcess must be drained too, or the next Operations call would
    // report them.
    FLog += FProcess.readAllStandardError();
    FLog.clear();
}

QStringList UserServiceProcess::Mails() const
{
    QStringList texts;
    const QDir outbox(FDir.filePath(QStringLiteral("outbox")));
    for (const QString &name : outbox.entryList(QDir::Files, QDir::Name)) {
        QFile file(outbox.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            texts << QString::fromUtf8(file.readAll());
    }
    return texts;
}
