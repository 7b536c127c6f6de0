/*
 * Searches direct children only, in document order, and returns the first match or null; the
 * parent node keeps ownership of the result.
 */
#include "host/soap/TSoapNode.h"

const TSoapNode *TSoapNode::Child(const QString &namespaceUri, const QString &name) const
{
    for (const auto &child : Children) {
        if (child->Is(namespaceUri, name))
            return child.get();
    }
    return nullptr;
}

const TSoapNode *TSoapNode::ChildNamed(const QString &name) const
{
    for (const auto &child : Children) {
        if (child->Name == name)
            return child.get();
    }
    return nullptr;
}
