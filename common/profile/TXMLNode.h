#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <pugixml.hpp>

class TXMLDocument;

// A light handle on one element of a profile tree. Copies are cheap and refer to the same
// element; every handle keeps its document alive. Any use of a null handle raises an error.
class TXMLNode
{
public:
    TXMLNode() = default;
    TXMLNode(std::shared_ptr<TXMLDocument> document, pugi::xml_node node);

    bool IsNull() const { return !FNode; }
    QString NodeName() const;
    pugi::xml_node Node() const { return FNode; }
    const std::shared_ptr<TXMLDocument> &OwnerDocument() const { return FDocument; }

    // The element with everything inside it, as the tree prints it, without declaration.
    QString XML() const;
    // A deep copy that owns a document of its own.
    TXMLNode CloneNode() const;
    // Removes the first child element with that name; false when there is none.
    bool RemoveChild(const QString &name) const;
    // Appends a deep copy of node (from any document) as the last child and returns the copy.
    TXMLNode AppendChild(const TXMLNode &node) const;
    // Saves the whole document to the file it was loaded from.
    void SaveDocument() const;

protected:
    void RequireNode() const;
    QString ValueName(const char *name) const;
    QString AttributeName(const char *name) const;

    // The child element with that name, created empty as the last child when missing.
    pugi::xml_node Child(const char *name) const;
    TXMLNode ChildNode(const char *name) const { return {FDocument, Child(name)}; }

    QString GetText(const char *name) const;
    void SetText(const char *name, const QString &value) const;
    qint32 GetInteger(const char *name) const;
    void SetInteger(const char *name, qint32 value) const;
    bool GetBoolean(const char *name) const;
    void SetBoolean(const char *name, bool value) const;
    double GetReal(const char *name) const;
    void SetReal(const char *name, double value) const;
    QDateTime GetDateTime(const char *name) const;
    void SetDateTime(const char *name, const QDateTime &value) const;

    qint32 GetIntegerAttribute(const char *name) const;
    void SetIntegerAttribute(const char *name, qint32 value) const;
    bool GetBooleanAttribute(const char *name) const;
    void SetBooleanAttribute(const char *name, bool value) const;
    QString GetTextAttribute(const char *name) const;
    void SetTextAttribute(const char *name, const QString &value) const;

    std::shared_ptr<TXMLDocument> FDocument;
    // A handle, like a pointer: writing through it does not change the handle.
    mutable pugi::xml_node FNode;
};
