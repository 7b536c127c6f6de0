#pragma once

#include <QHash>
#include <QString>

// A program's texts by id. Each program installs its own table at start-up.
using StringTable = QHash<quint16, QString>;

// Makes table the one LoadResText reads; returns the table it replaces (tests put it back).
StringTable InstallStringTable(StringTable table);
