#pragma once

#include "usersvc/loadgen/LoadOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <vector>

// One simulated host on its own thread: signs in (with its account's key, or an empty key for
// a new account), then repeats NotifyOnline until told to stop, timing every call, and signs
// out. With several services its successive calls go to them in turn, each over a kept-alive
// connection of its own, so a session begun on one is continued on the others.
class LoadClient
{
public:
    using Clock = std::chrono::steady_clock;

    struct Settings
    {
        QString key;
        // Alternate between two addresses, so every report is a change.
        bool moving = false;
        // Every call carries X-Forwarded-For with the reported address.
        bool forwarded = false;
        double intervalSeconds = 0;
        bool verbose = false;
    };

    LoadClient(const QList<LoadEndpoint> &services, int index, const Settings &settings);
    ~LoadClient();

    // Runs until stop is set; calls that start before measureFrom are not recorded.
    void run(const std::atomic<bool> &stop, Clock::time_point measureFrom);

    const std::vector<double> &latenciesMs() const { return FLatencies; }
    // Measured calls per service, in the order of the services given.
    const std::vector<qint64> &callsPerService() const { return FCallsPer; }
    qint64 failures() const { return FFailures; }
    QString error() const { return FError; }

private:
    struct Link
    {
        int socket = -1;
        QByteArray buffer;
    };
    struct Reply
    {
        bool ok = false;
        QByteArray body;
    };

    bool connectLink(size_t service);
    // Sends one SOAP call to the service whose turn it is, and moves the turn on.
    Reply call(const char *operation, const QByteArray &body,
               const QByteArray &extraHeaders = QByteArray());
    Reply readReply(Link &link);

    QList<LoadEndpoint> FServices;
    int FIndex;
    Settings FSettings;
    std::vector<Link> FLinks;
    size_t FTurn;
    size_t FLastService = 0;
    std::vector<double> FLatencies;
    std::vector<qint64> FCallsPer;
    qint64 FFailures = 0;
    QString FError;
};
