#pragma once

#include "TXMLApplicationType.h"

TXMLApplicationType LoadApplication(const QString &fileName);
