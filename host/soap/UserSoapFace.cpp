/*
 * Builds the service's endpoint URL from a host and creates the proxy that calls it.
 */
#include "host/soap/UserSoapFace.h"

#include "host/soap/TOperateInvoker.h"

namespace {
const QLatin1String HttpsScheme("https://");
const QLatin1String EndpointPath("/services/UserSoapSvc.dll/soap/IUserOperation");
} // namespace

QString UserServiceUrl(const QString &host)
{
    if (host.startsWith(HttpsScheme, Qt::CaseInsensitive)) {
        QString authority = host.mid(HttpsScheme.size());
        while (authority.endsWith(QLatin1Char('/')))
            authority.chop(1);
        return HttpsScheme + authority + EndpointPath;
    }
    return QStringLiteral("http://") + host + EndpointPath;
}

std::unique_ptr<IUserOperation> CreateUserOperation(const QString &url, TInvokerHooks hooks,
                                                    const TSoapTransportOptions &options)
{
    return std::make_unique<TOperateInvoker>(url, std::move(hooks), options);
}
