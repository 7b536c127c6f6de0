#pragma once

#include "common/system/IRootRunner.h"

// Runs the program directly when the tool already runs as root, otherwise through pkexec, so
// polkit asks for the administrator's password. Always an argument list, never a shell.
class PkexecRunner : public IRootRunner
{
public:
    void RunAsRoot(const QString &program, const QStringList &arguments) override;
};
