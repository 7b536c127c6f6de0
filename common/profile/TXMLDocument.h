#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <pugixml.hpp>

#include "common/profile/TXMLFileForm.h"

// Owns one parsed profile tree. Typed accessors are handles that share ownership of it, so a
// document lives as long as any handle on it. Not thread-safe: callers serialise access.
class TXMLDocument
{
public:
    // Whitespace text, comments, the declaration and line ends are kept, so an untouched
    // document saves back as it was read.
    static constexpr unsigned ParseOptions =
        (pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
         pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype) &
        ~(pugi::parse_eol | pugi::parse_wconv_attribute);

    static std::shared_ptr<TXMLDocument> LoadFromFile(const QString &fileName);
    // A fragment: the XML text of one element, optionally after an XML declaration.
    static std::shared_ptr<TXMLDocument> LoadFromText(const QString &text);
    // A document holding a copy of one element as its root.
    static std::shared_ptr<TXMLDocument> FromCopy(const pugi::xml_node &element);

    TXMLDocument(const TXMLDocument &) = delete;
    TXMLDocument &operator=(const TXMLDocument &) = delete;
    ~TXMLDocument();

    // Replaces the file the document was loaded from, atomically, in the declared encoding.
    void Save() const;
    // ownerOnly: the file gets mode 0600 before anything is written into it.
    void SaveToFile(const QString &fileName, bool ownerOnly = false) const;

    QString FileName() const { return FFileName; }
    pugi::xml_document &Document() { return FDocument; }
    pugi::xml_node DocumentElement() const { return FDocument.document_element(); }

    const TXMLFileForm &FileForm() const { return FForm; }

private:
    TXMLDocument() = default;
    void Write(class TDeviceWriter &writer) const;

    pugi::xml_document FDocument;
    QString FFileName;
    TXMLFileForm FForm;
};
