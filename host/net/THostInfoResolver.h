#pragma once

#include "host/net/IHostResolver.h"

// The system resolver through QHostInfo; the first IPv4 address of the answer is taken.
class THostInfoResolver : public IHostResolver
{
public:
    int Lookup(const QString &host, QObject *context, TResultProc done) override;
    void Cancel(int id) override;
};
