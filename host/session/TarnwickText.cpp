/*
 * Holds the wording of each text id and hands it to the process-wide string table.
 * InstallTarnwickText copies the ordered list that Entries returns into a StringTable and installs
 * it, so it has to run before these texts are looked up by id.
 */
#include "host/session/TarnwickText.h"

namespace TarnwickText {

const QList<QPair<int, QString>> &Entries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes that first build thread-safe. In the menu texts, & marks the next letter as
    // the keyboard mnemonic.
    static const QList<QPair<int, QString>> table = {
        {ServiceTitle, QStringLiteral("Quillon Service")},
        {VersionLabel, QStringLiteral("Version")},
        {MakerName, QStringLiteral("Brevant")},
        {HomePage, QStringLiteral("https://www.brevant.example/quillon/")},
        {NetOnline, QStringLiteral("Online")},
        {NetOffline, QStringLiteral("Offline")},
        {InitFailed,
         QStringLiteral("Can not execute this operation because initialization failed")},
        {InvalidKey, QStringLiteral("Specified registration key is invalid")},
        {NewUserQuestion, QStringLiteral("Please input your password")},
        {CloseManagerFirst, QStringLiteral("Please close UserManager first")},
        {NoActiveUser, QStringLiteral("There is no active user")},
        {NoUserAvailable, QStringLiteral("No User Available")},
        {NotSignedIn, QStringLiteral("Current user is invalid. Please login first.")},
        {EmptyDomain, QStringLiteral("Specified domain cannot be empty")},
        {WebServicePrefix, QStringLiteral("Quillon WebService : ")},
        {InitPrefix, QStringLiteral("Service Initialization :")},
        {MenuManager, QStringLiteral("&User Manager...")},
        {MenuAbout, QStringLiteral("&About...")},
        {MenuExit, QStringLiteral("&Exit Quillon")},
        {MenuConnection, QStringLiteral("&Connection")},
        {MenuSignIn, QStringLiteral("Sign &In")},
        {MenuSignOut, QStringLiteral("Sign &Out")},
        {NetworkOffline,
         QStringLiteral("Can not execute this operation because current network state is offline")},
    };
    return table;
}

} // namespace TarnwickText

StringTable InstallTarnwickText()
{
    StringTable table;
    // Ids are narrowed to quint16 on insertion, so one above 65535 would wrap onto another id; the
    // present range, 512 to 537, fits.
    for (const auto &[id, text] : TarnwickText::Entries())
        table.insert(quint16(id), text);
    return InstallStringTable(std::move(table));
}
