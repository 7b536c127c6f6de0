#pragma once

#include <QByteArray>

// The request envelope a client of this service sends around one operation's parameters, as
// written by hand for the load generator and the tests.
QByteArray SoapRequestText(const QByteArray &operation, const QByteArray &params);
