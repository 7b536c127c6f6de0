#pragma once

#include "host/soap/TSoapNode.h"

#include <QByteArray>
#include <QHash>
#include <memory>

// Throws the QuillonError that every unreadable reply gives, naming what was wrong.
[[noreturn]] void FailInvalidReply(const QString &why);

// A SOAP envelope read into a bounded tree, with references (href="#id") resolvable.
// Refuses document type declarations, so no entity is ever expanded.
class TSoapDocument
{
public:
    static constexpr int MaxDepth = 48;
    static constexpr qsizetype MaxElements = 200000;
    static constexpr int MaxReferenceHops = 16;

    // Throws QuillonError with a clear message for anything that is not a SOAP envelope.
    explicit TSoapDocument(const QByteArray &data);

    const TSoapNode &Body() const { return *FBody; }
    // The first element of the Body: the response, the request or a fault.
    const TSoapNode &FirstEntry() const;
    // Follows href references to the element they name; throws on a dangling or circular one.
    const TSoapNode &Resolve(const TSoapNode &node) const;

private:
    void Parse(const QByteArray &data);

    std::unique_ptr<TSoapNode> FRoot;
    const TSoapNode *FBody = nullptr;
    QHash<QString, const TSoapNode *> FIds;
};
