#pragma once

#include "host/soap/UserSoapType.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

// Builds one RPC-style, SOAP-encoded request: the operation element in its namespace and the
// parameters as unqualified, xsi-typed children in the order they are added.
class TSoapEnvelopeWriter
{
public:
    explicit TSoapEnvelopeWriter(const QString &operation,
                                 const QString &operationNs = QString::fromUtf16(UserOperationNs));

    TSoapEnvelopeWriter &AddString(const QString &name, const QString &value);
    TSoapEnvelopeWriter &AddInt(const QString &name, qint32 value);
    TSoapEnvelopeWriter &AddBool(const QString &name, bool value);
    TSoapEnvelopeWriter &AddSecuProps(const QString &name, TSecuProps value);

    // The UTF-8 envelope. Throws QuillonError when a value holds characters XML cannot carry.
    QByteArray Finish();

private:
    void WriteParam(const QString &name, const QString &type, const QString &value);
    void WriteText(const QString &value);

    QByteArray FBuffer;
    QXmlStreamWriter FWriter;
};
