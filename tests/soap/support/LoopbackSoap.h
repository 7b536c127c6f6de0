#pragma once

#include "tests/soap/support/LoopbackHttpServer.h"

#include <QString>
#include <QStringList>

// A request parameter as it arrived: the element's names and its xsi:type resolved to a
// namespace URI and local name.
struct LoopbackSoapParam
{
    QString namespaceUri;
    QString name;
    QString typeNamespace;
    QString typeName;
    QString text;
};

struct LoopbackSoapCall
{
    QString namespaceUri;
    QString operation;
    QString encodingStyle;
    QList<LoopbackSoapParam> params;
    // Empty when the envelope was read; otherwise what was wrong with it.
    QString error;

    QString param(const QString &name) const;
};

// Reads a request envelope by namespace, independently of the client's own reader.
LoopbackSoapCall parseSoapCall(const QByteArray &envelope);

// Replies of a user service. resultXml is the raw "return" element (and any multiRef elements
// after the response), e.g. "<return xsi:type=\"xsd:int\">5</return>".
QByteArray soapEnvelope(const QString &bodyXml);
LoopbackHttpReply soapResult(const QString &operation, const QString &resultXml = {});
LoopbackHttpReply soapInt(const QString &operation, qint32 value);
LoopbackHttpReply soapBool(const QString &operation, bool value);
LoopbackHttpReply soapString(const QString &operation, const QString &value);
LoopbackHttpReply soapStrings(const QString &operation, const QStringList &values);
// A SOAP 1.1 fault, sent with status 500 as the protocol asks.
LoopbackHttpReply soapFault(const QString &faultString, int status = 500);
