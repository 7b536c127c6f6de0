#pragma once

#include <QString>
#include <QTemporaryDir>

// A throwaway PostgreSQL cluster in a temporary folder, on a loopback port, trusting its one
// user. Run by root, the server runs as the packaged "postgres" account, which it insists on.
class PostgresCluster
{
public:
    // Empty when the server's programs are installed, else what is missing.
    static QString missing();

    PostgresCluster();
    ~PostgresCluster();

    // Creates and starts the cluster; false with error() when it cannot.
    bool start();
    // Stops the server as an operator's restart would (its clients' connections break), and
    // starts it again on the same port; false with error() when it cannot.
    bool stop();
    bool startAgain();
    QString error() const { return FError; }
    quint16 port() const { return FPort; }
    // Connection settings in the client library's key=value form.
    QString conninfo() const;
    static QString user() { return QStringLiteral("quillon"); }

private:
    bool run(const QString &program, const QStringList &arguments);
    bool startServer();

    QTemporaryDir FDir;
    quint16 FPort = 0;
    bool FStarted = false;
    QString FError;
};
