/*
 * Implements the element handle on which the typed profile classes rest. A typed read fetches text
 * from a child element or an attribute, then passes it through ParseValue, which either yields a
 * value or raises an error naming the place. A typed write formats the value and stores it as
 * text. Handles share one document, so a change made through one is visible through the others,
 * and it reaches the disk only with SaveDocument.
 */
#include "common/profile/TXMLNode.h"

#include "common/QuillonError.h"
#include "common/profile/ProfileTree.h"
#include "common/profile/TXMLDocument.h"
#include "common/profile/TXMLValueForms.h"

#include <optional>

using ProfileTree::ToQString;

namespace {

// Shortens file content for error messages: 40 characters are shown whole, while 41 become the
// first 40 followed by three dots.
QString Shown(const QString &text)
{
    constexpr int limit = 40;
    return text.size() > limit ? text.left(limit) + QStringLiteral("...") : text;
}

// Every typed read goes through here so that all kinds fail with the same kind of message.
template <class T, class Parse>
T ParseValue(const QString &text, const QString &what, const char *kind, Parse parse)
{
    // Blank text gets a message of its own, because a missing attribute and an empty one both
    // arrive here as empty text.
    if (text.trimmed().isEmpty())
        throw QuillonError(
            QStringLiteral("%1 is missing or empty; %2 is expected").arg(what, kind));
    // The parser receives the text untrimmed, so the treatment of surrounding spaces is decided by
    // each parse function.
    const std::optional<T> value = parse(text);
    if (!value)
        throw QuillonError(
            QStringLiteral("%1 holds \"%2\", which is not %3").arg(what, Shown(text), kind));
    return *value;
}

const char *const IntegerKind = "an integer in the signed 32-bit range";
const char *const BooleanKind = "a boolean";
const char *const RealKind = "a real number in the regional form";
const char *const DateTimeKind = "a date and time in the regional form";

} // namespace

TXMLNode::TXMLNode(std::shared_ptr<TXMLDocument> document, pugi::xml_node node)
    : FDocument(std::move(document)), FNode(node)
{}

// Works without RequireNode: pugixml gives an empty name for a null node, which lets error
// messages be built in any state.
QString TXMLNode::NodeName() const
{
    return ToQString(FNode.name());
}

QString TXMLNode::XML() const
{
    RequireNode();
    return QString::fromUtf8(ProfileTree::PrintUtf8(FNode));
}

TXMLNode TXMLNode::CloneNode() const
{
    RequireNode();
    auto copy = TXMLDocument::FromCopy(FNode);
    // The root has to be fetched before the return statement, since braced arguments are evaluated
    // left to right and copy would already be moved from.
    const pugi::xml_node root = copy->DocumentElement();
    return {std::move(copy), root};
}

bool TXMLNode::RemoveChild(const QString &name) const
{
    RequireNode();
    // The temporary UTF-8 array lives until the end of this full statement, so the pointer stays
    // valid during the search.
    const pugi::xml_node child = ProfileTree::FindChildElement(FNode, name.toUtf8().constData());
    if (!child)
        return false;
    ProfileTree::RemoveElement(child);
    return true;
}

TXMLNode TXMLNode::AppendChild(const TXMLNode &node) const
{
    RequireNode();
    node.RequireNode();
    const pugi::xml_node copy = FNode.append_copy(node.FNode);
    // pugixml reports a refused copy by a null node. Without this check the caller would get a
    // null handle and fail only later.
    if (!copy)
        throw QuillonError(
            QStringLiteral("%1 cannot be appended to %2").arg(node.NodeName(), NodeName()));
    // The copy belongs to this tree, so it is paired with this handle's document and not with that
    // of the source node.
    return {FDocument, copy};
}

void TXMLNode::SaveDocument() const
{
    RequireNode();
    FDocument->Save();
}

void TXMLNode::RequireNode() const
{
    // Both parts are needed: the node gives access to the tree, and the document keeps that tree
    // alive and does the saving.
    if (!FNode || !FDocument)
        throw QuillonError(QStringLiteral("The profile element is not available"));
}

// Getters and setters for child elements both come through here, so even reading a missing element
// adds an empty one to the tree, and a later save includes it.
pugi::xml_node TXMLNode::Child(const char *name) const
{
    RequireNode();
    pugi::xml_node child = ProfileTree::FindChildElement(FNode, name);
    if (!child)
        child = FNode.append_child(name);
    return child;
}

QString TXMLNode::ValueName(const char *name) const
{
    return QStringLiteral("%1 in %2").arg(ToQString(name), NodeName());
}

QString TXMLNode::AttributeName(const char *name) const
{
    return QStringLiteral("The attribute %1 of %2").arg(ToQString(name), NodeName());
}

QString TXMLNode::GetText(const char *name) const
{
    return ProfileTree::ElementText(Child(name));
}

void TXMLNode::SetText(const char *name, const QString &value) const
{
    ProfileTree::SetElementText(Child(name), value);
}

qint32 TXMLNode::GetInteger(const char *name) const
{
    // ValueName supplies the place for the message, such as "TTL in MX" for the child TTL of an MX
    // element.
    return ParseValue<qint32>(GetText(name), ValueName(name), IntegerKind,
                              &TXMLValueForms::ParseInteger);
}

void TXMLNode::SetInteger(const char *name, qint32 value) const
{
    SetText(name, TXMLValueForms::FormatInteger(value));
}

bool TXMLNode::GetBoolean(const char *name) const
{
    return ParseValue<bool>(GetText(name), ValueName(name), BooleanKind,
                            &TXMLValueForms::ParseBoolean);
}

void TXMLNode::SetBoolean(const char *name, bool value) const
{
    SetText(name, TXMLValueForms::FormatBoolean(value));
}

double TXMLNode::GetReal(const char *name) const
{
    return ParseValue<double>(GetText(name), ValueName(name), RealKind,
                              [](const QString &text) { return TXMLValueForms::ParseReal(text); });
}

void TXMLNode::SetReal(const char *name, double value) const
{
    SetText(name, TXMLValueForms::FormatReal(value));
}

QDateTime TXMLNode::GetDateTime(const char *name) const
{
    return ParseValue<QDateTime>(
        GetText(name), ValueName(name), DateTimeKind,
        [](const QString &text) { return TXMLValueForms::ParseDateTime(text); });
}

void TXMLNode::SetDateTime(const char *name, const QDateTime &value) const
{
    SetText(name, TXMLValueForms::FormatDateTime(value));
}

QString TXMLNode::GetTextAttribute(const char *name) const
{
    RequireNode();
    // A missing attribute yields a null handle whose value is an empty string, so unlike an
    // element read this leaves the tree unchanged.
    return ToQString(FNode.attribute(name).value());
}

void TXMLNode::SetTextAttribute(const char *name, const QString &value) const
{
    RequireNode();
    pugi::xml_attribute attribute = FNode.attribute(name);
    // Setting a value on a null attribute does nothing in pugixml, so the attribute must be
    // created first or the write would be lost.
    if (!attribute)
        attribute = FNode.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

qint32 TXMLNode::GetIntegerAttribute(const char *name) const
{
    return ParseValue<qint32>(GetTextAttribute(name), AttributeName(name), IntegerKind,
                              &TXMLValueForms::ParseInteger);
}

void TXMLNode::SetIntegerAttribute(const char *name, qint32 value) const
{
    SetTextAttribute(name, TXMLValueForms::FormatInteger(value));
}

bool TXMLNode::GetBooleanAttribute(const char *name) const
{
    return ParseValue<bool>(GetTextAttribute(name), AttributeName(name), BooleanKind,
                            &TXMLValueForms::ParseBoolean);
}

void TXMLNode::SetBooleanAttribute(const char *name, bool value) const
{
    SetTextAttribute(name, TXMLValueForms::FormatBoolean(value));
}
