/*
 * Turns raw reply bytes into a tree of TSoapNode and answers lookups on it. Parse builds the tree
 * and the id index in one pass, then the constructor checks the envelope and finds its Body;
 * FirstEntry and Resolve work on the finished tree. FBody and FIds hold raw pointers to nodes
 * owned through FRoot, so they are valid only while the document lives.
 */
#include "host/soap/TSoapDocument.h"

#include "common/QuillonError.h"
#include "host/soap/SoapNames.h"

#include <QXmlStreamReader>

void FailInvalidReply(const QString &why)
{
    throw QuillonError(QStringLiteral("Invalid reply from the user service: %1").arg(why));
}

namespace {

std::unique_ptr<TSoapNode> NewNode(const QXmlStreamReader &reader)
{
    auto node = std::make_unique<TSoapNode>();
    node->NamespaceUri = reader.namespaceUri().toString();
    node->Name = reader.name().toString();
    const QXmlStreamAttributes attributes = reader.attributes();
    // The empty namespace selects unqualified attributes. A missing one gives an empty string,
    // which Parse and Resolve treat as absent.
    node->Id = attributes.value(QString(), QStringLiteral("id")).toString();
    node->Href = attributes.value(QString(), QStringLiteral("href")).toString();
    const auto nil =
        attributes.value(QString::fromUtf16(XmlSchemaInstanceNs), QStringLiteral("nil"));
    node->Nil = nil == QLatin1String("true") || nil == QLatin1String("1");
    return node;
}
} // namespace

TSoapDocument::TSoapDocument(const QByteArray &data)
{
    Parse(data);
    if (!FRoot->Is(QString::fromUtf16(SoapEnvelopeNs), QStringLiteral("Envelope")))
        FailInvalidReply(QStringLiteral("not a SOAP envelope"));
    FBody = FRoot->Child(QString::fromUtf16(SoapEnvelopeNs), QStringLiteral("Body"));
    if (FBody == nullptr)
        FailInvalidReply(QStringLiteral("the envelope has no body"));
}

void TSoapDocument::Parse(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    // The path from the root to the innermost open element. Nodes are held by unique_ptr, so these
    // pointers stay valid when a Children vector grows.
    std::vector<TSoapNode *> open;
    qsizetype elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // FailInvalidReply does not return, so the rejecting cases do not fall through.
        case QXmlStreamReader::DTD:
            FailInvalidReply(QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            FailInvalidReply(QStringLiteral("unknown entity"));
        case QXmlStreamReader::StartElement: {
            // Checked before the push: with 48 elements open, a 49th level is refused.
            if (open.size() >= MaxDepth)
                FailInvalidReply(QStringLiteral("elements nested too deeply"));
            if (++elements > MaxElements)
                FailInvalidReply(QStringLiteral("too many elements"));
            auto node = NewNode(reader);
            TSoapNode *raw = node.get();
            if (open.empty())
                FRoot = std::move(node);
            else
                open.back()->Children.push_back(std::move(node));
            // Empty ids are left out, so a bare "#" reference finds nothing. A repeated id
            // replaces the earlier entry.
            if (!raw->Id.isEmpty())
                FIds.insert(raw->Id, raw);
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text may come in several pieces, for instance around a child element, so it is
            // appended.
            if (!open.empty())
                open.back()->Text += reader.text();
            break;
        default:
            break;
        }
    }
    // A parse error also ends the loop, so malformed XML is reported here.
    if (reader.hasError())
        FailInvalidReply(QStringLiteral("%1 (line %2)").arg(reader.errorString()).arg(reader.lineNumber()));
    if (!FRoot)
        FailInvalidReply(QStringLiteral("empty document"));
}

const TSoapNode &TSoapDocument::FirstEntry() const
{
    if (FBody->Children.empty())
        FailInvalidReply(QStringLiteral("the body is empty"));
    return *FBody->Children.front();
}

const TSoapNode &TSoapDocument::Resolve(const TSoapNode &node) const
{
    const TSoapNode *current = &node;
    // Hop 0 is the node itself, so a chain of 16 references resolves and a 17th fails, even when
    // the chain is not circular.
    for (int hop = 0; hop <= MaxReferenceHops; ++hop) {
        if (current->Href.isEmpty())
            return *current;
        if (!current->Href.startsWith(QLatin1Char('#')))
            FailInvalidReply(QStringLiteral("external references are not supported"));
        current = FIds.value(current->Href.mid(1));
        if (current == nullptr)
            FailInvalidReply(QStringLiteral("a reference names no element"));
    }
    FailInvalidReply(QStringLiteral("references form a loop"));
}
