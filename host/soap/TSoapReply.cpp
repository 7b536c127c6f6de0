/*
 * Reads a typed result out of a SOAP reply. The constructor parses the data and throws on a fault,
 * so the Return methods run only on a reply that is not a fault. They share Return, which finds
 * the result element and follows its reference, and they throw on text that does not fit the type
 * instead of substituting a default.
 */
#include "host/soap/TSoapReply.h"

#include "common/QuillonError.h"
#include "host/soap/SoapNames.h"

namespace {
const TSoapNode *FaultOf(const TSoapDocument &document)
{
    const TSoapNode &entry = document.FirstEntry();
    return entry.Is(QString::fromUtf16(SoapEnvelopeNs), QStringLiteral("Fault")) ? &entry : nullptr;
}

QString FaultMessage(const TSoapNode &fault)
{
    // faultstring is unqualified in SOAP 1.1, but some servers qualify it.
    const TSoapNode *text = fault.ChildNamed(QStringLiteral("faultstring"));
    // Trimming only decides whether the text is blank; the fault text is returned with its
    // whitespace.
    if (text == nullptr || text->Text.trimmed().isEmpty())
        return QStringLiteral("The user service reported a fault without a message");
    return text->Text;
}
} // namespace

TSoapReply::TSoapReply(const QByteArray &data) : FDocument(data)
{
    if (const TSoapNode *fault = FaultOf(FDocument))
        throw QuillonError(FaultMessage(*fault));
}

std::optional<QString> TSoapReply::FaultText(const QByteArray &data)
{
    // Data that does not parse, or a Body with no elements, counts as no fault, so the caller can
    // report the HTTP status instead.
    try {
        TSoapDocument document(data);
        if (const TSoapNode *fault = FaultOf(document))
            return FaultMessage(*fault);
    } catch (const QuillonError &) {
    }
    return std::nullopt;
}

const TSoapNode &TSoapReply::Return() const
{
    const TSoapNode *result = FDocument.FirstEntry().ChildNamed(QStringLiteral("return"));
    if (result == nullptr)
        FailInvalidReply(QStringLiteral("the result is missing"));
    return FDocument.Resolve(*result);
}

qint32 TSoapReply::ReturnInt() const
{
    bool ok = false;
    // Surrounding whitespace is tolerated. Empty text fails, and so does a value beyond 32 bits
    // such as 2147483648.
    const qint32 value = Return().Text.trimmed().toInt(&ok, 10);
    if (!ok)
        FailInvalidReply(QStringLiteral("the result is not an integer"));
    return value;
}

bool TSoapReply::ReturnBool() const
{
    const QString text = Return().Text.trimmed();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    FailInvalidReply(QStringLiteral("the result is not a boolean"));
}

QString TSoapReply::ReturnString() const
{
    return StringOf(Return());
}

TMultiString TSoapReply::ReturnStringArray() const
{
    const TSoapNode &array = Return();
    if (array.Nil)
        return {};
    TMultiString items;
    items.reserve(static_cast<qsizetype>(array.Children.size()));
    // Items are taken by position whatever their names, and each may be a reference. A nil item
    // becomes a null string, so the count is kept.
    for (const auto &item : array.Children)
        items.append(StringOf(FDocument.Resolve(*item)));
    return items;
}

QString TSoapReply::StringOf(const TSoapNode &node) const
{
    if (!node.Children.empty())
        FailInvalidReply(QStringLiteral("a text value holds elements"));
    return node.Nil ? QString() : node.Text;
}
