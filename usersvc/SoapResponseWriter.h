/*
 * Static builders for the reply to one operation: each returns a whole envelope as bytes, and no
 * instance or prior call is needed.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class SoapResponseWriter
{
public:
    // Selects the faultcode text, SOAP-ENV:Client or SOAP-ENV:Server; the detail is the same for
    // both.
    enum class FaultCode
    {
        Client,
        Server
    };

    static QByteArray empty(const QString &operation);
    static QByteArray integer(const QString &operation, qint32 value);
    static QByteArray boolean(const QString &operation, bool value);
    static QByteArray string(const QString &operation, const QString &value);
    static QByteArray stringArray(const QString &operation, const QStringList &values);
    // A Fault whose detail is EServerObject (Source, ErrorCode, Message).
    static QByteArray fault(FaultCode code, const QString &message, const QString &source,
                            int errorCode);
};
