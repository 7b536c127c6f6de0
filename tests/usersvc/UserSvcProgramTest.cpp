// The executable: command line, private files, logging, clean stop.
#include "common/QuillonError.h"
#include "host/soap/IUserOperation.h"
#include "host/soap/UserSoapFace.h"
#include "tests/support/FileMode.h"
#include "tests/usersvc/UserSvcHarness.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Tests the installed behaviour of the executable, found through QUILLON_BINARY_DIR. One test
// creates an account with add-account, then runs the service on the same database, makes calls as
// a client and stops it, checking file modes and log text on the way. The other feeds it command
// lines it must refuse. runOnce serves commands that end by themselves; the long-running service
// gets its own QProcess, since its port has to be read from the log while it runs.
QString program()
{
    return QString::fromLocal8Bit(qgetenv("QUILLON_BINARY_DIR")) +
           QStringLiteral("/usersvc/quillon-usersvc");
}

// Standard output and standard error are kept apart, because the key is printed on the first and
// must not be mixed with messages.
struct ProgramRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end, for up to 30 seconds. Closing the write channel after the input
// gives the program an end of file, so one that reads standard input does not wait for more.
ProgramRun runOnce(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program(), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(UserSvcProgramTest, ServesLogsAndStopsCleanly)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("svc.sqlite"));
    const QString outbox = dir.filePath(QStringLiteral("mail"));
    const QString answer = QStringLiteral("correct horse");

    // The dash given as the answer makes the program read it from standard input, where it arrives
    // as one line.
    ProgramRun add = runOnce({QStringLiteral("add-account"), QStringLiteral("--db"), db,
                              QStringLiteral("--domain"), QStringLiteral("prog.quillon.test"),
                              QStringLiteral("--email"), QStringLiteral("p@x.test"),
                              QStringLiteral("--question"), QStringLiteral("Which?"),
                              QStringLiteral("--answer"), QStringLiteral("-")},
                             answer.toUtf8() + '\n');
    ASSERT_EQ(add.exitCode, 0) << add.err.constData();
    const QString key = QString::fromUtf8(add.out).trimmed();
    // The database is new, so the first account has number 1, followed by a dash and at least 16
    // capitals or digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1-[A-Z0-9]{16,}$")).match(key).hasMatch())
        << qPrintable(key);
    // Only the owner may read or write the database, which holds the account's secrets.
    EXPECT_EQ(FileMode(db), 0600);

    // An answer typed on the command line would be readable by every user.
    ProgramRun visible = runOnce({QStringLiteral("add-account"), QStringLiteral("--db"), db,
                                  QStringLiteral("--domain"), QStringLiteral("other.quillon.test"),
                                  QStringLiteral("--email"), QStringLiteral("p@x.test"),
                                  QStringLiteral("--answer"), QStringLiteral("plain")});
    // The command must fail and print no key.
    EXPECT_NE(visible.exitCode, 0);
    EXPECT_TRUE(visible.out.isEmpty());

    QProcess svc;
    // The log goes to standard error. Without this, waitForReadyRead would wait for standard
    // output and miss the listening line.
    svc.setReadChannel(QProcess::StandardError);
    // Port 0 lets the system pick a free port, so the test learns the number from the log.
    svc.start(program(), {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                          QStringLiteral("--db"), db, QStringLiteral("--outbox"), outbox});
    QByteArray err;
    QRegularExpressionMatch listening;
    const QRegularExpression listenLine(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    // Output can arrive in pieces, so the pattern is tried on all text so far. The loop ends on a
    // match, or when 10 seconds pass without output or the process ends.
    while (!listening.hasMatch() && svc.waitForReadyRead(10000)) {
        err += svc.readAllStandardError();
        listening = listenLine.match(QString::fromUtf8(err));
    }
    ASSERT_TRUE(listening.hasMatch()) << err.constData();
    // The service has created the outbox by the time it listens, open to its owner only.
    EXPECT_EQ(FileMode(outbox), 0700);

    qputenv("no_proxy", "127.0.0.1");
    auto client =
        CreateUserOperation(UserServiceUrl(QStringLiteral("127.0.0.1:") + listening.captured(1)));
    const qint32 id = client->LogIn(key, 0, 7);
    client->NotifyOnline(id, 7, 0x0100007f, 80);
    client->ResendAnwser(id, 7);
    client->LogOut(id, 7);
    // Account 1 exists but this secret is wrong, so the log can name the account and the fault
    // without the key that was tried.
    EXPECT_THROW(client->LogIn(QStringLiteral("1-AAAAAAAAAAAAAAAAAAAA"), 0, 7), QuillonError);

    // terminate sends SIGTERM on Unix. The service has to handle it and leave with code 0; death
    // by the signal would show up as CrashExit.
    svc.terminate();
    ASSERT_TRUE(svc.waitForFinished(10000));
    EXPECT_EQ(svc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(svc.exitCode(), 0);
    // Read after the exit and added to the startup text, so the final "stopped" line is included.
    err += svc.readAllStandardError();
    const QString log = QString::fromUtf8(err);
    for (const char *line :
         {"LogIn seq=1 ok", "NotifyOnline seq=1 ok", "ResendAnwser seq=1 ok", "LogOut seq=1 ok",
          "LogIn seq=1 fault: Invalid registration key", "stopped"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << qPrintable(log);
    EXPECT_FALSE(log.contains(key.section(u'-', 1))) << "the log shows the key";
    // Searches for 16 letters although 20 were sent, so a key cut short in the log is noticed too.
    EXPECT_FALSE(log.contains(QStringLiteral("AAAAAAAAAAAAAAAA"))) << "the log shows a tried key";
    EXPECT_FALSE(log.contains(answer)) << "the log shows the answer";

    const QFileInfoList mails = QDir(outbox).entryInfoList(QDir::Files);
    // The whole session leaves one mail in the outbox, with the same private mode as the database.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(FileMode(mails.first().filePath()), 0600);
}

TEST(UserSvcProgramTest, RejectsBadCommandLines)
{
    // The rows cover missing options, a host name where an address is needed, port 70000 above the
    // limit of 65535, unknown or incomplete targets and values out of range. The later service
    // rows repeat a full set of listen, database and outbox options, so only the added option can
    // be the reason for refusal.
    const QStringList rows[] = {
        {},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
         QStringLiteral("x")},
        {QStringLiteral("--listen"), QStringLiteral("example.invalid:80"), QStringLiteral("--db"),
         QStringLiteral("x"), QStringLiteral("--outbox"), QStringLiteral("y")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000"), QStringLiteral("--db"),
         QStringLiteral("x"), QStringLiteral("--outbox"), QStringLiteral("y")},
        {QStringLiteral("add-account"), QStringLiteral("--db"), QStringLiteral("x")},
        {QStringLiteral("remove-account"), QStringLiteral("--db"), QStringLiteral("x")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
         QStringLiteral("x"), QStringLiteral("--outbox"), QStringLiteral("y"),
         QStringLiteral("--pdns"), QStringLiteral("mysql:x")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
         QStringLiteral("x"), QStringLiteral("--outbox"), QStringLiteral("y"),
         QStringLiteral("--pdns"), QStringLiteral("sqlite:")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
         QStringLiteral("x"), QStringLiteral("--outbox"), QStringLiteral("y"),
         QStringLiteral("--web"), QStringLiteral("example.invalid:80")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
         QStringLiteral("x"), QStringLiteral("--outbox"), QStringLiteral("y"),
         QStringLiteral("--web-address"), QStringLiteral("::1")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
         QStringLiteral("x"), QStringLiteral("--outbox"), QStringLiteral("y"),
         QStringLiteral("--free-domains"), QStringLiteral("ok.example,bad_name.example")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
         QStringLiteral("x"), QStringLiteral("--outbox"), QStringLiteral("y"),
         QStringLiteral("--max-delay"), QStringLiteral("0")},
    };
    // x and y are relative paths, so files created by a command line wrongly accepted would land
    // here and be removed with the directory.
    QTemporaryDir dir;
    for (const QStringList &args : rows) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(program(), args);
        // A program that accepts the line would go on serving, so the time limit turns that into a
        // failure.
        ASSERT_TRUE(p.waitForFinished(10000)) << qPrintable(args.join(u' '));
        EXPECT_NE(p.exitCode(), 0) << qPrintable(args.join(u' '));
        // The usage text shows that the command line itself was refused; a crash or a later error
        // would also give a non-zero code.
        EXPECT_TRUE(p.readAllStandardError().contains("usage:")) << qPrintable(args.join(u' '));
    }
}
} // namespace
