// The pieces with rules of their own: address packing, keys, the envelope reader.
#include "common/QuillonError.h"
#include "usersvc/Account.h"
#include "usersvc/AccountKey.h"
#include "usersvc/AccountRecords.h"
#include "usersvc/AccountStore.h"
#include "usersvc/DnsSettings.h"
#include "usersvc/MailQueue.h"
#include "usersvc/PackedIpv4.h"
#include "usersvc/PublishSettings.h"
#include "usersvc/SoapRequestReader.h"
#include "usersvc/UserInfoDocument.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Calls the building blocks of the service directly, without starting the executable or using the
// network. Tables of inputs and expected results cover record names, address packing and key
// syntax, while longer samples go through record building, the SOAP reader and the user document
// parser. The tests share no state. The last one writes a database with an older layout, opens it
// through AccountStore and then gives the same connection to MailQueue.
TEST(UserSvcPartsTest, RecordNamesStayUnderTheDomain)
{
    const QString d = QStringLiteral("me.quillon.example");
    // Names are lower-cased and put under the domain. A trailing dot marks a name as complete, but
    // that is honoured only inside the account's domain: ftp.me.quillon.example. just loses its
    // dot, while other.example. gets the domain appended like any relative name.
    const struct
    {
        const char *name;
        const char *absolute;
    } rows[] = {{"", "me.quillon.example"},
                {"@", "me.quillon.example"},
                {"WWW", "www.me.quillon.example"},
                {"a.b", "a.b.me.quillon.example"},
                {"ftp.me.quillon.example.", "ftp.me.quillon.example"},
                {"other.example.", "other.example.me.quillon.example"},
                {"*", ""},
                {"bad_name", ""},
                {"-x", ""}};
    for (const auto &row : rows)
        EXPECT_EQ(AccountRecords::absoluteName(QLatin1String(row.name), d),
                  QLatin1String(row.absolute))
            << row.name;
    // The shorter parent is listed first on purpose: a.q.quillon.example ends in both, and taking
    // the first match would give the wrong one.
    const QStringList free = {QStringLiteral("quillon.example"),
                              QStringLiteral("q.quillon.example")};
    EXPECT_EQ(AccountRecords::freeParentOf(QStringLiteral("a.q.quillon.example"), free),
              QStringLiteral("q.quillon.example"))
        << "the longest parent holds the name";
    // The text ends in quillon.example, but no dot stands before it. A parent has to match on
    // whole labels.
    EXPECT_EQ(AccountRecords::freeParentOf(QStringLiteral("xquillon.example"), free), QString());
}

TEST(UserSvcPartsTest, RecordsThatCannotBePublishedAreLeftOut)
{
    Account a;
    // Mixed case here, lower case in the expected records.
    a.domain = QStringLiteral("Me.Quillon.Example");
    DnsSettings dns;
    dns.offlineType = 21; // no offline address set: no main record
    dns.hosts = {{QStringLiteral("www"), 0, PackedIpv4::fromDotted(QStringLiteral("192.0.2.1"))},
                 {QStringLiteral("zero"), 60, 0}};
    // Only mail survives. The name www already has an address and a CNAME may not stand beside
    // other records, ftp has a target that is no host name, and @ is the domain itself. The
    // trailing dot of the mail target is dropped.
    dns.aliases = {{QStringLiteral("www"), 60, QStringLiteral("elsewhere.example")},
                   {QStringLiteral("ftp"), 60, QStringLiteral("not a name")},
                   {QStringLiteral("@"), 60, QStringLiteral("apex.example")},
                   {QStringLiteral("mail"), 60, QStringLiteral("mx.example.")}};
    // The first is left out because mail is already an alias, the second because 70000 does not
    // fit the 16-bit preference of an MX record. The third is kept, with its TTL of 0 turned into
    // 300.
    dns.exchangers = {{QStringLiteral("mail"), 60, QStringLiteral("mx.example"), 5},
                      {QString(), 60, QStringLiteral("mx.example"), 70000},
                      {QString(), 0, QStringLiteral("mx.example"), 10}};
    PublishSettings settings;
    settings.freeDomains = {QStringLiteral("quillon.example")};
    const AccountRecords r =
        AccountRecords::build(a, dns, settings, [](const QString &) { return false; });
    EXPECT_EQ(r.zone, QStringLiteral("quillon.example"));
    EXPECT_FALSE(r.ownZone);
    // Each row holds name, type, content, TTL and priority. Lists compare element by element, so
    // the order of address, alias and exchanger is checked as well.
    const QList<ZoneRecord> expected = {
        {QStringLiteral("www.me.quillon.example"), QStringLiteral("A"), QStringLiteral("192.0.2.1"),
         300, 0},
        {QStringLiteral("mail.me.quillon.example"), QStringLiteral("CNAME"),
         QStringLiteral("mx.example"), 60, 0},
        {QStringLiteral("me.quillon.example"), QStringLiteral("MX"), QStringLiteral("mx.example"),
         300, 10},
    };
    EXPECT_EQ(r.records, expected);

    // The same account data, now with a domain equal to an entry of the free list and not below
    // it.
    a.domain = QStringLiteral("quillon.example");
    EXPECT_TRUE(AccountRecords::build(a, dns, settings, [](const QString &) { return false; })
                    .zone.isEmpty())
        << "a free parent itself belongs to no account";
}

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
    // Both directions are checked on each row, since packed values travel as signed numbers and
    // must survive the round trip.
    for (const auto &row : rows) {
        EXPECT_EQ(PackedIpv4::toDotted(row.packed), QLatin1String(row.dotted)) << row.dotted;
        EXPECT_EQ(PackedIpv4::fromDotted(QLatin1String(row.dotted)), row.packed) << row.dotted;
    }
}

TEST(UserSvcPartsTest, KeyForm)
{
    // The secret is random, so the test can check only its length, its round trip through format
    // and parse, and that a second one differs.
    const QString secret = AccountKey::generateSecret();
    ASSERT_GE(secret.size(), AccountKey::MinSecretLength);
    qint64 seq = 0;
    QString parsed;
    EXPECT_TRUE(AccountKey::parse(AccountKey::format(42, secret), &seq, &parsed));
    EXPECT_EQ(seq, 42);
    EXPECT_EQ(parsed, secret);
    EXPECT_NE(AccountKey::generateSecret(), secret);
    // Each entry breaks the form in its own way, among them sequence 0, a secret of 15 letters
    // where its neighbours have 16, lower case, a missing dash, a plus sign, a stray space and a
    // full-width digit one. That last digit is a digit to Unicode but not to the key syntax.
    for (const char *bad : {"", "-ABCDEFGHIJKLMNOP", "0-ABCDEFGHIJKLMNOP", "1-ABCDEFGHIJKLMNO",
                            "1-abcdefghijklmnop", "1ABCDEFGHIJKLMNOPQ", "+1-ABCDEFGHIJKLMNOP",
                            "1-ABCDEFGHIJKLMNOP-", "1 -ABCDEFGHIJKLMNOP", "１-ABCDEFGHIJKLMNOP"})
        EXPECT_FALSE(AccountKey::parse(QString::fromUtf8(bad), &seq, &parsed)) << bad;
    EXPECT_TRUE(AccountKey::equalConstantTime(QStringLiteral("abc"), QStringLiteral("abc")));
    // A null and an empty QString count as equal.
    EXPECT_TRUE(AccountKey::equalConstantTime(QString(), QStringLiteral("")));
    EXPECT_FALSE(AccountKey::equalConstantTime(QStringLiteral("abc"), QStringLiteral("abd")));
    // The second string has four characters, the last of them NUL. Length has to count, or a
    // comparison that stops at NUL would call the two equal.
    EXPECT_FALSE(
        AccountKey::equalConstantTime(QStringLiteral("abc"), QString::fromUtf16(u"abc\0", 4)));
    EXPECT_FALSE(AccountKey::equalConstantTime(QString(), QStringLiteral("a")));
}

TEST(UserSvcPartsTest, ReaderMatchesNamespacesNotPrefixes)
{
    // The prefixes are unusual on purpose, and t is declared on the very element whose type uses
    // it, so declarations on the element itself must be in force when its attributes are resolved.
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
    // The lookups below dereference what param returns, so a wrong count has to end the test here.
    ASSERT_EQ(call.params.size(), 3);
    EXPECT_EQ(call.param(QStringLiteral("RegKey"))->text, QStringLiteral("a&b"));
    // The prefix t has been resolved to its namespace; callers never need to know which prefix the
    // client chose.
    EXPECT_EQ(call.param(QStringLiteral("LangId"))->typeNamespace,
              QStringLiteral("http://www.w3.org/1999/XMLSchema"));
    EXPECT_EQ(call.param(QStringLiteral("LangId"))->typeName, QStringLiteral("int"));
    EXPECT_TRUE(call.param(QStringLiteral("RanNum"))->nil);

    // The usual prefixes bound to other namespaces do not make an envelope.
    QByteArray impostor = body;
    // Only the namespace changes; the prefix e and the element names stay as they were.
    impostor.replace("http://schemas.xmlsoap.org/soap/envelope/", "urn:not-soap");
    EXPECT_THROW(SoapRequestReader::read(impostor), QuillonError);
    QByteArray undeclared = body;
    // No element declares u, so the type name cannot be resolved and the request is refused
    // instead of guessed at.
    undeclared.replace("i:type='t:int'", "i:type='u:int'");
    EXPECT_THROW(SoapRequestReader::read(undeclared), QuillonError);
}

TEST(UserSvcPartsTest, SubmittedDocumentLosesItsSecurityItems)
{
    // Domain and email come back as separate fields, the domain with its outer spaces trimmed.
    // Email and answer must vanish from the remaining document, while an element the parser does
    // not know passes through.
    const UserInfoDocument::Submitted s = UserInfoDocument::parse(QStringLiteral(
        "<?xml version=\"1.0\"?><UserInfo Modified=\"-1\"><Domain> a.test "
        "</Domain><Email>e@x.test</Email>"
        "<Question>q</Question><Answer>hunter2</Answer><Unknown>kept</Unknown></UserInfo>"));
    EXPECT_TRUE(s.hasDomain);
    EXPECT_EQ(s.domain, QStringLiteral("a.test"));
    EXPECT_EQ(s.email, QStringLiteral("e@x.test"));
    // The element is absent from the input, which the flag tells apart from one that was sent
    // empty.
    EXPECT_FALSE(s.hasUserName);
    EXPECT_FALSE(s.document.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(s.document.contains(QStringLiteral("e@x.test")));
    EXPECT_TRUE(s.document.contains(QStringLiteral("<Unknown>kept</Unknown>")));
    // The third input is well-formed XML and is refused for its document type declaration, which
    // could define entities.
    for (const char *bad :
         {"", "<UserInfo>", "<!DOCTYPE UserInfo [<!ENTITY x \"y\">]><UserInfo/>", "text"})
        EXPECT_THROW(UserInfoDocument::parse(QString::fromLatin1(bad)), QuillonError) << bad;
}

// A file written before sessions, shared counts and mail claims existed opens with its data.
TEST(UserSvcPartsTest, OlderSqliteFileIsUpgradedInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sqlite"));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The statements run in order, each table before its row. The account is number 7 and
        // marked online, though this layout has no place for sessions; the mail is due at time
        // 100.
        for (const char *sql :
             {"CREATE TABLE accounts (sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
              " secret TEXT NOT NULL, domain TEXT COLLATE NOCASE UNIQUE,"
              " email TEXT NOT NULL DEFAULT '', user_name TEXT NOT NULL DEFAULT '',"
              " question TEXT NOT NULL DEFAULT '', answer TEXT NOT NULL DEFAULT '',"
              " user_info TEXT NOT NULL DEFAULT '', language INTEGER NOT NULL DEFAULT 0,"
              " online_address TEXT NOT NULL DEFAULT '', online_port INTEGER NOT NULL DEFAULT 0,"
              " last_report INTEGER NOT NULL DEFAULT 0, online INTEGER NOT NULL DEFAULT 0,"
              " key_pending INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL DEFAULT 0)",
              "INSERT INTO accounts (sequence, secret, domain, online) VALUES (7, 's', "
              "'Old.Example', 1)",
              "CREATE TABLE mail_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, sender TEXT NOT NULL,"
              " recipient TEXT NOT NULL, subject TEXT NOT NULL, body TEXT NOT NULL,"
              " written INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0,"
              " next_try INTEGER NOT NULL)",
              "INSERT INTO mail_queue (sender, recipient, subject, body, written, next_try)"
              " VALUES ('a@mail.test', 'b@mail.test', 's', 'b', 100, 100)"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
    }
    // The old connection is closed and removed before AccountStore opens the same file.
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    AccountStore store;
    store.open(path);
    // Found in lower case although the row holds Old.Example, because the column compares without
    // case.
    const std::optional<Account> a = store.findByDomain(QStringLiteral("old.example"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->sequence, 7);
    // The old table has no such column, so the upgrade must fill it from the stored domain, with
    // the case kept.
    EXPECT_EQ(a->approvedDomain, QStringLiteral("Old.Example"));
    // The old row says online but no session backs it, so this call must clear the flag.
    store.setOfflineWithoutSession();
    EXPECT_FALSE(store.find(7)->online) << "online without a session after the upgrade";
    Account added;
    added.secret = QStringLiteral("t");
    // Numbers go on after the highest one used in the old file.
    EXPECT_GT(store.insert(added), 7);
    MailQueue queue(store.database());
    // The time 200 lies past the due time of 100, so the mail can be claimed. Asking again at the
    // same time must give nothing, as the first claim still holds the only row.
    const std::optional<MailQueue::Entry> mail = queue.claimNext(200);
    ASSERT_TRUE(mail.has_value());
    EXPECT_EQ(mail->message.to, QStringLiteral("b@mail.test"));
    EXPECT_FALSE(queue.claimNext(200).has_value()) << "claimed twice";
}
} // namespace
