#pragma once

#include <QString>
#include <QStringList>

// Runs a program with the administrator's rights and waits for it.
class IRootRunner
{
public:
    virtual ~IRootRunner() = default;
    // Throws QuillonError saying why when the program cannot run, is refused or fails.
    virtual void RunAsRoot(const QString &program, const QStringList &arguments) = 0;
};
