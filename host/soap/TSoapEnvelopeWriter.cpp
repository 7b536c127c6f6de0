/*
 * Streams a request straight into a byte buffer, with no tree in between. The constructor opens
 * Envelope, Body and the operation element and leaves them open; the Add methods write parameters
 * inside the operation, and Finish closes all three. Parameters must therefore be added in the
 * order wanted on the wire, and Finish must come last.
 */
#include "host/soap/TSoapEnvelopeWriter.h"

#include "common/QuillonError.h"
#include "host/soap/SoapNames.h"

namespace {
QString ns(const char16_t *text)
{
    return QString::fromUtf16(text);
}
} // namespace

TSoapEnvelopeWriter::TSoapEnvelopeWriter(const QString &operation, const QString &operationNs)
    : FWriter(&FBuffer)
{
    FWriter.writeStartDocument();
    // Declarations written before the first start tag land on Envelope. The type values given to
    // WriteParam are plain text to the writer, so a prefix such as the one in xsd:string must
    // match the name declared here.
    FWriter.writeNamespace(ns(SoapEnvelopeNs), QStringLiteral("SOAP-ENV"));
    FWriter.writeNamespace(ns(XmlSchemaNs), QStringLiteral("xsd"));
    FWriter.writeNamespace(ns(XmlSchemaInstanceNs), QStringLiteral("xsi"));
    FWriter.writeNamespace(ns(SoapEncodingNs), QStringLiteral("SOAP-ENC"));
    FWriter.writeStartElement(ns(SoapEnvelopeNs), QStringLiteral("Envelope"));
    FWriter.writeStartElement(ns(SoapEnvelopeNs), QStringLiteral("Body"));
    FWriter.writeAttribute(ns(SoapEnvelopeNs), QStringLiteral("encodingStyle"), ns(SoapEncodingNs));
    // The Body start tag is still open at this point, so NS1 is declared on Body and the operation
    // element picks it up.
    FWriter.writeNamespace(operationNs, QStringLiteral("NS1"));
    FWriter.writeStartElement(operationNs, operation);
}

TSoapEnvelopeWriter &TSoapEnvelopeWriter::AddString(const QString &name, const QString &value)
{
    WriteParam(name, QStringLiteral("xsd:string"), value);
    return *this;
}

TSoapEnvelopeWriter &TSoapEnvelopeWriter::AddInt(const QString &name, qint32 value)
{
    WriteParam(name, QStringLiteral("xsd:int"), QString::number(value));
    return *this;
}

TSoapEnvelopeWriter &TSoapEnvelopeWriter::AddBool(const QString &name, bool value)
{
    WriteParam(name, QStringLiteral("xsd:boolean"),
               value ? QStringLiteral("true") : QStringLiteral("false"));
    return *this;
}

TSoapEnvelopeWriter &TSoapEnvelopeWriter::AddSecuProps(const QString &name, TSecuProps value)
{
    FWriter.writeStartElement(name);
    // NS2 is declared on the parameter element itself, where the type value that names it can
    // resolve it.
    FWriter.writeNamespace(ns(UserSoapTypeNs), QStringLiteral("NS2"));
    FWriter.writeAttribute(ns(XmlSchemaInstanceNs), QStringLiteral("type"),
                           QStringLiteral("NS2:TSecuProps"));
    WriteText(SecuPropsToText(value));
    FWriter.writeEndElement();
    return *this;
}

QByteArray TSoapEnvelopeWriter::Finish()
{
    FWriter.writeEndDocument();
    // The writer drops what XML 1.0 cannot hold; better to refuse than to send altered data.
    if (FWriter.hasError())
        throw QuillonError(QStringLiteral("A value holds characters that cannot be sent"));
    return FBuffer;
}

void TSoapEnvelopeWriter::WriteParam(const QString &name, const QString &type, const QString &value)
{
    FWriter.writeStartElement(name);
    FWriter.writeAttribute(ns(XmlSchemaInstanceNs), QStringLiteral("type"), type);
    WriteText(value);
    FWriter.writeEndElement();
}

void TSoapEnvelopeWriter::WriteText(const QString &value)
{
    // A raw carriage return would come out of the peer's parser as a line feed.
    const QStringList parts = value.split(QLatin1Char('\r'));
    // "a\rb" gives the parts "a" and "b" with a character reference between them. "\r" alone gives
    // two empty parts and just the reference, and an empty value writes nothing.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            FWriter.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            FWriter.writeCharacters(parts[i]);
    }
}
