/*
 * Turns a role choice into at most one entry in the shared server count. Both slots go through
 * SetRole, which moves the count only when the role enters or leaves "Server", and the destructor
 * gives back an entry still held.
 */
#include "host/automation/TSvcInvoker.h"

#include "host/automation/TServerCount.h"
#include "host/automation/TarnwickBus.h"

namespace {
const QString RoleServer = QStringLiteral("Server");
const QString RoleService = QStringLiteral("Service");
} // namespace

TSvcInvoker::TSvcInvoker(TServerCount &serverCount, const QString &owner, QObject *parent)
    : TAutomationObject(QString::fromLatin1(TarnwickBus::SvcInvokerProgId), owner, parent),
      FServerCount(serverCount)
{}

TSvcInvoker::~TSvcInvoker()
{
    // The counter is held by reference and must outlive this object.
    if (FRole == RoleServer)
        FServerCount.Decrement();
}

void TSvcInvoker::RegService()
{
    Invoke([this] { SetRole(RoleService); });
}

void TSvcInvoker::RegServer()
{
    Invoke([this] { SetRole(RoleServer); });
}

// An object counts at most once, whatever its calls, so that its destruction takes back
// exactly what it added.
void TSvcInvoker::SetRole(const QString &role)
{
    const bool wasServer = FRole == RoleServer;
    FRole = role;
    const bool isServer = FRole == RoleServer;
    if (isServer && !wasServer)
        FServerCount.Increment();
    else if (wasServer && !isServer)
        FServerCount.Decrement();
}
