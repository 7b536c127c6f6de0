#pragma once

#include <QByteArray>
#include <QString>

// Bounds of one HTTP exchange. The defaults are those of a system HTTP client; tests shorten them.
struct TSoapTransportOptions
{
    long ConnectTimeoutSec = 60;
    // A call is abandoned after this long without receiving any data.
    long StallTimeoutSec = 60;
    // A reply larger than this is refused rather than buffered.
    qint64 MaxReplyBytes = 16 * 1024 * 1024;
    QByteArray UserAgent = "Quillon/1.0";
    // A PEM file of trusted certificates for https; empty trusts the system's store.
    QString CaFile;
};
