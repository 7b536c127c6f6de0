// Feeds arbitrary bytes to the profile reader, as a whole UserProfile.xml and as a UserInfo
// fragment from a client: it may refuse them, never crash, and what it accepts saves again.
#include "common/QuillonError.h"
#include "common/profile/TXMLDocument.h"
#include "common/profile/UserProfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

// Drops a QuillonError, the reader's way to refuse input, so the caller can go on with the next
// read. Other exceptions pass through and end the run as a crash.
void Quietly(const std::function<void()> &read)
{
    try {
        read();
    } catch (const QuillonError &) {
    }
}

void ReadUserInfo(const TXMLUserInfoType &info)
{
    // Each getter has its own guard, so a refused field does not keep the later ones from being
    // read.
    Quietly([&] { (void)info.Modified(); });
    Quietly([&] { (void)info.OnlineIP(); });
    Quietly([&] { (void)info.OnlinePort(); });
    Quietly([&] { (void)info.LastUpdate(); });
    Quietly([&] { (void)info.Domain(); });
    Quietly([&] { (void)info.XML(); });
}

void ReadUsers(const TXMLUsersType &users)
{
    // Count and Item run outside the guards here; a refusal from them ends the walk and, in the
    // caller, skips the save.
    for (int i = 0; i < users.Count(); ++i) {
        const TXMLUserType user = users.Item(i);
        Quietly([&] { (void)user.Sequence(); });
        Quietly([&] { (void)user.Active(); });
        Quietly([&] { ReadUserInfo(user.UserInfo()); });
        Quietly([&] { (void)user.LocalSetting().HeartBeat(); });
        Quietly([&] { (void)user.LocalSetting().AutoConnect(); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Made once per process and shared by all inputs, so each run overwrites the same files.
    static const QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    Quietly([&] { ReadUserInfo(ParseUserInfo(QString::fromUtf8(bytes))); });

    const QString path = folder.filePath(QStringLiteral("UserProfile.xml"));
    {
        // The inner block closes the file, which flushes the bytes before LoadUsers opens the
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    Quietly([&] {
        const TXMLUsersType users = LoadUsers(path);
        ReadUsers(users);
        users.OwnerDocument()->SaveToFile(folder.filePath(QStringLiteral("Saved.xml")));
    });
    return 0;
}
