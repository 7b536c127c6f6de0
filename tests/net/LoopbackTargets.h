#pragma once

#include <QtGlobal>

// Probe targets on 127.0.0.1, each holding its port for its lifetime.

// Listens; the kernel completes connections without an accept.
class TAcceptingTarget
{
public:
    TAcceptingTarget();
    ~TAcceptingTarget();
    quint16 Port() const { return FPort; }

private:
    int FFd = -1;
    quint16 FPort = 0;
};

// Bound but not listening, so every connection is refused and no one else takes the port.
class TRefusingTarget
{
public:
    TRefusingTarget();
    ~TRefusingTarget();
    quint16 Port() const { return FPort; }

private:
    int FFd = -1;
    quint16 FPort = 0;
};

// Listens with backlog 0 and one connection already queued: further SYNs are dropped, so a
// connect to it stays pending.
class TFullBacklogTarget
{
public:
    TFullBacklogTarget();
    ~TFullBacklogTarget();
    quint16 Port() const { return FPort; }

private:
    int FFd = -1;
    int FFiller = -1;
    quint16 FPort = 0;
};

// Loopback 127.0.0.1 in the packing of the reported online address.
constexpr quint32 PackedLoopback = 16777343;
