#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class IRootRunner;
class IServiceManager;
class IAutoRunEntry;

// What the start-up options act on.
struct TSvcPlatform
{
    IServiceManager &Services;
    IAutoRunEntry &AutoRunEntry;
    IRootRunner &Runner;
    QString TarnwickPath;
    std::function<bool()> HasServiceManager;
};

// Tarnwick's name for its service and its autostart entry.
inline constexpr char QuillonServiceName[] = "Quillon";

// The start-up options: whether Tarnwick starts with the system, and whether as a service.
class TSvcObj
{
public:
    explicit TSvcObj(TSvcPlatform platform);

    bool AutoRun = false;
    bool AutoRunApplied = false;
    bool Service = false;
    bool ServiceApplied = false;

    // Reads the machine's current start-up configuration.
    void ReadState();
    // Brings the machine to the wanted configuration. Everything that needs root goes into one
    // run of Tarnwick as root (-Install or -Uninstall, -AutoRun on or off), so the administrator
    // is asked at most once; nothing that is already so is asked for. A failure (a refused
    // password included) is thrown and leaves the applied values as they were, so the next Apply
    // tries again.
    void Apply();
    // The arguments of that one root run; empty when nothing needs root.
    QStringList RootArguments() const;

    // Whether the machine has a service manager, so Tarnwick can run as a service.
    bool HasServiceManager() const { return FPlatform.HasServiceManager(); }

private:
    TSvcPlatform FPlatform;
};

// Tarnwick's executable: in the recorded installation folder, else beside the tool.
QString TarnwickExecutablePath();
