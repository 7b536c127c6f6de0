#pragma once

#include "host/soap/THttpReply.h"
#include "host/soap/TSoapTransportOptions.h"

#include <QString>

// Blocking HTTP POST of one SOAP envelope; a fresh libcurl handle per call, so calls from
// different threads share nothing. The proxy comes from the environment (http_proxy, no_proxy).
class TCurlTransport
{
public:
    explicit TCurlTransport(const TSoapTransportOptions &options);

    // Throws QuillonError with the system's text when no HTTP reply arrives.
    THttpReply Post(const QString &url, const QByteArray &envelope) const;

    // A status of 500 is how SOAP 1.1 carries a fault, so its body is read.
    static bool MayCarryFault(int status) { return status == 500; }

private:
    TSoapTransportOptions FOptions;
};
