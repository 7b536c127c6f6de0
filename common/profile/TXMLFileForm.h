#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <pugixml.hpp>

// How a profile file is written on disk: its encoding and byte order mark, and the whitespace
// around the top-level nodes, which the tree does not keep. Saving reproduces both.
class TXMLFileForm
{
public:
    TXMLFileForm() = default;
    // Looks at the raw bytes before they are parsed; raises an error for an encoding that
    // could not be written back.
    static TXMLFileForm Detect(const char *data, qsizetype size, const QString &fileName);

    pugi::xml_encoding ParseEncoding() const { return FParseEncoding; }
    // UTF-8 for the 8-bit forms; they are converted afterwards by To8Bit.
    pugi::xml_encoding WriteEncoding() const { return FWriteEncoding; }
    bool IsEightBit() const { return FMaxChar < 0x10FFFF; }
    char32_t MaxChar() const { return FMaxChar; }
    QString EncodingName() const { return FEncodingName; }

    // Reads the top-level whitespace once the tree is parsed.
    void ReadLayout(const pugi::xml_document &document);

    QByteArray Bom() const;
    // Whitespace before top-level node index; index == node count gives the trailing space.
    QByteArray SpaceBefore(int index, int nodeCount) const;
    // UTF-8 text to the 8-bit form; characters above MaxChar become character references.
    QByteArray To8Bit(const QByteArray &utf8) const;

private:
    void Declare(const QByteArray &name, const QString &fileName);
    QByteArray Encode(const QByteArray &ascii) const;
    bool ReadProlog(const QList<pugi::xml_node_type> &types, int rootIndex);
    bool ReadEpilog(const QList<pugi::xml_node_type> &types, int rootIndex);

    pugi::xml_encoding FParseEncoding = pugi::encoding_utf8;
    pugi::xml_encoding FWriteEncoding = pugi::encoding_utf8;
    bool FBom = false;
    char32_t FMaxChar = 0x10FFFF;
    QString FEncodingName = QStringLiteral("UTF-8");
    // ASCII views of the start and end of the raw file, kept until the layout is read.
    QByteArray FHead;
    QByteArray FTail;
    QList<QByteArray> FSpace;
};
