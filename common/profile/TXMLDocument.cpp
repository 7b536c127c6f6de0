/*
 * Loads, copies and saves profile trees. Loading a file reads it whole, lets TXMLFileForm detect
 * the encoding, parses the buffer in place and then records the whitespace around the top-level
 * nodes. Saving runs the other way: it checks that the names fit an 8-bit encoding, writes mark,
 * gaps and nodes through a counting writer, and commits only when the size on disk equals the
 * count. Failures surface as QuillonError, and the file being replaced keeps its content until the
 * commit.
 */
#include "common/profile/TXMLDocument.h"

#include "common/QuillonError.h"
#include "common/profile/ProfileTree.h"

#include <QFile>
#include <QSaveFile>
#include <sys/stat.h>

// Counts what it hands on: a short write can go unreported by the device, and the count is
// how the save finds out before it commits.
class TDeviceWriter : public pugi::xml_writer
{
public:
    explicit TDeviceWriter(QIODevice &device) : FDevice(device) {}
    void write(const void *data, size_t size) override
    {
        const auto length = static_cast<qint64>(size);
        // The flag is not reset, so a single short write spoils the whole save.
        if (FDevice.write(static_cast<const char *>(data), length) != length)
            FFailed = true;
        // Adds the length asked for, not the length taken, so the total is the size a complete
        // file must have.
        FTotal += length;
    }
    void write(const QByteArray &data)
    {
        write(data.constData(), static_cast<size_t>(data.size()));
    }
    bool Failed() const { return FFailed; }
    qint64 Total() const { return FTotal; }

private:
    QIODevice &FDevice;
    bool FFailed = false;
    qint64 FTotal = 0;
};

namespace {

// Asks the file system, not Qt's idea of the size.
qint64 SizeOnDisk(const QFileDevice &file)
{
    struct stat status = {};
    // -1 can never equal a writer's total, so a failed fstat fails the save too.
    return fstat(file.handle(), &status) == 0 ? static_cast<qint64>(status.st_size) : -1;
}

bool FitsIn(const char *utf8, char32_t maxChar)
{
    // Compared as whole code points, so a character stored as a surrogate pair is judged once by
    // its real value.
    const QString text = QString::fromUtf8(utf8);
    for (const char32_t c : text.toUcs4()) {
        if (c > maxChar)
            return false;
    }
    return true;
}

// Text and attribute values can carry character references; names, comments and the like
// cannot, so they must fit the 8-bit encoding as they are.
void CheckEightBit(const pugi::xml_node &root, const TXMLFileForm &form, const QString &fileName)
{
    struct TChecker : pugi::xml_tree_walker
    {
        const TXMLFileForm &Form;
        QString Found;
        explicit TChecker(const TXMLFileForm &form) : Form(form) {}
        bool for_each(pugi::xml_node &node) override
        {
            // Only plain text is exempt here. CDATA is another node type and cannot hold
            // references, so its value is checked as a comment's is.
            const bool text = node.type() == pugi::node_pcdata;
            bool fits = FitsIn(node.name(), Form.MaxChar()) &&
                        (text || FitsIn(node.value(), Form.MaxChar()));
            for (const pugi::xml_attribute &attribute : node.attributes())
                fits = fits && FitsIn(attribute.name(), Form.MaxChar());
            if (!fits)
                Found = QString::fromUtf8(node.type() == pugi::node_element ? node.name()
                                                                            : node.value());
            // Returning false ends the walk, so Found names the first node that does not fit.
            return fits;
        }
    } checker(form);
    // traverse is not const, so it is called on a copy of the handle; the tree itself is not
    // copied.
    pugi::xml_node(root).traverse(checker);
    if (!checker.Found.isEmpty())
        throw QuillonError(QStringLiteral("Cannot save %1: \"%2\" cannot be written in %3")
                               .arg(fileName, checker.Found.left(40), form.EncodingName()));
}

// On success the caller owns the buffer; on a short read it is freed here before the throw.
char *ReadWhole(QFile &file, qint64 &size)
{
    size = file.size();
    // Allocated with pugixml's own function because the document later frees the buffer with the
    // matching one. An empty file still asks for one byte, so a null result means a failed
    // allocation.
    char *buffer = static_cast<char *>(
        pugi::get_memory_allocation_function()(static_cast<size_t>(qMax<qint64>(size, 1))));
    if (!buffer)
        throw QuillonError(QStringLiteral("%1 is too large to load").arg(file.fileName()));
    if (file.read(buffer, size) != size) {
        pugi::get_memory_deallocation_function()(buffer);
        throw QuillonError(
            QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
    }
    return buffer;
}

} // namespace

TXMLDocument::~TXMLDocument() = default;

std::shared_ptr<TXMLDocument> TXMLDocument::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw QuillonError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    qint64 size = 0;
    char *buffer = ReadWhole(file, size);
    std::shared_ptr<TXMLDocument> document(new TXMLDocument);
    document->FFileName = fileName;
    try {
        document->FForm = TXMLFileForm::Detect(buffer, size, fileName);
    } catch (...) {
        // The document does not own the buffer yet, so a refused encoding has to free it here.
        pugi::get_memory_deallocation_function()(buffer);
        throw;
    }
    // The document takes the buffer over, parsed in place, whatever the outcome.
    const pugi::xml_parse_result result = document->FDocument.load_buffer_inplace_own(
        buffer, static_cast<size_t>(size), ParseOptions, document->FForm.ParseEncoding());
    if (!result)
        throw QuillonError(QStringLiteral("%1 is not well-formed XML: %2 (near offset %3)")
                               .arg(fileName, QString::fromUtf8(result.description()))
                               .arg(result.offset));
    if (!document->DocumentElement())
        throw QuillonError(QStringLiteral("%1 holds no XML element").arg(fileName));
    // Has to follow the parse: it matches the parsed top-level nodes against the head and tail
    // text that Detect kept.
    document->FForm.ReadLayout(document->FDocument);
    return document;
}

std::shared_ptr<TXMLDocument> TXMLDocument::LoadFromText(const QString &text)
{
    QStringView view(text);
    // Drops a leading byte order mark, which is not part of the XML text.
    if (view.startsWith(QChar(0xFEFF)))
        view = view.mid(1);
    const QByteArray utf8 = view.toUtf8();
    std::shared_ptr<TXMLDocument> document(new TXMLDocument);
    // Unlike the in-place load, load_buffer works on its own copy, so utf8 may go away on return.
    const pugi::xml_parse_result result = document->FDocument.load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), ParseOptions, pugi::encoding_utf8);
    if (!result)
        throw QuillonError(QStringLiteral("The XML text is not well-formed: %1 (near offset %2)")
                               .arg(QString::fromUtf8(result.description()))
                               .arg(result.offset));
    if (!document->DocumentElement())
        throw QuillonError(QStringLiteral("The XML text holds no element"));
    return document;
}

std::shared_ptr<TXMLDocument> TXMLDocument::FromCopy(const pugi::xml_node &element)
{
    std::shared_ptr<TXMLDocument> document(new TXMLDocument);
    if (!document->FDocument.append_copy(element))
        throw QuillonError(QStringLiteral("The element %1 cannot be copied")
                               .arg(QString::fromUtf8(element.name())));
    return document;
}

void TXMLDocument::Save() const
{
    // Only LoadFromFile sets the name; fragments and copies have to be saved with SaveToFile.
    if (FFileName.isEmpty())
        throw QuillonError(QStringLiteral("The document was not loaded from a file"));
    SaveToFile(FFileName);
}

void TXMLDocument::SaveToFile(const QString &fileName, bool ownerOnly) const
{
    // Done before the file is opened, so a refusal leaves nothing begun on disk.
    if (FForm.IsEightBit())
        CheckEightBit(FDocument, FForm, fileName);
    // QSaveFile collects the data in a temporary file, and commit puts it in place of the target.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)))
        throw QuillonError(QStringLiteral("Cannot save %1: %2").arg(fileName, file.errorString()));
    TDeviceWriter writer(file);
    Write(writer);
    // Qt can report a write cut short by a full disk or a size limit as complete; the size on
    // disk is the proof that everything arrived.
    if (writer.Failed() || !file.flush() || SizeOnDisk(file) != writer.Total()) {
        // Gives up the temporary file; whatever stood under fileName keeps its former content.
        file.cancelWriting();
        throw QuillonError(
            QStringLiteral("Cannot save %1: the file could not be written whole").arg(fileName));
    }
    if (!file.commit())
        throw QuillonError(QStringLiteral("Cannot save %1: %2").arg(fileName, file.errorString()));
}

void TXMLDocument::Write(TDeviceWriter &writer) const
{
    int count = 0;
    // Counted first because SpaceBefore needs the number of nodes to tell whether the layout read
    // at load still fits the tree.
    for (pugi::xml_node node = FDocument.first_child(); node; node = node.next_sibling())
        ++count;
    writer.write(FForm.Bom());
    int index = 0;
    for (pugi::xml_node node = FDocument.first_child(); node; node = node.next_sibling()) {
        writer.write(FForm.SpaceBefore(index++, count));
        // The 8-bit form goes through UTF-8 first, so that To8Bit can turn characters beyond the
        // limit into references; the other encodings are printed straight to the writer.
        if (FForm.IsEightBit())
            writer.write(FForm.To8Bit(ProfileTree::PrintUtf8(node)));
        else
            node.print(writer, "", pugi::format_raw, FForm.WriteEncoding());
    }
    // The gap after the last node: with two nodes the loop writes gaps 0 and 1, and this writes
    // gap 2.
    writer.write(FForm.SpaceBefore(count, count));
}
