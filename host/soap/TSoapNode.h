#pragma once

#include <QString>
#include <memory>
#include <vector>

// One element of a parsed SOAP message, known by namespace URI and local name.
struct TSoapNode
{
    QString NamespaceUri;
    QString Name;
    // Unqualified attributes the encoding uses (id, href) and xsi:nil.
    QString Id;
    QString Href;
    bool Nil = false;
    QString Text;
    std::vector<std::unique_ptr<TSoapNode>> Children;

    bool Is(const QString &namespaceUri, const QString &name) const
    {
        return Name == name && NamespaceUri == namespaceUri;
    }
    const TSoapNode *Child(const QString &namespaceUri, const QString &name) const;
    // The first child with this local name, whatever its namespace.
    const TSoapNode *ChildNamed(const QString &name) const;
};
