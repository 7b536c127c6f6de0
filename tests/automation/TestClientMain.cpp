// A client that creates the objects named on its command line (calling RegServer on each
// service invoker), says "ready" and then waits to be killed without releasing anything.
#include "host/automation/TarnwickBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <cstdio>

namespace {

// Blocks until the host replies and hands back the message as it came. A failure is an error
// message and not an exception, so the caller has to look at type().
QDBusMessage Call(const QString &path, const QString &interface, const QString &method,
                  const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(TarnwickBus::ServiceName), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the first use of the session bus.
    QCoreApplication app(argc, argv);
    for (const QString &progId : app.arguments().mid(1)) {
        const QDBusMessage created = Call(QString::fromLatin1(TarnwickBus::FactoryPath),
                                          QString::fromLatin1(TarnwickBus::FactoryInterface),
                                          QStringLiteral("CreateObject"), {progId});
        // Leaves before "ready" is printed, so that line means every object named was created.
        if (created.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "%s\n", qPrintable(created.errorMessage()));
            return 1;
        }
        const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
        if (progId == QLatin1String(TarnwickBus::SvcInvokerProgId))
            Call(path, QString::fromLatin1(TarnwickBus::SvcInvokerInterface),
                 QStringLiteral("RegServer"), {});
    }
    std::printf("ready\n");
    // Standard output to a pipe is buffered in blocks, and exec() does not return by itself;
    // without the flush the reader would wait for "ready" in vain.
    std::fflush(stdout);
    // Keeps the process and its bus connection alive, and with them its hold on the objects, until
    // it is killed.
    return app.exec();
}
