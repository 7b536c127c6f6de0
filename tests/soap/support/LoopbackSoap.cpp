/*
 * Plays the service side of SOAP for tests: it turns a request envelope into its operation and
 * typed parameters, and builds the HTTP replies a service would send. Reading goes by element
 * depth: envelope 1, body 2, operation 3, parameters 4. Replies are built from the inside out,
 * with a return element wrapped by soapResult() and that by soapEnvelope(), whose namespace
 * prefixes the inner pieces rely on.
 */
#include "tests/soap/support/LoopbackSoap.h"

#include <QHash>
#include <QXmlStreamReader>
#include <vector>

namespace {
const QString EnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString InstanceNs = QStringLiteral("http://www.w3.org/1999/XMLSchema-instance");

QString escaped(const QString &text)
{
    // XML parsers turn a bare carriage return into a line feed, so it is sent as a character
    // reference. This must come after the escaping, which would otherwise turn its '&' into
    // "&amp;".
    return text.toHtmlEscaped().replace(QLatin1Char('\r'), QLatin1String("&#13;"));
}

// Resolves "prefix:name" against the declarations in scope.
QPair<QString, QString> resolveQName(const std::vector<QHash<QString, QString>> &scopes,
                                     const QString &qname)
{
    const qsizetype colon = qname.indexOf(QLatin1Char(':'));
    const QString prefix = colon < 0 ? QString() : qname.left(colon);
    // Searched from the innermost element outwards, so a redeclared prefix hides the outer one.
    // With xmlns:x="urn:a" in scope, "x:T" gives ("urn:a", "T"); a name without a colon looks up
    // the default namespace, and an unknown prefix gives an empty namespace.
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        if (scope->contains(prefix))
            return {scope->value(prefix), qname.mid(colon + 1)};
    }
    return {QString(), qname.mid(colon + 1)};
}
} // namespace

// The first parameter with this name wins; a missing one looks the same as one with empty text.
QString LoopbackSoapCall::param(const QString &name) const
{
    for (const LoopbackSoapParam &p : params) {
        if (p.name == name)
            return p.text;
    }
    return {};
}

LoopbackSoapCall parseSoapCall(const QByteArray &envelope)
{
    LoopbackSoapCall call;
    QXmlStreamReader reader(envelope);
    std::vector<QHash<QString, QString>> scopes;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            // Every start element pushes a scope, even one without declarations, so each end tag
            // can pop exactly one.
            scopes.pop_back();
            --depth;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        ++depth;
        QHash<QString, QString> scope;
        for (const QXmlStreamNamespaceDeclaration &d : reader.namespaceDeclarations())
            scope.insert(d.prefix().toString(), d.namespaceUri().toString());
        // Pushed before the type is resolved, because a parameter may declare the prefix of its
        // own xsi:type.
        scopes.push_back(scope);
        if (depth == 1 && (reader.namespaceUri() != EnvelopeNs || reader.name() != u"Envelope"))
            call.error = QStringLiteral("root is not a SOAP envelope");
        if (depth == 2 && reader.namespaceUri() == EnvelopeNs && reader.name() == u"Body")
            call.encodingStyle =
                reader.attributes().value(EnvelopeNs, QStringLiteral("encodingStyle")).toString();
        if (depth == 3) {
            call.namespaceUri = reader.namespaceUri().toString();
            call.operation = reader.name().toString();
        }
        if (depth == 4) {
            LoopbackSoapParam p;
            p.namespaceUri = reader.namespaceUri().toString();
            p.name = reader.name().toString();
            const auto type = resolveQName(
                scopes, reader.attributes().value(InstanceNs, QStringLiteral("type")).toString());
            p.typeNamespace = type.first;
            p.typeName = type.second;
            // Reads on to the parameter's end tag, gathering nested text as well, so the
            // attributes must be taken before this.
            p.text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            call.params.append(p);
            // The loop never sees the end tag that readElementText() consumed, so its scope and
            // depth are undone here.
            scopes.pop_back();
            --depth;
        }
    }
    // A parse error, such as a truncated envelope, replaces the message about the root element.
    if (reader.hasError())
        call.error = reader.errorString();
    return call;
}

// bodyXml goes in unescaped, since it is markup; callers escape the text inside it.
QByteArray soapEnvelope(const QString &bodyXml)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
               " xmlns:xsd=\"http://www.w3.org/1999/XMLSchema\""
               " xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\""
               " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
               "<SOAP-ENV:Body "
               "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
               "%1</SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(bodyXml)
        .toUtf8();
}

LoopbackHttpReply soapResult(const QString &operation, const QString &resultXml)
{
    LoopbackHttpReply reply;
    // Both values are filled in by one arg() call, so a "%1" inside resultXml stays as it is.
    reply.body = soapEnvelope(
        QStringLiteral(
            "<NS1:%1Response xmlns:NS1=\"urn:UserSoapFace-IUserOperation\">%2</NS1:%1Response>")
            .arg(operation, resultXml));
    return reply;
}

LoopbackHttpReply soapInt(const QString &operation, qint32 value)
{
    return soapResult(operation,
                      QStringLiteral("<return xsi:type=\"xsd:int\">%1</return>").arg(value));
}

LoopbackHttpReply soapBool(const QString &operation, bool value)
{
    return soapResult(operation, QStringLiteral("<return xsi:type=\"xsd:boolean\">%1</return>")
                                     .arg(value ? u"true" : u"false"));
}

LoopbackHttpReply soapString(const QString &operation, const QString &value)
{
    return soapResult(
        operation,
        QStringLiteral("<return xsi:type=\"xsd:string\">%1</return>").arg(escaped(value)));
}

// For "a" and "b" the arrayType is xsd:string[2], followed by two items; an empty list gives
// xsd:string[0] and no items.
LoopbackHttpReply soapStrings(const QString &operation, const QStringList &values)
{
    QString items;
    for (const QString &value : values)
        items += QStringLiteral("<item xsi:type=\"xsd:string\">%1</item>").arg(escaped(value));
    return soapResult(
        operation,
        QStringLiteral("<return xmlns:NS2=\"urn:UserSoapType\" xsi:type=\"NS2:TMultiString\""
                       " SOAP-ENC:arrayType=\"xsd:string[%1]\">%2</return>")
            .arg(values.size())
            .arg(items));
}

// Only 500 gets its standard reason phrase; other statuses are sent with "Error".
LoopbackHttpReply soapFault(const QString &faultString, int status)
{
    LoopbackHttpReply reply;
    reply.status = status;
    reply.reason = status == 500 ? "Internal Server Error" : "Error";
    reply.body =
        soapEnvelope(QStringLiteral("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                                    "<faultstring>%1</faultstring></SOAP-ENV:Fault>")
                         .arg(escaped(faultString)));
    return reply;
}
