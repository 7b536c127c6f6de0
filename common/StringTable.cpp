/*
 * Keeps the program's texts in one table behind a mutex; installation swaps the whole table, and a
 * lookup copies one entry out under the lock.
 */
#include "common/StringTable.h"
#include "common/Common.h"

#include <mutex>

namespace {

// Texts are handed out as copies of at most this many characters.
constexpr qsizetype MaxResTextLength = 1023;

std::mutex &TableMutex()
{
    static std::mutex mutex;
    return mutex;
}

StringTable &Table()
{
    static StringTable table;
    return table;
}

} // namespace

StringTable InstallStringTable(StringTable table)
{
    const std::lock_guard lock(TableMutex());
    Table().swap(table);
    return table;
}

QString LoadResText(quint16 id)
{
    QString text;
    {
        const std::lock_guard lock(TableMutex());
        text = Table().value(id);
    }
    // An embedded NUL ends the text before the length limit applies: "ab", NUL, "cd" gives "ab".
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    text.truncate(MaxResTextLength);
    return text;
}
