#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <vector>

// One simulated host on its own thread: signs in (with its account's key, or an empty key for
// a new account), then repeats NotifyOnline over one keep-alive connection until told to stop,
// timing every call.
class LoadClient
{
public:
    using Clock = std::chrono::steady_clock;

    // moving: alternate between two addresses, so every report is a change.
    // forwarded: every call carries X-Forwarded-For with the reported address.
    LoadClient(const QString &host, quint16 port, int index, const QString &key = QString(),
               bool moving = false, bool forwarded = false);
    ~LoadClient();

    // Runs until stop is set; calls that start before measureFrom are not recorded.
    void run(const std::atomic<bool> &stop, Clock::time_point measureFrom);

    const std::vector<double> &latenciesMs() const { return FLatencies; }
    qint64 failures() const { return FFailures; }
    QString error() const { return FError; }

private:
    bool connectSocket();
    // Sends one SOAP call; returns the reply body, or an empty array on failure.
    QByteArray call(const QByteArray &body, const QByteArray &extraHeaders = QByteArray());
    QByteArray readReply();

    QString FHost;
    quint16 FPort;
    int FIndex;
    QString FKey;
    bool FMoving;
    bool FForwarded;
    int FSocket = -1;
    QByteArray FBuffer;
    std::vector<double> FLatencies;
    qint64 FFailures = 0;
    QString FError;
};
