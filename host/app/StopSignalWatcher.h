#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a signal on the main thread's event loop: the handler only
// writes a byte to a socket pair, the loop reads it.
class StopSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit StopSignalWatcher(QObject *parent = nullptr);
    ~StopSignalWatcher() override;

Q_SIGNALS:
    void stopRequested(int signalNumber);

private:
    void Drain();

    QSocketNotifier *FNotifier = nullptr;
};
