/*
 * Holds the tool's texts as pairs of id and text and turns them into the table in which
 * LoadResText looks them up. InstallPelloryText copies the pairs into a fresh StringTable and
 * hands that over, so code that loads a text by a PelloryText id needs it to have run first.
 */
#include "tool/PelloryText.h"

#include "common/ProductSettings.h"

namespace PelloryText {

const QList<QPair<int, QString>> &Entries()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid and later calls build nothing. The text of UpdateError must keep its %s:
    // TCnfgMain::btnOKClick puts the failure's message in its place.
    static const QList<QPair<int, QString>> table = {
        {ToolTitle, QStringLiteral("Quillon User Profile")},
        {NotAvailable, QStringLiteral("N/A")},
        {NetOnline, QStringLiteral("Online")},
        {NetOffline, QStringLiteral("Offline")},
        {KeyRebuilt,
         QStringLiteral("The new registration key has been sent to your mail box successfully!")},
        {AnswerSent, QStringLiteral("The answer has sent to your mail box successfully!")},
        {KeySent,
         QStringLiteral("Your registration key has been sent to your mail box successfully!")},
        {UserChanged, QStringLiteral("User has been changed successfully!")},
        {UserReloaded, QStringLiteral("User information has been reloaded successfully!")},
        {UpdateError, QStringLiteral("Update Error: %s")},
        {EmailConfirmWrong, QStringLiteral("The confirmation E-Mail is incorrect")},
        {AnswerConfirmWrong, QStringLiteral("The confirmation Answer is incorrect")},
        {AskAnswer, QStringLiteral("Please input your password(answer)")},
        {CancelRegister,
         QStringLiteral("Register is not complete. Are you sure you want to cancel the register?")},
        {AnswerEmpty, QStringLiteral("The answer cannot be empty!")},
        {QuestionEmpty, QStringLiteral("The question cannot be empty!")},
        {ColumnName, QStringLiteral("Name")},
        {ColumnType, QStringLiteral("Type")},
        {ColumnData, QStringLiteral("Data")},
        {RecordHost, QStringLiteral("Host")},
        {RecordAlias, QStringLiteral("Alias")},
        {RecordMX, QStringLiteral("Mail Exchanger")},
        {NewHostTitle, QStringLiteral("New Host[A]")},
        {HostTitle, QStringLiteral("Host[A] Properties")},
        {NewAliasTitle, QStringLiteral("New Alias[CName]")},
        {AliasTitle, QStringLiteral("Alias[CName] Properties")},
        {NewMXTitle, QStringLiteral("New Mail Exchanger[MX]")},
        {MXTitle, QStringLiteral("Mail Exchanger[MX] Properties")},
        {ColumnDomainName, QStringLiteral("Domain name")},
        {ColumnNodeName, QStringLiteral("Node name")},
        {ColumnForeignDomain, QStringLiteral("Foreign domain")},
        {DomainNotExist, QStringLiteral("The domain isn't exist ")},
        {NewChildTitle, QStringLiteral("New Child")},
        {ChildTitle, QStringLiteral("Child Properties")},
        {SignIn, QStringLiteral("&Sign In")},
        {SignOut, QStringLiteral("&Sign Out")},
        {HomePage, QString::fromLatin1(ProductSettings::MakerHomePage)},
        {TarnwickNotRunning,
         QStringLiteral("Tarnwick is not running. Pellory will continue when it starts again.")},
    };
    return table;
}

} // namespace PelloryText

StringTable InstallPelloryText()
{
    // The ids run from 512 to 560, so narrowing them to 16 bits loses nothing; an id above 65535
    // would wrap round onto another, for example 66048 onto 512.
    StringTable table;
    for (const auto &[id, text] : PelloryText::Entries())
        table.insert(quint16(id), text);
    // A caller that wants the earlier texts back has to keep the returned table.
    return InstallStringTable(std::move(table));
}
