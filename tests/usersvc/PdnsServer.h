#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real authoritative DNS server on a loopback port, with its own configuration folder and
// every cache off, asked with dig.
class PdnsServer
{
public:
    struct Answer
    {
        QString name;
        int ttl = 0;
        QString type;
        QString content;
    };

    // Empty when the server and dig are installed, else what is missing.
    static QString missing();

    // backend: the configuration lines of the backend (launch=..., its settings).
    explicit PdnsServer(const QStringList &backend);
    ~PdnsServer();

    // Waits until the server answers for zone; false (with log()) when it never does.
    bool waitReady(const QString &zone);
    quint16 port() const { return FPort; }
    QString log() const;

    // The answer section for name and type, records in the server's order.
    QList<Answer> ask(const QString &name, const QString &type) const;
    // The contents alone, sorted.
    QStringList contents(const QString &name, const QString &type) const;

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    quint16 FPort = 0;
};
