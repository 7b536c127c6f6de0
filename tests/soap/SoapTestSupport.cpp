/*
 * Prepares a test program for calls to a loopback service: proxy variables are removed, string 528
 * is installed, timeouts are cut short, and endpoints come from the same UserServiceUrl that the
 * host code offers.
 */
#include "tests/soap/SoapTestSupport.h"

#include "common/Common.h"
#include "common/StringTable.h"
#include "host/soap/UserSoapFace.h"

void ClearProxyEnvironment()
{
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

void InstallServiceStrings()
{
    InstallStringTable({{528, QStringLiteral("Quillon WebService : ")}});
}

TSoapTransportOptions ShortTimeouts()
{
    TSoapTransportOptions options;
    options.ConnectTimeoutSec = 5;
    options.StallTimeoutSec = 1;
    return options;
}

QString EndpointOf(const QString &hostAndPort)
{
    return UserServiceUrl(hostAndPort);
}
