#pragma once

#include <QByteArrayList>
#include <QMutex>
#include <atomic>
#include <thread>

// A mail server on a loopback port that takes one session after another. While refusing it
// answers every recipient with 550; otherwise it keeps each message it is given.
class SmtpStandIn
{
public:
    SmtpStandIn();
    ~SmtpStandIn();
    SmtpStandIn(const SmtpStandIn &) = delete;
    SmtpStandIn &operator=(const SmtpStandIn &) = delete;

    int port() const { return FPort; }
    void setRefusing(bool refusing) { FRefusing = refusing; }
    int refusals() const { return FRefusals; }
    QByteArrayList messages();

private:
    void serve();
    void session(int fd);

    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FRefusing{false};
    std::atomic<bool> FStopping{false};
    std::atomic<int> FRefusals{0};
    QMutex FMutex;
    QByteArrayList FMessages;
    std::thread FThread;
};
