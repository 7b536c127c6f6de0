#pragma once

#include "host/soap/TSoapDocument.h"
#include "host/soap/UserSoapType.h"

#include <QByteArray>
#include <optional>

// The reply to one call. Constructing it throws QuillonError with the fault's text when the
// reply is a SOAP fault, or with a clear message when it is no SOAP reply at all.
class TSoapReply
{
public:
    explicit TSoapReply(const QByteArray &data);

    qint32 ReturnInt() const;
    bool ReturnBool() const;
    QString ReturnString() const;
    TMultiString ReturnStringArray() const;

    // The fault's text when data is a SOAP fault; nothing for anything else.
    static std::optional<QString> FaultText(const QByteArray &data);

private:
    const TSoapNode &Return() const;
    QString StringOf(const TSoapNode &node) const;

    TSoapDocument FDocument;
};
