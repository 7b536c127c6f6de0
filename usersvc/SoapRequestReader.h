#pragma once

#include "usersvc/SoapCall.h"

#include <QByteArray>

// Reads an RPC/encoded request envelope. Names are matched by namespace URI, never by prefix;
// a document type declaration or an entity reference rejects the request.
class SoapRequestReader
{
public:
    static inline const QString EnvelopeNs =
        QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    static inline const QString InterfaceNs = QStringLiteral("urn:UserSoapFace-IUserOperation");

    // Throws QuillonError naming what is wrong with the envelope.
    static SoapCall read(const QByteArray &body);
};
