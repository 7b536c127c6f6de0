#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The reference user service as its own process on a loopback port, with its database and
// outbox in a temporary folder. Its request log (one line per operation on stderr) tells which
// operations reached it.
class UserServiceProcess
{
public:
    UserServiceProcess();
    ~UserServiceProcess();

    // A new account; returns its key. Works while the service is stopped or running.
    QString AddAccount(const QString &domain, const QString &email, const QString &question,
                       const QString &answer);
    void Start();
    void Stop();
    bool Running() const { return FProcess.state() == QProcess::Running; }

    // "127.0.0.1:port"; the port stays the same across Stop and Start.
    QString Host() const;
    // Names of the operations received since the last ClearOperations, in order.
    QStringList Operations();
    void ClearOperations();
    // The text of every mail written so far.
    QStringList Mails() const;

private:
    static QString Program();

    QTemporaryDir FDir;
    QProcess FProcess;
    quint16 FPort = 0;
    QByteArray FLog;
};
