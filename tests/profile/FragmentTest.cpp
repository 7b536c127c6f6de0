/*
 * Follows a piece of a user profile as it is handed out as XML text, parsed back into a separate
 * document and stored in the user again. Store shows the order involved: the old element goes,
 * then a copy of the fragment is appended. Every test starts from a freshly written sample.
 */
#include "common/QuillonError.h"
#include "tests/profile/ProfileFixture.h"

namespace {

class FragmentTest : public ProfileFixture
{
protected:
    void SetUp() override { FUsers = LoadUsers(WriteSample()); }

    // What the host does with a fragment sent back by the configuration tool.
    static void Store(const TXMLUserType &user, const TXMLNode &fragment)
    {
        // Removing first keeps one element of that name. If there was none, RemoveChild just
        // returns false. The new element goes to the end, whatever place the old one had.
        user.RemoveChild(fragment.NodeName());
        user.AppendChild(fragment);
    }

    TXMLUsersType FUsers;
};

TEST_F(FragmentTest, GivenOutAsTheElementTextWithoutDeclaration)
{
    const QString text = FUsers[0].LocalSetting().XML();
    EXPECT_EQ(text, QStringLiteral("<LocalSetting>\r\n      <Host>svc.example.net</Host>\r\n"
                                   "      <HeartBeat>300</HeartBeat>\r\n"
                                   "      <AutoConnect>1</AutoConnect>\r\n    </LocalSetting>"));
}

TEST_F(FragmentTest, ParsedWithOrWithoutDeclarationIntoADocumentOfItsOwn)
{
    const QString text = FUsers[0].UserInfo().XML();
    // The last prefix claims UTF-16 although the input is already decoded text, so neither the
    // mark nor the stated encoding may disturb the parse.
    for (const QString &prefix :
         {QString(), QStringLiteral("<?xml version=\"1.0\"?>\n"),
          QStringLiteral("\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>")}) {
        const TXMLUserInfoType info = ParseUserInfo(prefix + text);
        EXPECT_EQ(info.Domain(), QStringLiteral("home.example.net"));
        EXPECT_EQ(info.As().Count(), 2);
        EXPECT_EQ(info.XML(), text);
        EXPECT_NE(info.OwnerDocument(), FUsers.OwnerDocument());
    }
    // The root's name is not checked.
    EXPECT_EQ(
        ParseLocalSetting(QStringLiteral("<Other><HeartBeat>600</HeartBeat></Other>")).HeartBeat(),
        600);
}

TEST_F(FragmentTest, StoringReplacesTheElementAndTheNextLoadReadsIt)
{
    const TXMLLocalSettingType setting = ParseLocalSetting(
        QStringLiteral("<LocalSetting><Host>other.example.net</Host><HeartBeat>900</HeartBeat>"
                       "<AutoConnect>0</AutoConnect></LocalSetting>"));
    // The same fragment is stored twice, which works only because appending leaves it intact; one
    // LocalSetting must remain.
    for (int round = 0; round < 2; ++round)
        Store(FUsers[0], setting);
    FUsers.SaveDocument();

    const TXMLUserType user = LoadUsers(PathOf(QStringLiteral("UserProfile.xml")))[0];
    EXPECT_EQ(user.Node().last_child().name(), std::string("LocalSetting"));
    EXPECT_EQ(user.LocalSetting().Host(), QStringLiteral("other.example.net"));
    EXPECT_EQ(user.LocalSetting().HeartBeat(), 900);
    EXPECT_FALSE(user.LocalSetting().AutoConnect());
    EXPECT_EQ(user.Node().select_nodes("LocalSetting").size(), 1u);
    // Repeated stores leave no growing blank lines behind.
    EXPECT_TRUE(user.XML().contains(QStringLiteral("</Extension><LocalSetting>")))
        << user.XML().toStdString();
}

TEST_F(FragmentTest, ABadFragmentIsAnErrorAndTheUserStaysAsItWas)
{
    const QString before = FUsers[0].XML();
    // Empty text, a mismatched end tag, no element, and a declaration alone. The parse throws
    // while the argument is evaluated, before Store has removed anything.
    for (const QString &bad :
         {QString(), QStringLiteral("<UserInfo><Domain>x</UserInfo>"), QStringLiteral("just text"),
          QStringLiteral("<?xml version=\"1.0\"?>")})
        EXPECT_QUILLON_ERROR(Store(FUsers[0], ParseUserInfo(bad)), QStringLiteral("XML text"));
    EXPECT_EQ(FUsers[0].XML(), before);
}

TEST_F(FragmentTest, CopiesAreDeepAndIndependent)
{
    const TXMLUserInfoType copy(FUsers[0].UserInfo().CloneNode());
    copy.SetDomain(QStringLiteral("changed.example.net"));
    // Deletes from the copy only: it goes from two entries to one while the original keeps both.
    copy.As().Delete(0);
    EXPECT_EQ(FUsers[0].UserInfo().Domain(), QStringLiteral("home.example.net"));
    EXPECT_EQ(FUsers[0].UserInfo().As().Count(), 2);
    EXPECT_EQ(copy.As().Count(), 1);
    EXPECT_FALSE(FUsers[0].RemoveChild(QStringLiteral("NoSuchChild")));
}

} // namespace
