#pragma once

#include <QByteArray>
#include <QString>

struct THttpReply
{
    int Status = 0;
    QString StatusText;
    // Left empty for a status of 300 or more unless the status may carry a SOAP fault.
    QByteArray Body;
};
