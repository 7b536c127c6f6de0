/*
 * Checks what saving does to the bytes of a profile file. Each test writes a file, loads it,
 * perhaps edits it through the typed wrappers, saves it and reads the raw bytes or loads it again.
 * Unedited files must come back identical, edited ones keep their encoding, and a save that fails
 * must leave the old file as it was.
 */
#include "common/QuillonError.h"
#include "common/profile/TXMLDocument.h"
#include "tests/profile/ProfileFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <QStringEncoder>

namespace {

// Without bom the bytes start directly with the text, so a reader has to find the byte order from
// the content.
QByteArray Encoded(QStringConverter::Encoding encoding, const QString &text, bool bom)
{
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom
                                         : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

struct FileCase
{
    const char *Name;
    QByteArray Content;
};

class UntouchedFileTest : public ProfileFixture, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P(UntouchedFileTest, SavesBackByteForByte)
{
    const QString path = WriteFile(QStringLiteral("UserProfile.xml"), GetParam().Content);
    const TXMLUsersType users = LoadUsers(path);
    EXPECT_GE(users.Count(), 1);
    users.SaveDocument();
    // The strings keep their length, so the zero bytes in UTF-16 content do not end the comparison
    // early.
    EXPECT_EQ(ReadFile(path).toStdString(), GetParam().Content.toStdString());
}

// Tabs and bare line feeds here, CRLF and no final line break in the next one: a save that laid
// the text out anew would change them.
const QString Latin1Profile =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Users>\n"
                   "\t<User Sequence=\"1\" Active=\"0\"><UserInfo><UserName>Zoë</UserName>"
                   "</UserInfo></User>\n</Users>\n");
const QString Utf16Profile =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Users>\r\n"
                   "  <User Sequence=\"1\" Active=\"-1\"><UserInfo><UserName>東京 Zoë</UserName>"
                   "</UserInfo></User>\r\n</Users>");

INSTANTIATE_TEST_SUITE_P(
    Files, UntouchedFileTest,
    ::testing::Values(
        FileCase{"Utf8WithCrLfAndComments", ProfileFixture::SampleProfile()},
        FileCase{"Utf8BomDoctypeAndEpilog",
                 "\xEF\xBB\xBF<!DOCTYPE Users [ <!ELEMENT Users ANY> ]>\n\n<?setup keep?>  "
                 "<Users><User Sequence=\"1\" Active=\"0\"/></Users>\n<!-- end -->\n\n"},
        FileCase{"Latin1", Latin1Profile.toLatin1()},
        FileCase{"Utf16LittleEndianWithBom",
                 Encoded(QStringConverter::Utf16LE, Utf16Profile, true)},
        FileCase{"Utf16BigEndianWithoutBom",
                 Encoded(QStringConverter::Utf16BE, Utf16Profile, false)}),
    [](const ::testing::TestParamInfo<FileCase> &info) { return std::string(info.param.Name); });

class FileFormTest : public ProfileFixture
{
};

TEST_F(FileFormTest, Utf16FilesStayUtf16WithTheirByteOrder)
{
    const QString path = WriteFile(QStringLiteral("UserProfile.xml"),
                                   Encoded(QStringConverter::Utf16LE, Utf16Profile, true));
    TXMLUsersType users = LoadUsers(path);
    EXPECT_EQ(users[0].UserInfo().UserName(), QStringLiteral("東京 Zoë"));
    users[0].UserInfo().SetUserName(QStringLiteral("Ωmega 😀"));
    users.SaveDocument();

    const QByteArray saved = ReadFile(path);
    // FF FE is the little-endian byte order mark. It is cut off before decoding, so the text
    // starts with the declaration.
    ASSERT_TRUE(saved.startsWith("\xFF\xFE"));
    const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(saved.mid(2));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<UserName>Ωmega 😀</UserName>")));
    EXPECT_EQ(LoadUsers(path)[0].UserInfo().UserName(), QStringLiteral("Ωmega 😀"));
}

TEST_F(FileFormTest, Latin1FilesWriteOtherCharactersAsReferences)
{
    const QString path = WriteFile(QStringLiteral("UserProfile.xml"), Latin1Profile.toLatin1());
    const TXMLUsersType users = LoadUsers(path);
    EXPECT_EQ(users[0].UserInfo().UserName(), QStringLiteral("Zoë"));
    // The object is const and still changes the profile: the wrappers are handles to nodes of the
    // shared document, which SaveDocument then writes.
    users[0].UserInfo().SetUserName(QStringLiteral("Zoë 東京"));
    users[0].UserInfo().Children().Add().SetDomain(QStringLiteral("ü€.example"));
    users.SaveDocument();

    const QByteArray saved = ReadFile(path);
    // ë fits into Latin-1 as the byte EB. 東 is U+6771, decimal 26481, and does not fit, so it
    // becomes a numeric reference. Attributes follow the same rule: ü is FC, € is U+20AC, decimal
    // 8364.
    EXPECT_TRUE(saved.contains("<UserName>Zo\xEB &#26481;&#20140;</UserName>"));
    EXPECT_TRUE(saved.contains("Domain=\"\xFC&#8364;.example\""));
    const TXMLUserInfoType read = LoadUsers(path)[0].UserInfo();
    EXPECT_EQ(read.UserName(), QStringLiteral("Zoë 東京"));
    EXPECT_EQ(read.Children()[0].Domain(), QStringLiteral("ü€.example"));
}

TEST_F(FileFormTest, Latin1FileRefusesANameItCannotHoldAndKeepsTheOldFile)
{
    const QString path = WriteFile(QStringLiteral("UserProfile.xml"), Latin1Profile.toLatin1());
    const TXMLUsersType users = LoadUsers(path);
    // XML allows character references in text and attribute values but not in element names, so
    // this name has no spelling in Latin-1 and the save must fail as a whole.
    users[0].Node().append_child("名前");
    EXPECT_QUILLON_ERROR(users.SaveDocument(), QStringLiteral("ISO-8859-1"));
    EXPECT_EQ(ReadFile(path), Latin1Profile.toLatin1());
}

TEST_F(FileFormTest, UnsupportedEncodingsAreRefusedOnLoad)
{
    // The first content is plain ASCII, so only its declaration can cause the refusal. The UTF-32
    // mark is FF FE 00 00 and begins like the UTF-16 one, so two bytes are not enough to tell them
    // apart.
    for (const QByteArray &content :
         {QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><Users/>"),
          Encoded(QStringConverter::Utf32LE, QStringLiteral("<Users/>"), true)}) {
        const QString path = WriteFile(QStringLiteral("odd.xml"), content);
        EXPECT_QUILLON_ERROR(LoadUsers(path), QStringLiteral("cannot be read"));
    }
}

TEST_F(FileFormTest, ASaveThatCannotOpenItsFileReportsIt)
{
    const TXMLUsersType users = LoadUsers(WriteSample());
    // A path below a regular file fails for root as well.
    EXPECT_QUILLON_ERROR(users.OwnerDocument()->SaveToFile(PathOf("UserProfile.xml/x.xml")),
                         QStringLiteral("Cannot save"));
    // A parsed fragment has no file path to save to.
    EXPECT_QUILLON_ERROR(ParseUserInfo(QStringLiteral("<UserInfo/>")).SaveDocument(),
                         QStringLiteral("not loaded from a file"));
}

TEST_F(FileFormTest, AWriteFailureKeepsTheOldFileAndTheChangeInMemory)
{
    const QString path = WriteSample();
    const TXMLUsersType users = LoadUsers(path);
    users[0].LocalSetting().SetHeartBeat(900);

    // A file size limit makes writing fail for root too, in the middle of the file.
    bool failed = false;
    {
        // The limit holds only inside this block, so the reads and the second save below run
        // without it.
        const TFileSizeLimit limit(256);
        ASSERT_TRUE(limit.Active());
        try {
            users.SaveDocument();
        } catch (const QuillonError &) {
            failed = true;
        }
    }

    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFile(path), SampleProfile());
    EXPECT_EQ(users[0].LocalSetting().HeartBeat(), 900);
    // No new edit is made: the change survived the failed save in memory, and this save writes it.
    users.SaveDocument();
    EXPECT_EQ(LoadUsers(path)[0].LocalSetting().HeartBeat(), 900);
}

} // namespace
