/*
 * Opens an application profile as a typed root handle, throwing QuillonError when loading fails.
 */
#pragma once

#include "common/profile/TXMLApplicationType.h"

TXMLApplicationType LoadApplication(const QString &fileName);
