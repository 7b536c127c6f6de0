#pragma once

#include "host/soap/IUserOperation.h"
#include "host/soap/TInvokerHooks.h"
#include "host/soap/TSoapTransportOptions.h"

#include <QString>
#include <memory>

// The endpoint of the user service on a host ("name", "name:port"). A host written
// "https://name[:port]" gives an https endpoint instead.
QString UserServiceUrl(const QString &host);

// A new proxy for url; throws QuillonError("Invalid url") unless its scheme is http or https.
std::unique_ptr<IUserOperation> CreateUserOperation(const QString &url, TInvokerHooks hooks = {},
                                                    const TSoapTransportOptions &options = {});
