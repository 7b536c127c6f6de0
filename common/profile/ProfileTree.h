#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

// Tree helpers shared by the profile classes.
namespace ProfileTree {

inline QString ToQString(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

bool IsNamed(const pugi::xml_node &node, const char *name);
pugi::xml_node FindChildElement(const pugi::xml_node &parent, const char *name);

// All direct text of an element; comments between text pieces do not split the value.
QString ElementText(const pugi::xml_node &element);
void SetElementText(pugi::xml_node element, const QString &value);

// Removes the element and the indentation just before it, so repeated removals and appends do
// not pile up blank lines.
void RemoveElement(pugi::xml_node element);

// The element's subtree as UTF-8, as the tree prints it.
QByteArray PrintUtf8(const pugi::xml_node &node);

class TByteArrayWriter : public pugi::xml_writer
{
public:
    explicit TByteArrayWriter(QByteArray &target) : FTarget(target) {}
    void write(const void *data, size_t size) override
    {
        FTarget.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    }

private:
    QByteArray &FTarget;
};

} // namespace ProfileTree
