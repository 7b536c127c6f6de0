#pragma once

#include <QString>

// The system group whose members may use the service's objects on the system bus. The program
// that adds groups can be replaced (QUILLON_GROUPADD: packaging, tests); by default "groupadd".
class SystemGroup
{
public:
    explicit SystemGroup(QString name, QString groupadd = {});

    bool Exists() const;
    // Adds the group as a system group unless it exists; throws QuillonError with the reason.
    void EnsureExists() const;

private:
    QString FName;
    QString FGroupadd;
};
