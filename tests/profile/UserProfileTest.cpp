/*
 * Checks the typed profile handles against a real file: reading, list editing, error reporting,
 * and saving without loss of foreign content. SetUp loads the sample into FUsers, and the handles
 * taken from it refer to the same document, so a change made through one temporary handle is seen
 * by the next and written by SaveDocument. Tests then look at the saved bytes, or call Reload,
 * which parses the file afresh and so shows only what reached the disk.
 */
#include "common/QuillonError.h"
#include "common/profile/TXMLValueForms.h"
#include "tests/profile/ProfileFixture.h"

namespace {

class UserProfileTest : public ProfileFixture
{
protected:
    void SetUp() override { FUsers = LoadUsers(WriteSample()); }

    // Returns a handle, not a detached copy: setting a value through First() changes the document
    // behind FUsers.
    TXMLUserType First() const { return FUsers.Item(0); }
    TXMLUsersType Reload() const { return LoadUsers(PathOf(QStringLiteral("UserProfile.xml"))); }

    TXMLUsersType FUsers;
};

TEST_F(UserProfileTest, ReadsTheValuesOfTheFile)
{
    const TXMLUserType user = First();
    EXPECT_EQ(user.Sequence(), 17);
    EXPECT_TRUE(user.Active());
    const TXMLUserInfoType info = user.UserInfo();
    EXPECT_FALSE(info.Modified());
    // 167880896 is 0x0A01A8C0; read from the lowest byte up, its bytes are 192, 168, 1 and 10.
    EXPECT_EQ(TXMLValueForms::IPv4ToDotted(info.OnlineIP()), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(info.OnlinePort(), 8080);
    EXPECT_EQ(info.Domain(), QStringLiteral("home.example.net"));
    EXPECT_EQ(info.As().Item(0).Name(), QStringLiteral("www"));
    EXPECT_EQ(TXMLValueForms::IPv4ToDotted(info.As().Item(0).IPv4()), QStringLiteral("10.0.0.200"));
    EXPECT_EQ(user.LocalSetting().Host(), QStringLiteral("svc.example.net"));
    EXPECT_EQ(user.LocalSetting().HeartBeat(), 300);
}

TEST_F(UserProfileTest, ListsCountAndIndexOnlyTheirItems)
{
    // Comments and foreign elements sit between the items of both lists.
    EXPECT_EQ(FUsers.Count(), 2);
    EXPECT_EQ(FUsers.Item(1).Sequence(), 23);
    // Fatal on a mismatch, because the next check indexes the container directly.
    ASSERT_EQ(FUsers.Items().size(), 2u);
    EXPECT_EQ(FUsers.Items()[1].Sequence(), 23);
    const TXMLAsType hosts = First().UserInfo().As();
    EXPECT_EQ(hosts.Count(), 2);
    // Between www and ftp lie a comment and a Note element; counting either would give the wrong
    // item here.
    EXPECT_EQ(hosts.Item(1).Name(), QStringLiteral("ftp"));
    EXPECT_EQ(hosts.Item(1).TTL(), 600);
    EXPECT_EQ(First().UserInfo().Services().Item(1), 9);
}

// The sample holds "1" and "True", so "-1" and "0" can appear in AutoConnect only if the setters
// rewrote the text, even where the value was true before.
TEST_F(UserProfileTest, BooleansReadAnyNumberOrWordAndAreWrittenMinusOne)
{
    EXPECT_TRUE(First().LocalSetting().AutoConnect());   // "1"
    EXPECT_TRUE(FUsers[1].LocalSetting().AutoConnect()); // "True"
    First().LocalSetting().SetAutoConnect(true);
    FUsers[1].LocalSetting().SetAutoConnect(false);
    // Saving through the first user writes the whole document, including the change made to the
    // second user.
    First().SaveDocument();
    const QByteArray saved = ReadFile(PathOf(QStringLiteral("UserProfile.xml")));
    EXPECT_TRUE(saved.contains("<AutoConnect>-1</AutoConnect>"));
    EXPECT_TRUE(saved.contains("<AutoConnect>0</AutoConnect>"));
    EXPECT_TRUE(Reload().Item(0).LocalSetting().AutoConnect());
}

TEST_F(UserProfileTest, UnreadableValuesRaiseAnErrorNamingTheValue)
{
    // Every reading fails, not just the first.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_QUILLON_ERROR(FUsers[1].LocalSetting().HeartBeat(), QStringLiteral("HeartBeat"));
    // The second user has no UserInfo element, yet asking for it succeeds; the error comes when a
    // number or boolean is read from it, and names the value.
    EXPECT_QUILLON_ERROR(FUsers[1].UserInfo().TTL(), QStringLiteral("TTL in UserInfo"));
    EXPECT_QUILLON_ERROR(FUsers[1].UserInfo().Modified(), QStringLiteral("Modified"));

    // Set on the raw node, since the typed setter takes an integer and could not hold this text.
    // 3355443210 is above the signed limit of 2147483647, so the reading must fail rather than
    // wrap to -939524086.
    First().Node().attribute("Sequence").set_value("3355443210");
    EXPECT_QUILLON_ERROR(First().Sequence(), QStringLiteral("3355443210"));
    First().UserInfo().Node().child("OnlinePort").text().set("80 80");
    EXPECT_QUILLON_ERROR(First().UserInfo().OnlinePort(), QStringLiteral("not an integer"));
}

TEST_F(UserProfileTest, IndexOutsideAListIsAnErrorAndChangesNothing)
{
    // Taken before the failing calls, so that the comparison at the end shows whatever they
    // changed.
    QByteArray before = First().XML().toUtf8();
    EXPECT_QUILLON_ERROR(FUsers.Item(2), QStringLiteral("it holds 2"));
    EXPECT_QUILLON_ERROR(FUsers.Item(-1), QStringLiteral("index -1"));
    EXPECT_QUILLON_ERROR(First().UserInfo().As().Delete(2), QStringLiteral("As"));
    // Services holds 4 and 9, so position 3 lies beyond even the place after its last item.
    EXPECT_QUILLON_ERROR(First().UserInfo().Services().Insert(3, 1), QStringLiteral("Services"));
    // The sample has no MXs element. Asking for the list adds an empty one, and only Item(0)
    // fails.
    EXPECT_QUILLON_ERROR(First().UserInfo().MXs().Item(0), QStringLiteral("MXs"));
    // The empty MXs element is thus the one difference allowed; the rejected Delete and Insert
    // must leave no trace.
    EXPECT_EQ(First().XML().toUtf8(), before.replace("</UserInfo>", "<MXs/></UserInfo>"));
}

TEST_F(UserProfileTest, MissingTextElementsReadEmptyAndAppearAtTheNextSave)
{
    const TXMLUserInfoType info = First().UserInfo();
    // The reading itself appends the empty element to the document in memory, although the handle
    // is const; the save below then writes it out.
    EXPECT_EQ(info.Email(), QString());
    First().SaveDocument();
    const QByteArray saved = ReadFile(PathOf(QStringLiteral("UserProfile.xml")));
    // Added without indentation, after the existing children.
    EXPECT_TRUE(saved.contains("</Services>\r\n    <Email/></UserInfo>")) << saved.toStdString();
}

TEST_F(UserProfileTest, ElementListsAddInsertAndDelete)
{
    const TXMLMXsType mail = First().UserInfo().MXs();
    // The list develops as mx2; mx1, mx2; mx1, mx2, mx3; and after Delete(1) as mx1, mx3. The
    // names are set through the handles that Add and Insert return.
    const TXMLMXType second = mail.Add();
    second.SetName(QStringLiteral("mx2"));
    second.SetPreference(20);
    const TXMLMXType first = mail.Insert(0);
    first.SetName(QStringLiteral("mx1"));
    mail.Add().SetName(QStringLiteral("mx3"));
    ASSERT_EQ(mail.Count(), 3);
    EXPECT_EQ(mail[0].Name(), QStringLiteral("mx1"));
    EXPECT_EQ(mail[1].Preference(), 20);
    mail.Delete(1);
    EXPECT_EQ(mail.Count(), 2);
    EXPECT_EQ(mail[1].Name(), QStringLiteral("mx3"));

    const TXMLAsType hosts = First().UserInfo().As();
    hosts.Insert(1).SetName(QStringLiteral("mid")); // before the second item, past the comment
    EXPECT_EQ(hosts[1].Name(), QStringLiteral("mid"));
    EXPECT_EQ(hosts[2].Name(), QStringLiteral("ftp"));
    hosts.Delete(0);
    EXPECT_TRUE(hosts.XML().contains(QStringLiteral("<Note>not a record</Note>")));
}

TEST_F(UserProfileTest, ValueListsAddInsertSetAndDelete)
{
    const TXMLServicesType services = First().UserInfo().Services();
    // Add and Insert return the index of the new value. From 4, 9 the list becomes 4, 9, 12, then
    // -7, 4, 9, 12; SetItem(1, 5) gives -7, 5, 9, 12, and Delete(2) takes out the 9.
    EXPECT_EQ(services.Add(12), 2);
    EXPECT_EQ(services.Insert(0, -7), 0);
    services.SetItem(1, 5);
    services.Delete(2);
    EXPECT_EQ(services.XML(), QStringLiteral("<Services><Service>-7</Service><Service>5</Service>"
                                             "<Service>12</Service></Services>"));

    const TXMLSiteNewsType news = First().UserInfo().SiteNews();
    // Markup characters must be escaped in the file and come back as the same text, both in memory
    // and after a reload.
    news.Add(QStringLiteral("a < b & \"c\""));
    EXPECT_EQ(news.Item(0), QStringLiteral("a < b & \"c\""));
    First().UserInfo().Categories().Add(3);
    First().SaveDocument();
    const TXMLUserInfoType reloaded = Reload()[0].UserInfo();
    EXPECT_EQ(reloaded.SiteNews()[0], QStringLiteral("a < b & \"c\""));
    EXPECT_EQ(reloaded.Categories()[0], 3);
    EXPECT_EQ(reloaded.Services().Count(), 3);
}

TEST_F(UserProfileTest, EveryKindOfValueSurvivesASaveAndLoad)
{
    const TXMLUserInfoType info = First().UserInfo();
    const QDateTime stamp(QDate(2030, 7, 1), QTime(9, 30, 15));
    // IPv4FromDotted returns an optional; it can be dereferenced unchecked here because the
    // literal is a valid address.
    info.SetOnlineFixedIP(*TXMLValueForms::IPv4FromDotted(QStringLiteral("10.0.0.200")));
    info.SetLastUpdate(stamp);
    // Midnight is a case of its own, as it is written as a date without a time.
    info.SetHostUpdate(QDateTime(QDate(2030, 7, 2), QTime(0, 0)));
    info.SetAuthorization(true);
    // Letters outside ASCII test the encoding and the angle brackets test the escaping.
    info.SetUserName(QStringLiteral("Zoë Ångström <admin>"));
    const TXMLChargeLogType charge = info.ChargeLogs().Add();
    charge.SetSum(19.95);
    charge.SetCurrencyType(2);
    charge.SetChargeStamp(stamp);
    const TXMLChildType child = info.Children().Add();
    child.SetDomain(QStringLiteral("friend.example.org"));
    // The lowest 32-bit value, whose positive counterpart does not fit the type.
    child.SetToken(INT32_MIN);
    First().SaveDocument();

    const TXMLUserInfoType read = Reload()[0].UserInfo();
    EXPECT_EQ(read.OnlineFixedIP(), -939524086);
    EXPECT_EQ(read.LastUpdate(), stamp);
    EXPECT_EQ(read.HostUpdate(), QDateTime(QDate(2030, 7, 2), QTime(0, 0)));
    EXPECT_TRUE(read.Authorization());
    EXPECT_EQ(read.UserName(), QStringLiteral("Zoë Ångström <admin>"));
    EXPECT_DOUBLE_EQ(read.ChargeLogs()[0].Sum(), 19.95);
    EXPECT_EQ(read.ChargeLogs()[0].ChargeStamp(), stamp);
    EXPECT_EQ(read.Children()[0].Domain(), QStringLiteral("friend.example.org"));
    EXPECT_EQ(read.Children()[0].Token(), INT32_MIN);
}

TEST_F(UserProfileTest, UnknownElementsAndCommentsSurviveChangesAndSaves)
{
    First().UserInfo().SetOnlineIP(*TXMLValueForms::IPv4FromDotted(QStringLiteral("1.2.3.4")));
    // Deletes www, the direct neighbour of the staging comment, so a deletion that reached too far
    // would show below.
    First().UserInfo().As().Delete(0);
    First().SaveDocument();
    const QByteArray saved = ReadFile(PathOf(QStringLiteral("UserProfile.xml")));
    for (const char *kept : {"<!-- accounts used on this machine -->", "<!-- staging host -->",
                             "<Note>not a record</Note>", "<Maintenance/>",
                             "<Extension kind=\"third-party\">kept</Extension>"})
        EXPECT_TRUE(saved.contains(kept)) << kept;
    EXPECT_TRUE(saved.contains("<OnlineIP>67305985</OnlineIP>"));
}

TEST_F(UserProfileTest, HandlesKeepTheirDocumentAlive)
{
    const TXMLAType host = First().UserInfo().As()[0];
    // Drops the fixture's handle, which leaves host as the only one on the loaded document. A
    // default-built handle has no document, so Count must raise an error instead of returning 0.
    FUsers = TXMLUsersType();
    EXPECT_EQ(host.Name(), QStringLiteral("www"));
    EXPECT_QUILLON_ERROR(FUsers.Count(), QStringLiteral("not available"));
}

TEST_F(UserProfileTest, AFailedLoadRaisesAnError)
{
    EXPECT_QUILLON_ERROR(LoadUsers(PathOf(QStringLiteral("missing.xml"))),
                         QStringLiteral("missing.xml"));
    // An empty file, a User element closed by the wrong tag, and a declaration without a root
    // element. Each overwrites broken.xml, and the error must name that file.
    for (const char *broken : {"", "<Users><User></Users>", "<?xml version=\"1.0\"?>"}) {
        const QString path = WriteFile(QStringLiteral("broken.xml"), broken);
        EXPECT_QUILLON_ERROR(LoadUsers(path), QStringLiteral("broken.xml"));
    }
}

} // namespace
