#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <vector>

// One simulated host on its own thread: signs in with an empty key, then repeats NotifyOnline
// over one keep-alive connection until told to stop, timing every call.
class LoadClient
{
public:
    using Clock = std::chrono::steady_clock;

    LoadClient(const QString &host, quint16 port, int index);
    ~LoadClient();

    // Runs until stop is set; calls that start before measureFrom are not recorded.
    void run(const std::atomic<bool> &stop, Clock::time_point measureFrom);

    const std::vector<double> &latenciesMs() const { return FLatencies; }
    qint64 failures() const { return FFailures; }
    QString error() const { return FError; }

private:
    bool connectSocket();
    // Sends one SOAP call; returns the reply body, or an empty array on failure.
    QByteArray call(const QByteArray &body);
    QByteArray readReply();

    QString FHost;
    quint16 FPort;
    int FIndex;
    int FSocket = -1;
    QByteArray FBuffer;
    std::vector<double> FLatencies;
    qint64 FFailures = 0;
    QString FError;
};
