#pragma once

#include <QString>

// The configuration tool's path: the installation folder's, or this program's folder when no
// installation folder is recorded.
QString PelloryPath();

// Starts the configuration tool in the installation folder and returns at once; it keeps to
// one instance itself, and a failure shows nothing.
bool StartPellory();
