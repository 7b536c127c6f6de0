#pragma once

#include <QString>
#include <sys/types.h>

// Whether a program run as root may rely on a file: nobody but root (or the trusted owner, the
// user who installs) may be able to change the file or any folder on the way to it from "/".
// Links are followed, and both the path as written and the file it leads to are looked at.
// A folder that others may write but whose sticky bit is set (/tmp) lets nobody replace an
// entry they do not own, so it passes. Returns "" when the file may be trusted, otherwise the
// first path at fault and why.
QString UntrustedReason(const QString &path, uid_t trustedOwner);
