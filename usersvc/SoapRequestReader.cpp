/*
 * Parses a SOAP envelope in one forward pass into an operation name and a flat list of parameters.
 * Tokens are pulled through Reader::next(), which rejects unwanted constructs and keeps the
 * namespace scope in step with the open elements. The reading methods rely on one convention: each
 * starts just after its element's start tag and returns once the matching end tag is consumed, so
 * nextChild() can carry on with the next sibling. Anything unacceptable throws a QuillonError, and
 * no partial call is returned.
 */
#include "usersvc/SoapRequestReader.h"

#include "common/QuillonError.h"

#include <QXmlStreamReader>

namespace {
const QString Xsi1999 = QStringLiteral("http://www.w3.org/1999/XMLSchema-instance");
const QString Xsi2001 = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Being noreturn, it lets the rejecting cases in next() go without a break.
[[noreturn]] void reject(const QString &what)
{
    throw QuillonError(what);
}

// xsi:type holds a QName whose prefix is resolved against the declarations in scope.
class NamespaceScope
{
public:
    // Called for each start tag, even one that declares nothing, so that each end tag removes
    // exactly its own level.
    void push(const QXmlStreamNamespaceDeclarations &declarations) { FStack.append(declarations); }
    void pop()
    {
        if (!FStack.isEmpty())
            FStack.removeLast();
    }
    bool resolve(QStringView prefix, QString *uri) const
    {
        // Innermost element first, so a redeclared prefix hides the outer one.
        for (auto level = FStack.crbegin(); level != FStack.crend(); ++level)
            for (const QXmlStreamNamespaceDeclaration &d : *level)
                if (d.prefix() == prefix) {
                    *uri = d.namespaceUri().toString();
                    return true;
                }
        // A name without a prefix is valid even with no default namespace declared; it then
        // belongs to no namespace. An undeclared prefix is an error.
        if (prefix.isEmpty()) {
            uri->clear();
            return true;
        }
        return false;
    }

private:
    QList<QXmlStreamNamespaceDeclarations> FStack;
};

class Reader
{
public:
    explicit Reader(const QByteArray &body) : FXml(body) {}

    SoapCall read()
    {
        expectElement(SoapRequestReader::EnvelopeNs, u"Envelope", "Not a SOAP envelope");
        SoapCall call;
        bool haveBody = false;
        while (nextChild()) {
            if (FXml.namespaceUri() == SoapRequestReader::EnvelopeNs && FXml.name() == u"Body") {
                haveBody = true;
                call = readBody();
            } else {
                skipElement();
            }
        }
        if (!haveBody)
            reject(QStringLiteral("The SOAP envelope has no Body"));
        // The rest of the document is read too, so a request malformed after its Body is rejected
        // before any operation runs.
        while (next() != QXmlStreamReader::EndDocument) {
        }
        return call;
    }

private:
    // The only place that advances the parser; calling readNext() elsewhere would bypass the
    // checks and unbalance the scope. Since Invalid throws, the loops built on this end on
    // truncated input. Built-in entities such as &amp; arrive as ordinary characters and are not
    // affected.
    QXmlStreamReader::TokenType next()
    {
        const auto token = FXml.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            reject(QStringLiteral("Document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            reject(QStringLiteral("Entity references are not accepted"));
        case QXmlStreamReader::Invalid:
            reject(QStringLiteral("Malformed request: %1").arg(FXml.errorString()));
        case QXmlStreamReader::StartElement:
            // Pushed before the caller sees the element, so an xsi:type can use a prefix declared
            // on that same element.
            FScope.push(FXml.namespaceDeclarations());
            break;
        case QXmlStreamReader::EndElement:
            FScope.pop();
            break;
        default:
            break;
        }
        return token;
    }

    void expectElement(const QString &ns, QStringView name, const char *message)
    {
        QXmlStreamReader::TokenType token;
        do {
            token = next();
        } while (token != QXmlStreamReader::StartElement && token != QXmlStreamReader::EndDocument);
        if (token != QXmlStreamReader::StartElement || FXml.namespaceUri() != ns ||
            FXml.name() != name)
            reject(QString::fromLatin1(message));
    }

    // Moves to the next child element of the current one; false at the current one's end.
    bool nextChild()
    {
        // Blank text, comments and processing instructions between elements are passed over.
        for (;;) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::Characters && !FXml.isWhitespace())
                reject(QStringLiteral("Unexpected text in the SOAP envelope"));
        }
    }

    void skipElement()
    {
        // The start tag is already read, so the count begins at 1: for <a><b/></a> it goes 1, 2,
        // 1, 0.
        int depth = 1;
        while (depth > 0) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
        }
    }

    // The first child of Body is the call and its children are the parameters, kept in document
    // order with duplicates.
    SoapCall readBody()
    {
        if (!nextChild())
            reject(QStringLiteral("The SOAP body is empty"));
        if (FXml.namespaceUri() != SoapRequestReader::InterfaceNs)
            reject(QStringLiteral("Unknown operation"));
        SoapCall call;
        call.operation = FXml.name().toString();
        while (nextChild())
            call.params.append(readParam());
        // Whatever follows the call element in the body has no meaning here.
        while (nextChild())
            skipElement();
        return call;
    }

    SoapParam readParam()
    {
        SoapParam param;
        param.name = FXml.name().toString();
        const QXmlStreamAttributes attributes = FXml.attributes();
        for (const QXmlStreamAttribute &a : attributes) {
            // Both schema-instance namespaces count, whatever prefix the client binds to them.
            const bool xsi = a.namespaceUri() == Xsi1999 || a.namespaceUri() == Xsi2001;
            if (xsi && a.name() == u"type")
                resolveType(a.value(), &param);
            else if (xsi && (a.name() == u"nil" || a.name() == u"null"))
                param.nil = a.value() == u"true" || a.value() == u"1";
            else if (a.namespaceUri().isEmpty() && a.name() == u"href")
                reject(
                    QStringLiteral("Parameter %1: references are not supported").arg(param.name));
        }
        param.text = readText(param.name);
        return param;
    }

    // "xsd:int" has its colon at 3, giving prefix "xsd" and name "int". Without a colon the index
    // is -1, so the prefix is empty and mid(0) takes the whole text.
    void resolveType(QStringView qname, SoapParam *param)
    {
        const QStringView trimmed = qname.trimmed();
        const qsizetype colon = trimmed.indexOf(u':');
        const QStringView prefix = colon < 0 ? QStringView() : trimmed.left(colon);
        if (!FScope.resolve(prefix, &param->typeNamespace))
            reject(QStringLiteral("Parameter %1: unknown type prefix").arg(param->name));
        param->typeName = trimmed.mid(colon + 1).toString();
    }

    // Text may arrive in several pieces, for example around a comment or CDATA section, so they
    // are joined until the end tag. A nested element is refused.
    QString readText(const QString &name)
    {
        QString text;
        for (;;) {
            const auto token = next();
            if (token == QXmlStreamReader::Characters)
                text += FXml.text();
            else if (token == QXmlStreamReader::EndElement)
                return text;
            else if (token == QXmlStreamReader::StartElement)
                reject(QStringLiteral("Parameter %1 has the wrong type").arg(name));
        }
    }

    QXmlStreamReader FXml;
    NamespaceScope FScope;
};
} // namespace

SoapCall SoapRequestReader::read(const QByteArray &body)
{
    Reader reader(body);
    return reader.read();
}
