/*
 * Works out how a profile file is stored and reproduces that form when it is saved. Detect looks
 * at the first bytes and the XML declaration to choose the encodings, and keeps an ASCII view of
 * both ends of the file. After the parse, ReadLayout uses these views to record the whitespace
 * between top-level nodes, which the parser does not keep, and then drops them. On saving, Bom,
 * SpaceBefore and To8Bit give back the mark, the gaps and the 8-bit text. The order Detect, parse,
 * ReadLayout is therefore fixed.
 */
#include "common/profile/TXMLFileForm.h"

#include "common/QuillonError.h"

#include <QRegularExpression>

namespace {

// Enough for any declaration, doctype or comment seen around a profile's root element.
constexpr qsizetype LayoutWindow = 64 * 1024;

bool StartsWith(const char *data, qsizetype size, std::initializer_list<unsigned char> bytes)
{
    // Input shorter than the pattern is no match, so even an empty file can be tested.
    if (size < static_cast<qsizetype>(bytes.size()))
        return false;
    qsizetype i = 0;
    for (const unsigned char byte : bytes) {
        if (static_cast<unsigned char>(data[i++]) != byte)
            return false;
    }
    return true;
}

// One byte per character, non-ASCII characters as '?': enough to find markup and whitespace.
QByteArray AsciiView(const char *data, qsizetype units, int unitSize, int lowByte)
{
    QByteArray view(units, '?');
    for (qsizetype i = 0; i < units; ++i) {
        const char *unit = data + i * unitSize;
        // In a two-byte unit the other byte must be 0 for ASCII. In little-endian order 3C 00
        // gives "<", while AC 20, the euro sign, stays "?".
        const bool ascii = unitSize == 1 || unit[1 - lowByte] == 0;
        if (ascii && static_cast<unsigned char>(unit[lowByte]) < 0x80)
            view[i] = unit[lowByte];
    }
    return view;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArray NormalisedName(const QByteArray &name)
{
    // Lets spellings compare equal: "utf-8", "UTF_8" and "utf8" all become "UTF8".
    QByteArray result = name.toUpper();
    result.replace('-', "").replace('_', "");
    return result;
}

// Skips a doctype with its internal subset; -1 when its end is not in view.
qsizetype DoctypeEnd(const QByteArray &text, qsizetype pos)
{
    int depth = 0;
    char quote = 0;
    // A ">" ends the doctype only outside quotes and square brackets, since the internal subset
    // has declarations with their own ">". The result is the position just after it.
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return pos + 1;
        }
    }
    return -1;
}

} // namespace

TXMLFileForm TXMLFileForm::Detect(const char *data, qsizetype size, const QString &fileName)
{
    TXMLFileForm form;
    int unitSize = 1;
    int lowByte = 0;
    qsizetype bomSize = 0;
    // Tested before UTF-16, because the UTF-32 mark FF FE 00 00 also begins with the UTF-16 mark
    // FF FE.
    if (StartsWith(data, size, {0xFF, 0xFE, 0, 0}) || StartsWith(data, size, {0, 0, 0xFE, 0xFF}) ||
        StartsWith(data, size, {0x3C, 0, 0, 0}) || StartsWith(data, size, {0, 0, 0, 0x3C}))
        throw QuillonError(QStringLiteral("%1 is written in UTF-32, which cannot be read; use "
                                          "UTF-8, UTF-16 or ISO-8859-1")
                               .arg(fileName));
    if (StartsWith(data, size, {0xEF, 0xBB, 0xBF})) {
        form.FBom = true;
        bomSize = 3;
    } else if (StartsWith(data, size, {0xFF, 0xFE}) || StartsWith(data, size, {0x3C, 0, 0x3F, 0})) {
        // This branch also accepts a file without a mark that starts with "<?" in two-byte units;
        // FBom remembers which it was, so that a save does not add a mark.
        form.FBom = StartsWith(data, size, {0xFF, 0xFE});
        form.FParseEncoding = form.FWriteEncoding = pugi::encoding_utf16_le;
        unitSize = 2;
    } else if (StartsWith(data, size, {0xFE, 0xFF}) || StartsWith(data, size, {0, 0x3C, 0, 0x3F})) {
        form.FBom = StartsWith(data, size, {0xFE, 0xFF});
        form.FParseEncoding = form.FWriteEncoding = pugi::encoding_utf16_be;
        unitSize = 2;
        // Big-endian units keep the ASCII value in their second byte.
        lowByte = 1;
    }
    if (unitSize == 2) {
        bomSize = form.FBom ? 2 : 0;
        form.FEncodingName = QStringLiteral("UTF-16");
    }
    // Counts whole units after the mark; the division drops an odd last byte, so 7 bytes with a
    // 2-byte mark give 2 units.
    const qsizetype units = (size - bomSize) / unitSize;
    const qsizetype window = qMin(units, LayoutWindow);
    form.FHead = AsciiView(data + bomSize, window, unitSize, lowByte);
    // Ends at the last whole unit. In a file no longer than the window, head and tail show the
    // same text.
    form.FTail = AsciiView(data + bomSize + (units - window) * unitSize, window, unitSize, lowByte);

    // The back-reference asks for the same quote on both sides of the encoding name.
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml\\s[^>]*?encoding\\s*=\\s*([\"'])([A-Za-z0-9._:-]+)\\1"));
    const QRegularExpressionMatch match =
        declaration.match(QString::fromLatin1(form.FHead.left(512)));
    // The declaration counts only for single-byte files without a mark; otherwise the first bytes
    // have already settled the encoding.
    if (unitSize == 1 && !form.FBom && match.hasMatch())
        form.Declare(match.captured(2).toLatin1(), fileName);
    return form;
}

void TXMLFileForm::Declare(const QByteArray &name, const QString &fileName)
{
    const QByteArray normalised = NormalisedName(name);
    // Keeps the file's own spelling for messages; the choices below use the normalised name.
    FEncodingName = QString::fromLatin1(name);
    if (normalised == "UTF8")
        return;
    if (normalised.startsWith("UTF16")) {
        // Declared UTF-16 but stored in bytes: the next save writes what the declaration says.
        FWriteEncoding =
            normalised == "UTF16BE" ? pugi::encoding_utf16_be : pugi::encoding_utf16_le;
        FBom = true;
        return;
    }
    if (normalised == "ISO88591" || normalised == "LATIN1" || normalised == "L1") {
        FParseEncoding = pugi::encoding_latin1;
        FMaxChar = 0xFF;
        return;
    }
    if (normalised == "USASCII" || normalised == "ASCII") {
        // Read as Latin-1, which accepts every byte. The lower limit matters on saving: To8Bit
        // then writes é, code 233, as a numeric reference.
        FParseEncoding = pugi::encoding_latin1;
        FMaxChar = 0x7F;
        return;
    }
    throw QuillonError(QStringLiteral("%1 is written in the encoding %2, which cannot be read; "
                                      "use UTF-8, UTF-16 or ISO-8859-1")
                           .arg(fileName, FEncodingName));
}

void TXMLFileForm::ReadLayout(const pugi::xml_document &document)
{
    QList<pugi::xml_node_type> types;
    int rootIndex = -1;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element)
            rootIndex = static_cast<int>(types.size());
        types.append(node.type());
    }
    // One gap before each node and one after the last: a declaration and a root make three.
    FSpace = QList<QByteArray>(types.size() + 1);
    // If either walk loses its way, the whole layout is dropped rather than kept in part; the
    // empty list then makes SpaceBefore use its defaults.
    if (rootIndex < 0 || !ReadProlog(types, rootIndex) || !ReadEpilog(types, rootIndex))
        FSpace.clear();
    FHead.clear();
    FTail.clear();
}

// Walks forward from the start, taking one gap and one node in turn, and stops once the gap before
// the root is stored. It succeeds only if a "<" follows that gap.
bool TXMLFileForm::ReadProlog(const QList<pugi::xml_node_type> &types, int rootIndex)
{
    qsizetype pos = 0;
    for (int i = 0;; ++i) {
        const qsizetype start = pos;
        while (pos < FHead.size() && IsSpace(FHead[pos]))
            ++pos;
        FSpace[i] = FHead.mid(start, pos - start);
        if (i == rootIndex)
            return FHead.mid(pos, 1) == "<";
        qsizetype end = -1;
        if (types[i] == pugi::node_declaration || types[i] == pugi::node_pi)
            end = FHead.indexOf("?>", pos) + 2;
        else if (types[i] == pugi::node_comment)
            end = FHead.indexOf("-->", pos) + 3;
        else if (types[i] == pugi::node_doctype)
            end = DoctypeEnd(FHead, pos);
        // A node type without a branch above leaves end at -1, which ends the walk here.
        if (end <= pos)
            return false;
        pos = end;
    }
}

// Walks backward from the end of the file, because the root may be far longer than the window. For
// a declaration and a root it stores only gap 2, then checks that the root's closing ">" stands
// before it.
bool TXMLFileForm::ReadEpilog(const QList<pugi::xml_node_type> &types, int rootIndex)
{
    qsizetype pos = FTail.size();
    for (int i = static_cast<int>(types.size());; --i) {
        const qsizetype end = pos;
        while (pos > 0 && IsSpace(FTail[pos - 1]))
            --pos;
        FSpace[i] = FTail.mid(pos, end - pos);
        if (i == rootIndex + 1)
            return pos > 0 && FTail[pos - 1] == '>';
        const QByteArray before = FTail.left(pos);
        qsizetype start = -1;
        if (types[i - 1] == pugi::node_comment && before.endsWith("-->"))
            start = before.lastIndexOf("<!--");
        else if (types[i - 1] == pugi::node_pi && before.endsWith("?>"))
            start = before.lastIndexOf("<?");
        // The text before the gap does not end like the node the tree has there, so the layout
        // cannot be matched.
        if (start < 0)
            return false;
        pos = start;
    }
}

QByteArray TXMLFileForm::Bom() const
{
    if (!FBom)
        return {};
    switch (FWriteEncoding) {
    case pugi::encoding_utf16_le:
        return QByteArray("\xFF\xFE", 2);
    case pugi::encoding_utf16_be:
        return QByteArray("\xFE\xFF", 2);
    default:
        return QByteArray("\xEF\xBB\xBF", 3);
    }
}

QByteArray TXMLFileForm::SpaceBefore(int index, int nodeCount) const
{
    // The layout applies only while the number of top-level nodes is unchanged. Two nodes gave
    // three gaps; with a third node four are needed, so the defaults apply: nothing before the
    // first node and a line end at each later gap.
    if (FSpace.size() == nodeCount + 1)
        return Encode(FSpace[index]);
    return Encode(index == 0 ? QByteArray() : QByteArray("\n"));
}

QByteArray TXMLFileForm::Encode(const QByteArray &ascii) const
{
    if (FWriteEncoding != pugi::encoding_utf16_le && FWriteEncoding != pugi::encoding_utf16_be)
        return ascii;
    QByteArray wide;
    // Widens each character to two bytes: a line end becomes 0A 00 in little-endian order and 00
    // 0A in big-endian.
    for (const char c : ascii) {
        if (FWriteEncoding == pugi::encoding_utf16_be)
            wide.append('\0');
        wide.append(c);
        if (FWriteEncoding == pugi::encoding_utf16_le)
            wide.append('\0');
    }
    return wide;
}

QByteArray TXMLFileForm::To8Bit(const QByteArray &utf8) const
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // Joins a surrogate pair into one code point, so D83D DE00 becomes the single reference
        // 128512; XML does not allow references to the halves.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // With a limit of 0xFF, é becomes the byte E9, while the euro sign becomes a reference to
        // 8364.
        if (c <= FMaxChar)
            result.append(static_cast<char>(c));
        else
            result.append("&#" + QByteArray::number(static_cast<uint>(c)) + ';');
    }
    return result;
}
