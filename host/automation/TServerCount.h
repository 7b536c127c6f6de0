#pragma once

#include <QObject>

// How many configuration tools are registered with this process (service invokers in the
// "Server" role). The tray refuses Exit while it is not 0.
class TServerCount : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int Value() const { return FValue; }
    void Increment();
    void Decrement(); // never below 0

Q_SIGNALS:
    void changed(int value);

private:
    int FValue = 0;
};
