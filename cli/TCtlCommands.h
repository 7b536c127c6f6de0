#pragma once

#include <QCommandLineOption>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IUserManager;
class QCommandLineParser;

// The commands of quillonctl, each a thin use of one user-manager member.
class TCtlCommands
{
public:
    explicit TCtlCommands(const QDBusConnection &bus);
    ~TCtlCommands();

    // arguments: the command name first, then its own arguments. Returns the exit code.
    int Run(const QStringList &arguments);

    // One line per command, for the general help.
    static QString Summary();

private:
    struct TCommand
    {
        QString Name;
        QStringList Arguments; // placeholders, in order; all required
        QString Description;
        QList<QCommandLineOption> Options;
        std::function<void(TCtlCommands &, const QStringList &, const QCommandLineParser &)> Body;
    };
    static const QList<TCommand> &Commands();
    static const TCommand *Find(const QString &name);

    IUserManager &Manager();
    void Status();
    void Print(const QString &text);

    QDBusConnection FBus;
    std::unique_ptr<IUserManager> FManager;
};
