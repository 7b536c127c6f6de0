/*
 * Turns one operation's outcome into the bytes of a SOAP envelope. The public methods pass a
 * callback down: envelope() writes the frame and calls back for what goes inside Body, response()
 * adds the operation's Response element around a result, and typed() writes a value with its
 * xsi:type. fault() goes to envelope() directly, since a Fault stands in Body without a Response
 * element. No state outlives a call.
 */
#include "usersvc/SoapResponseWriter.h"

#include "usersvc/SoapRequestReader.h"

#include <QXmlStreamWriter>
#include <functional>

namespace {
const QString Xsd = QStringLiteral("http://www.w3.org/1999/XMLSchema");
const QString Xsi = QStringLiteral("http://www.w3.org/1999/XMLSchema-instance");
const QString Enc = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

// The callback must close each element it opens, because the two end calls after it close whatever
// is then innermost.
QByteArray envelope(const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Declared before an element is open, these namespaces land on Envelope. The xsd prefix also
    // occurs inside attribute values, which the writer treats as plain text, so it must be
    // declared here by name.
    w.writeNamespace(SoapRequestReader::EnvelopeNs, QStringLiteral("SOAP-ENV"));
    w.writeNamespace(Xsd, QStringLiteral("xsd"));
    w.writeNamespace(Xsi, QStringLiteral("xsi"));
    w.writeNamespace(Enc, QStringLiteral("SOAP-ENC"));
    w.writeStartElement(SoapRequestReader::EnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(SoapRequestReader::EnvelopeNs, QStringLiteral("Body"));
    w.writeAttribute(SoapRequestReader::EnvelopeNs, QStringLiteral("encodingStyle"), Enc);
    body(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray response(const QString &operation, const std::function<void(QXmlStreamWriter &)> &result)
{
    return envelope([&](QXmlStreamWriter &w) {
        // The Body start tag is still open here, so NS1 is declared on Body and is in scope for
        // the Response element.
        w.writeNamespace(SoapRequestReader::InterfaceNs, QStringLiteral("NS1"));
        w.writeStartElement(SoapRequestReader::InterfaceNs, operation + QStringLiteral("Response"));
        // An empty function, as empty() passes, leaves the Response element without content.
        if (result)
            result(w);
        w.writeEndElement();
    });
}

void typed(QXmlStreamWriter &w, const QString &name, const QString &type, const QString &text)
{
    w.writeStartElement(name);
    w.writeAttribute(Xsi, QStringLiteral("type"), type);
    // Escapes markup characters, so a text such as a<b reaches the client as text; the attribute
    // has to be written before it.
    w.writeCharacters(text);
    w.writeEndElement();
}
} // namespace

QByteArray SoapResponseWriter::empty(const QString &operation)
{
    return response(operation, {});
}

QByteArray SoapResponseWriter::integer(const QString &operation, qint32 value)
{
    return response(operation, [&](QXmlStreamWriter &w) {
        typed(w, QStringLiteral("return"), QStringLiteral("xsd:int"), QString::number(value));
    });
}

QByteArray SoapResponseWriter::boolean(const QString &operation, bool value)
{
    return response(operation, [&](QXmlStreamWriter &w) {
        typed(w, QStringLiteral("return"), QStringLiteral("xsd:boolean"),
              value ? QStringLiteral("true") : QStringLiteral("false"));
    });
}

QByteArray SoapResponseWriter::string(const QString &operation, const QString &value)
{
    return response(operation, [&](QXmlStreamWriter &w) {
        typed(w, QStringLiteral("return"), QStringLiteral("xsd:string"), value);
    });
}

QByteArray SoapResponseWriter::stringArray(const QString &operation, const QStringList &values)
{
    return response(operation, [&](QXmlStreamWriter &w) {
        w.writeNamespace(ServiceTypeNs, QStringLiteral("NS2"));
        w.writeStartElement(QStringLiteral("return"));
        w.writeAttribute(Xsi, QStringLiteral("type"), QStringLiteral("NS2:TMultiString"));
        // The size in brackets matches the items that follow: three values give xsd:string[3], an
        // empty list gives xsd:string[0] and no item.
        w.writeAttribute(Enc, QStringLiteral("arrayType"),
                         QStringLiteral("xsd:string[%1]").arg(values.size()));
        for (const QString &value : values)
            typed(w, QStringLiteral("item"), QStringLiteral("xsd:string"), value);
        w.writeEndElement();
    });
}

// The message is written twice, as faultstring and as Message inside the detail, so a client may
// read either.
QByteArray SoapResponseWriter::fault(FaultCode code, const QString &message, const QString &source,
                                     int errorCode)
{
    return envelope([&](QXmlStreamWriter &w) {
        w.writeStartElement(SoapRequestReader::EnvelopeNs, QStringLiteral("Fault"));
        w.writeTextElement(QStringLiteral("faultcode"), code == FaultCode::Client
                                                            ? QStringLiteral("SOAP-ENV:Client")
                                                            : QStringLiteral("SOAP-ENV:Server"));
        w.writeTextElement(QStringLiteral("faultstring"), message);
        w.writeStartElement(QStringLiteral("detail"));
        w.writeNamespace(ServiceTypeNs, QStringLiteral("NS2"));
        w.writeStartElement(ServiceTypeNs, QStringLiteral("EServerObject"));
        w.writeAttribute(Xsi, QStringLiteral("type"), QStringLiteral("NS2:EServerObject"));
        typed(w, QStringLiteral("Source"), QStringLiteral("xsd:string"), source);
        typed(w, QStringLiteral("ErrorCode"), QStringLiteral("xsd:int"),
              QString::number(errorCode));
        typed(w, QStringLiteral("Message"), QStringLiteral("xsd:string"), message);
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    });
}
