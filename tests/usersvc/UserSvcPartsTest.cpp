// The pieces with rules of their own: address packing, keys, the envelope reader.
#include "AccountKey.h"
#include "PackedIpv4.h"
#include "QuillonError.h"
#include "SoapRequestReader.h"
#include "UserInfoDocument.h"

#include <gtest/gtest.h>

namespace {
TEST(UserSvcPartsTest, AddressPacking)
{
    const struct
    {
        const char *dotted;
        qint32 packed;
    } rows[] = {{"192.168.1.10", 167880896},
                {"10.0.0.200", -939524086},
                {"0.0.0.0", 0},
                {"127.0.0.1", 0x0100007f},
                {"255.255.255.255", -1}};
    for (const auto &row : rows) {
        EXPECT_EQ(PackedIpv4::toDotted(row.packed), QLatin1String(row.dotted)) << row.dotted;
        EXPECT_EQ(PackedIpv4::fromDotted(QLatin1String(row.dotted)), row.packed) << row.dotted;
    }
}

TEST(UserSvcPartsTest, KeyForm)
{
    const QString secret = AccountKey::generateSecret();
    ASSERT_GE(secret.size(), AccountKey::MinSecretLength);
    qint64 seq = 0;
    QString parsed;
    EXPECT_TRUE(AccountKey::parse(AccountKey::format(42, secret), &seq, &parsed));
    EXPECT_EQ(seq, 42);
    EXPECT_EQ(parsed, secret);
    EXPECT_NE(AccountKey::generateSecret(), secret);
    for (const char *bad : {"", "-ABCDEFGHIJKLMNOP", "0-ABCDEFGHIJKLMNOP", "1-ABCDEFGHIJKLMNO",
                            "1-abcdefghijklmnop", "1ABCDEFGHIJKLMNOPQ", "+1-ABCDEFGHIJKLMNOP",
                            "1-ABCDEFGHIJKLMNOP-", "1 -ABCDEFGHIJKLMNOP", "１-ABCDEFGHIJKLMNOP"})
        EXPECT_FALSE(AccountKey::parse(QString::fromUtf8(bad), &seq, &parsed)) << bad;
    EXPECT_TRUE(AccountKey::equalConstantTime(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_TRUE(AccountKey::equalConstantTime(QString(), QStringLiteral("")));
    EXPECT_FALSE(AccountKey::equalConstantTime(QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_FALSE(
        AccountKey::equalConstantTime(QStringLiteral("abc"), QString::fromUtf16(u"abc\0", 4)));
    EXPECT_FALSE(AccountKey::equalConstantTime(QString(), QStringLiteral("a")));
}

TEST(UserSvcPartsTest, ReaderMatchesNamespacesNotPrefixes)
{
    const QByteArray body =
        "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'"
        " xmlns:i='http://www.w3.org/1999/XMLSchema-instance' "
        "xmlns:s='http://www.w3.org/1999/XMLSchema'>"
        "<e:Header><x/></e:Header><e:Body><op:LogIn xmlns:op='urn:UserSoapFace-IUserOperation'>"
        "<RegKey i:type='s:string'>a&amp;b</RegKey><LangId "
        "xmlns:t='http://www.w3.org/1999/XMLSchema'"
        " i:type='t:int'> 7 </LangId><RanNum i:nil='true'/></op:LogIn></e:Body></e:Envelope>";
    const SoapCall call = SoapRequestReader::read(body);
    EXPECT_EQ(call.operation, QStringLiteral("LogIn"));
    ASSERT_EQ(call.params.size(), 3);
    EXPECT_EQ(call.param(QStringLiteral("RegKey"))->text, QStringLiteral("a&b"));
    EXPECT_EQ(call.param(QStringLiteral("LangId"))->typeNamespace,
              QStringLiteral("http://www.w3.org/1999/XMLSchema"));
    EXPECT_EQ(call.param(QStringLiteral("LangId"))->typeName, QStringLiteral("int"));
    EXPECT_TRUE(call.param(QStringLiteral("RanNum"))->nil);

    // The usual prefixes bound to other namespaces do not make an envelope.
    QByteArray impostor = body;
    impostor.replace("http://schemas.xmlsoap.org/soap/envelope/", "urn:not-soap");
    EXPECT_THROW(SoapRequestReader::read(impostor), QuillonError);
    QByteArray undeclared = body;
    undeclared.replace("i:type='t:int'", "i:type='u:int'");
    EXPECT_THROW(SoapRequestReader::read(undeclared), QuillonError);
}

TEST(UserSvcPartsTest, SubmittedDocumentLosesItsSecurityItems)
{
    const UserInfoDocument::Submitted s = UserInfoDocument::parse(QStringLiteral(
        "<?xml version=\"1.0\"?><UserInfo Modified=\"-1\"><Domain> a.test "
        "</Domain><Email>e@x.test</Email>"
        "<Question>q</Question><Answer>hunter2</Answer><Unknown>kept</Unknown></UserInfo>"));
    EXPECT_TRUE(s.hasDomain);
    EXPECT_EQ(s.domain, QStringLiteral("a.test"));
    EXPECT_EQ(s.email, QStringLiteral("e@x.test"));
    EXPECT_FALSE(s.hasUserName);
    EXPECT_FALSE(s.document.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(s.document.contains(QStringLiteral("e@x.test")));
    EXPECT_TRUE(s.document.contains(QStringLiteral("<Unknown>kept</Unknown>")));
    for (const char *bad :
         {"", "<UserInfo>", "<!DOCTYPE UserInfo [<!ENTITY x \"y\">]><UserInfo/>", "text"})
        EXPECT_THROW(UserInfoDocument::parse(QString::fromLatin1(bad)), QuillonError) << bad;
}
} // namespace
