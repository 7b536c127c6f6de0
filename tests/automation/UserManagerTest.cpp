/*
 * Calls the members of the user manager over the bus and checks what each call leaves behind: the
 * reply, the UserProfile.xml on disk, the list of operations the service received and the state of
 * the session. A test first arranges network, accounts and profile, then starts the host, and
 * waits for the network or signs in only where the case needs it. The refusal tests let several
 * conditions fail at once to pin down the order of the checks. The save and load tests compare the
 * file and the operation list to show what stayed local and what went to the service.
 */
#include "common/profile/UserProfile.h"
#include "host/automation/TarnwickBus.h"
#include "tests/automation/AutomationFixture.h"
#include "tests/automation/Waiting.h"

#include <QDBusMessage>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <atomic>

namespace {

using Args = QVariantList;

// A member call and the message it must fail with.
struct RefusalCase
{
    const char *Method;
    // In the order of the member's parameters, sent as they are.
    Args Arguments;
    // The error reaches the client as text, so the id is turned into its text before comparing.
    TarnwickText::Id Expected;
};

// A key of the right form for an account that exists nowhere.
const QString UnknownKey = QStringLiteral("987654-ABCDEFGHJKLMNPQRSTUV");

// Builds a record with fixed address and domain. The four values are put in by one arg() call, so
// a %1 inside a value is not replaced again. They are not escaped, so they must be free of markup
// characters. An empty modified gives Modified="", not a missing attribute.
QString UserInfoText(const QString &modified, const QString &email, const QString &question,
                     const QString &answer)
{
    return QStringLiteral("<UserInfo Modified=\"%1\"><OnlineIP>0</OnlineIP>"
                          "<OnlinePort>8080</OnlinePort><Domain>home.quillon.test</Domain>"
                          "<Email>%2</Email><Question>%3</Question><Answer>%4</Answer></UserInfo>")
        .arg(modified, email, question, answer);
}

class UserManagerTest : public AutomationTest
{
protected:
    // Runs the cases in order against the same host and goes on after a mismatch. A refused call
    // must therefore leave nothing behind that changes the outcome of the next one.
    void ExpectRefusals(const QList<RefusalCase> &cases)
    {
        for (const RefusalCase &c : cases)
            EXPECT_EQ(ErrorOf(QString::fromLatin1(c.Method), c.Arguments), Text(c.Expected))
                << c.Method;
    }

    // The profile holds one active account that the service knows; the key is stored.
    void StartWithAccount()
    {
        // The account comes first because its sequence number is what the profile refers to.
        FSequence = AddAccount(QStringLiteral("home.quillon.test"), &FKey);
        WriteUsers({StoredUser{FSequence}});
        ASSERT_NO_FATAL_FAILURE(Start());
    }

    // Leaves the session online and signed in, with an empty operation list.
    void StartSignedIn()
    {
        // A fatal failure in a helper returns only from that helper; this wrapper stops here as
        // well.
        ASSERT_NO_FATAL_FAILURE(StartWithAccount());
        ASSERT_NO_FATAL_FAILURE(WaitOnline());
        ASSERT_TRUE(Result(QStringLiteral("SignIn")).toBool());
        // Drops what the sign-in sent, so that a test can compare the complete list with what its
        // own calls caused.
        FService.ClearOperations();
    }

    // False asks for the copy in the profile, which needs neither network nor sign-in.
    QString StoredUserInfo() { return Result(QStringLiteral("LoadUser"), {false}).toString(); }

    // 0 until StartWithAccount or the test itself adds an account.
    qint32 FSequence = 0;
    QString FKey;
};

TEST_F(UserManagerTest, WithoutTheApplicationProfileEveryDataMemberFailsWith520)
{
    // A user is present, so the refusals below can't come from an empty user list.
    WriteUsers({StoredUser{7}});
    QFile::remove(AppPath(QStringLiteral("AppProfile.xml")));
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString userInfo = UserInfoText(QStringLiteral("-1"), {}, {}, {});
    // The arguments are well formed, which leaves the missing application profile as the reason.
    // LoadUser is tried with both values because the local copy is refused too, although
    // UserProfile.xml exists.
    ExpectRefusals({
        {"ChangeUser", {UnknownKey}, TarnwickText::InitFailed},
        {"ResendKey", {QString()}, TarnwickText::InitFailed},
        {"LoadUser", {false}, TarnwickText::InitFailed},
        {"LoadUser", {true}, TarnwickText::InitFailed},
        {"SaveUser", {userInfo, false}, TarnwickText::InitFailed},
        {"LoadSetting", {}, TarnwickText::InitFailed},
        {"SaveSetting", {QStringLiteral("<LocalSetting/>")}, TarnwickText::InitFailed},
        {"RebuildKey", {}, TarnwickText::InitFailed},
        {"ResendAnswer", {}, TarnwickText::InitFailed},
        {"GetDomainList", {QStringLiteral("home")}, TarnwickText::InitFailed},
        {"CheckExist", {QStringLiteral("home.quillon.test")}, TarnwickText::InitFailed},
        {"NewUser",
         {QStringLiteral("A"), QStringLiteral("a.quillon.test"), QStringLiteral("a@quillon.test"),
          QStringLiteral("x")},
         TarnwickText::InitFailed},
        {"GetSeqByDomain", {QStringLiteral("home.quillon.test")}, TarnwickText::InitFailed},
        // Sign-in checks only the network, which nobody probes without the profile.
        {"SignIn", {}, TarnwickText::NetworkOffline},
    });
    // Reading the state is not refused. It reports no user even though the user file lists one.
    EXPECT_EQ(Client()
                  .Get(Manager(), QStringLiteral("UserState"))
                  .arguments()
                  .value(0)
                  .value<QDBusVariant>()
                  .variant()
                  .toInt(),
              int(TarnwickBus::usNoUser));
}

TEST_F(UserManagerTest, WithoutUserAndOfflineTheFirstFailingCheckInItsOrderDecides)
{
    SetNetwork(false);
    WriteUsers({});
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString userInfo = UserInfoText(QStringLiteral("-1"), {}, {}, {});
    // Each call has at least one reason to fail and many have two. RebuildKey lacks both a user
    // and the network and must name the user; CheckExist needs no user and names the network.
    ExpectRefusals({
        // The network is checked before the domain.
        {"ResendKey", {QString()}, TarnwickText::NetworkOffline},
        {"GetDomainList", {QString()}, TarnwickText::NetworkOffline},
        {"CheckExist", {QStringLiteral("home.quillon.test")}, TarnwickText::NetworkOffline},
        {"GetSeqByDomain", {QStringLiteral("home.quillon.test")}, TarnwickText::NetworkOffline},
        {"NewUser",
         {QStringLiteral("A"), QStringLiteral("a.quillon.test"), QStringLiteral("a@quillon.test"),
          QStringLiteral("x")},
         TarnwickText::NetworkOffline},
        {"LoadUser", {true}, TarnwickText::NoActiveUser},
        {"SaveUser", {userInfo, true}, TarnwickText::NoActiveUser},
        {"LoadSetting", {}, TarnwickText::NoActiveUser},
        {"SaveSetting", {QStringLiteral("<LocalSetting/>")}, TarnwickText::NoActiveUser},
        {"RebuildKey", {}, TarnwickText::NoActiveUser},
        {"ResendAnswer", {}, TarnwickText::NoActiveUser},
        // The key is judged before the network is needed for an account not in the profile.
        {"ChangeUser", {QStringLiteral("not a key")}, TarnwickText::InvalidKey},
        {"ChangeUser", {UnknownKey}, TarnwickText::NetworkOffline},
        {"SignIn", {}, TarnwickText::NetworkOffline},
    });
    // Every refusal is decided in the host; nothing was sent.
    EXPECT_EQ(FService.Operations(), QStringList());
}

TEST_F(UserManagerTest, SignedOutTheCallsThatNeedTheUserIdFailWith526)
{
    // Being offline keeps the active account signed out for the whole test.
    SetNetwork(false);
    ASSERT_NO_FATAL_FAILURE(StartWithAccount());
    // The sign-in is checked before the network: both are missing here, and the message names the
    // sign-in.
    ExpectRefusals({
        {"LoadUser", {true}, TarnwickText::NotSignedIn},
        {"SaveUser",
         {UserInfoText(QStringLiteral("-1"), {}, {}, {}), true},
         TarnwickText::NotSignedIn},
        {"RebuildKey", {}, TarnwickText::NotSignedIn},
        {"ResendAnswer", {}, TarnwickText::NotSignedIn},
    });
    // What needs no sign-in still works offline.
    const QString stored = StoredUserInfo();
    EXPECT_TRUE(stored.startsWith(QLatin1String("<UserInfo")));
    EXPECT_TRUE(stored.contains(QLatin1String("<Domain>home.quillon.test</Domain>")));
    EXPECT_TRUE(Result(QStringLiteral("LoadSetting"))
                    .toString()
                    .startsWith(QLatin1String("<LocalSetting")));
    EXPECT_EQ(FService.Operations(), QStringList());
}

TEST_F(UserManagerTest, OnlineWithoutUserAnEmptyDomainFailsWith527AndSignInGivesFalse)
{
    WriteUsers({});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());
    // The same call offline gives NetworkOffline; with the network up, the check of the domain is
    // reached.
    EXPECT_EQ(ErrorOf(QStringLiteral("ResendKey"), {QString()}), Text(TarnwickText::EmptyDomain));
    // Without a user, SignIn answers false instead of failing, unlike offline, where it is an
    // error.
    EXPECT_FALSE(Result(QStringLiteral("SignIn")).toBool());
}

TEST_F(UserManagerTest, SaveUserThatIsNotMarkedModifiedChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartSignedIn());
    const QByteArray before = ReadFile(QStringLiteral("UserProfile.xml"));
    // Covers a mark of 0 and a record with no mark at all. For the second, the empty attribute
    // that UserInfoText writes is cut out again below.
    for (const QString &modified : {QStringLiteral("0"), QString()}) {
        QString data = UserInfoText(modified, QStringLiteral("new@quillon.test"),
                                    QStringLiteral("New question?"), QStringLiteral("Fido"));
        if (modified.isEmpty())
            data.remove(QStringLiteral(" Modified=\"\""));
        // The call reports success although the new address, question and answer are ignored, even
        // with the remote flag set.
        EXPECT_TRUE(Succeeds(QStringLiteral("SaveUser"), {data, true}));
    }
    // Compared byte by byte, so even rewriting the same data in another layout would be noticed.
    EXPECT_EQ(ReadFile(QStringLiteral("UserProfile.xml")), before);
    EXPECT_EQ(FService.Operations(), QStringList());
}

TEST_F(UserManagerTest, LocalSaveKeepsTheMarkAndNeverStoresTheAnswer)
{
    SetNetwork(false);
    ASSERT_NO_FATAL_FAILURE(StartWithAccount());
    // The last argument, false, keeps the save in the profile.
    ASSERT_TRUE(Succeeds(QStringLiteral("SaveUser"),
                         {UserInfoText(QStringLiteral("-1"), QStringLiteral("new@quillon.test"),
                                       QStringLiteral("Q"), QStringLiteral("Fido")),
                          false}));
    const QString file = QString::fromUtf8(ReadFile(QStringLiteral("UserProfile.xml")));
    // The mark stays at -1 because the service has not seen the change; a remote save sets it to
    // 0.
    EXPECT_TRUE(file.contains(QLatin1String("<UserInfo Modified=\"-1\">")));
    EXPECT_TRUE(file.contains(QLatin1String("<Email>new@quillon.test</Email>")));
    // The answer is dropped both from the file and from what a later load returns.
    EXPECT_FALSE(file.contains(QLatin1String("Fido")));
    EXPECT_FALSE(StoredUserInfo().contains(QLatin1String("Fido")));
    EXPECT_EQ(FService.Operations(), QStringList());
}

TEST_F(UserManagerTest, RemoteSaveSendsSecurityChangesAnswerLastThenTheWholeRecord)
{
    ASSERT_NO_FATAL_FAILURE(StartSignedIn());
    // The manager needs the current answer, because the service asks for it with each security
    // change.
    ASSERT_EQ(Client().Set(Manager(), QStringLiteral("Answer"), QString::fromLatin1(Answer)).type(),
              QDBusMessage::ReplyMessage);
    const QString data = UserInfoText(QStringLiteral("-1"), QStringLiteral("new@quillon.test"),
                                      QStringLiteral("New question?"), QStringLiteral("Fido"));
    ASSERT_TRUE(Succeeds(QStringLiteral("SaveUser"), {data, true}))
        << "the e-mail and question changes must be authorised by the old answer";

    // E-mail, question and answer make three ModifySecuInfo calls, followed by the record itself.
    // The list shows names only; that the answer goes last follows from the success above, since
    // the old answer has to authorise the other two.
    EXPECT_EQ(FService.Operations(),
              QStringList({QStringLiteral("ModifySecuInfo"), QStringLiteral("ModifySecuInfo"),
                           QStringLiteral("ModifySecuInfo"), QStringLiteral("PutUserInfo")}));
    const QString file = QString::fromUtf8(ReadFile(QStringLiteral("UserProfile.xml")));
    // Local copy and service now agree, so the mark is cleared.
    EXPECT_TRUE(file.contains(QLatin1String("<UserInfo Modified=\"0\">")));
    EXPECT_FALSE(file.contains(QLatin1String("Fido")));
    // The manager has taken over the new answer by itself; the client did not set it again.
    EXPECT_EQ(Client()
                  .Get(Manager(), QStringLiteral("Answer"))
                  .arguments()
                  .value(0)
                  .value<QDBusVariant>()
                  .variant()
                  .toString(),
              QStringLiteral("Fido"));

    // The service now holds the new data, and the new answer authorises the next change.
    const QString fetched = Result(QStringLiteral("LoadUser"), {true}).toString();
    EXPECT_TRUE(fetched.contains(QLatin1String("<Email>new@quillon.test</Email>")));
    EXPECT_TRUE(fetched.contains(QLatin1String("New question?")));
    // The answer is empty here, so this save depends on the Fido the manager kept from the last
    // one.
    EXPECT_TRUE(Succeeds(QStringLiteral("SaveUser"),
                         {UserInfoText(QStringLiteral("-1"), QStringLiteral("third@quillon.test"),
                                       QStringLiteral("New question?"), QString()),
                          true}));
}

TEST_F(UserManagerTest, AFailedRemoteCallLeavesTheStoredUserAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(StartSignedIn());
    const QByteArray before = ReadFile(QStringLiteral("UserProfile.xml"));
    // Stopped after the sign-in, so that the calls fail on the way to the service and not for want
    // of a user id.
    FService.Stop();
    const QString data = UserInfoText(QStringLiteral("-1"), QStringLiteral("new@quillon.test"),
                                      QStringLiteral("First pet?"), QString());
    // The text depends on how the connection fails, so only the presence of an error is checked.
    EXPECT_FALSE(ErrorOf(QStringLiteral("SaveUser"), {data, true}).isEmpty());
    EXPECT_FALSE(ErrorOf(QStringLiteral("LoadUser"), {true}).isEmpty());
    // The profile may be written only once the service has accepted the change; writing first
    // would leave the new address here.
    EXPECT_EQ(ReadFile(QStringLiteral("UserProfile.xml")), before);
    EXPECT_FALSE(StoredUserInfo().contains(QLatin1String("new@quillon.test")));
}

TEST_F(UserManagerTest, RemoteLoadReplacesTheStoredUserInfoWithTheServicesRecord)
{
    FSequence = AddAccount(QStringLiteral("home.quillon.test"), &FKey);
    // The outdated address has to be in the profile before the host starts, so the steps of
    // StartSignedIn are written out here.
    StoredUser stale{FSequence};
    stale.Email = QStringLiteral("stale@quillon.test");
    WriteUsers({stale});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());
    ASSERT_TRUE(Result(QStringLiteral("SignIn")).toBool());

    const QString fetched = Result(QStringLiteral("LoadUser"), {true}).toString();
    // The address the service holds for the account wins over the stored one.
    EXPECT_TRUE(fetched.contains(QLatin1String("<Email>owner@quillon.test</Email>")));
    // The service's record comes back without the answer.
    EXPECT_FALSE(fetched.contains(QString::fromLatin1(Answer)));
    const QString file = QString::fromUtf8(ReadFile(QStringLiteral("UserProfile.xml")));
    EXPECT_TRUE(file.contains(QLatin1String("owner@quillon.test")));
    EXPECT_FALSE(file.contains(QLatin1String("stale@quillon.test")));
    // The account's other parts stay where they were.
    EXPECT_TRUE(file.contains(QLatin1String("<LocalSetting>")));
}

TEST_F(UserManagerTest, ChangingToTheActiveAccountRestartsTheSessionWithoutFetching)
{
    ASSERT_NO_FATAL_FAILURE(StartSignedIn());
    // Set so that its loss can be seen at the end.
    Client().Set(Manager(), QStringLiteral("Answer"), QString::fromLatin1(Answer));
    // The key belongs to the account that is already active and stored.
    ASSERT_TRUE(Succeeds(QStringLiteral("ChangeUser"), {FKey}));
    // Only the teardown's sign-out reaches the service.
    EXPECT_EQ(FService.Operations(), QStringList({QStringLiteral("LogOut")}));
    // The restarted session has the user but does not sign in on its own.
    EXPECT_EQ(FSession->CurrentState(), usInactive);
    // The answer belonged to the session that was torn down and must not carry over.
    EXPECT_TRUE(Client()
                    .Get(Manager(), QStringLiteral("Answer"))
                    .arguments()
                    .value(0)
                    .value<QDBusVariant>()
                    .variant()
                    .toString()
                    .isEmpty());
}

TEST_F(UserManagerTest, ChangingToANewAccountFetchesAndStoresIt)
{
    WriteUsers({});
    QString key;
    const qint32 sequence = AddAccount(QStringLiteral("fresh.quillon.test"), &key);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());
    ASSERT_TRUE(Succeeds(QStringLiteral("ChangeUser"), {key}));
    // The unknown account is fetched within a sign-in of its own that ends with LogOut. Only the
    // first three entries are compared, since the session that starts with the new user may add
    // more.
    EXPECT_EQ(FService.Operations().mid(0, 3),
              QStringList({QStringLiteral("LogIn"), QStringLiteral("GetUserInfo"),
                           QStringLiteral("LogOut")}));
    const QString file = QString::fromUtf8(ReadFile(QStringLiteral("UserProfile.xml")));
    EXPECT_TRUE(file.contains(QStringLiteral("Sequence=\"%1\"").arg(sequence)));
    EXPECT_TRUE(StoredUserInfo().contains(QLatin1String("fresh.quillon.test")));
    // Whether the new session has already signed in is left open; it must have a user.
    EXPECT_NE(FSession->CurrentState(), usNoUser);
}

TEST_F(UserManagerTest, DomainQueriesPassTheServicesAnswers)
{
    WriteUsers({});
    const qint32 sequence = AddAccount(QStringLiteral("alpha.quillon.test"));
    AddAccount(QStringLiteral("alpine.quillon.test"));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());

    // The raw reply is kept because the signature matters: an empty list must still arrive as an
    // array of strings.
    const QDBusMessage none = CallManager(QStringLiteral("GetDomainList"), {QStringLiteral("zz")});
    ASSERT_EQ(none.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(none.signature(), QLatin1String("as"));
    EXPECT_TRUE(none.arguments().value(0).toStringList().isEmpty());
    QStringList found =
        Result(QStringLiteral("GetDomainList"), {QStringLiteral("alp")}).toStringList();
    // The order of the service's list is not part of the check.
    found.sort();
    EXPECT_EQ(found, QStringList({QStringLiteral("alpha.quillon.test"),
                                  QStringLiteral("alpine.quillon.test")}));

    EXPECT_TRUE(
        Result(QStringLiteral("CheckExist"), {QStringLiteral("alpha.quillon.test")}).toBool());
    EXPECT_FALSE(
        Result(QStringLiteral("CheckExist"), {QStringLiteral("beta.quillon.test")}).toBool());
    EXPECT_EQ(
        Result(QStringLiteral("GetSeqByDomain"), {QStringLiteral("alpha.quillon.test")}).toInt(),
        sequence);
}

TEST_F(UserManagerTest, ANewAccountGetsItsKeyByMailAndCanThenBeMadeActive)
{
    WriteUsers({});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());
    ASSERT_TRUE(Succeeds(QStringLiteral("NewUser"),
                         {QStringLiteral("Ann"), QStringLiteral("ann.quillon.test"),
                          QStringLiteral("ann@quillon.test"), QStringLiteral("Secret1")}));
    // Registering makes a complete visit from LogIn to LogOut. The comparison covers the whole
    // list, so no further call may slip in.
    EXPECT_EQ(FService.Operations(),
              QStringList({QStringLiteral("LogIn"), QStringLiteral("GetUserInfo"),
                           QStringLiteral("PutUserInfo"), QStringLiteral("ModifySecuInfo"),
                           QStringLiteral("ModifySecuInfo"), QStringLiteral("LogOut")}));
    EXPECT_EQ(FSession->CurrentState(), usNoUser) << "registering must not touch the session";

    // Digits, a hyphen and at least 16 capitals or digits. UnknownKey has this form too, with 6
    // digits and 20 letters. The word boundaries keep the match from starting or ending inside a
    // longer word.
    static const QRegularExpression keyPattern(QStringLiteral("\\b\\d+-[A-Z0-9]{16,}\\b"));
    QString key;
    // The mail may come after the call has returned, so the mailbox is read again until a key
    // turns up. If several mails match, the last one counts.
    ASSERT_TRUE(WaitFor([&] {
        for (const QString &mail : FService.Mails())
            if (const auto m = keyPattern.match(mail); m.hasMatch())
                key = m.captured();
        return !key.isEmpty();
    })) << "no key was mailed";
    // Takes the mailed key back to the host, which shows that it is complete and valid for the new
    // account.
    ASSERT_TRUE(Succeeds(QStringLiteral("ChangeUser"), {key}));
    EXPECT_TRUE(StoredUserInfo().contains(QLatin1String("<Domain>ann.quillon.test</Domain>")));
}

TEST_F(UserManagerTest, SaveSettingTakesOnlyALocalSettingDocument)
{
    SetNetwork(false);
    ASSERT_NO_FATAL_FAILURE(StartWithAccount());
    const QByteArray before = ReadFile(QStringLiteral("UserProfile.xml"));
    // A well-formed document with another root, an element that is never closed, and an empty
    // text.
    for (const QString &bad :
         {QStringLiteral("<UserInfo/>"), QStringLiteral("<LocalSetting>"), QString()})
        EXPECT_FALSE(ErrorOf(QStringLiteral("SaveSetting"), {bad}).isEmpty()) << bad.toStdString();
    EXPECT_EQ(ReadFile(QStringLiteral("UserProfile.xml")), before);

    const QString setting = QStringLiteral("<LocalSetting><Host>127.0.0.1:1</Host>"
                                           "<HeartBeat>60</HeartBeat><AutoConnect>0</AutoConnect>"
                                           "</LocalSetting>");
    ASSERT_TRUE(Succeeds(QStringLiteral("SaveSetting"), {setting}));
    // The text comes back character for character, without being formatted anew.
    EXPECT_EQ(Result(QStringLiteral("LoadSetting")).toString(), setting);
    EXPECT_TRUE(ReadFile(QStringLiteral("UserProfile.xml")).contains(setting.toUtf8()));
}

TEST_F(UserManagerTest, AStoredFragmentBecomesTheLastChildOfItsUser)
{
    SetNetwork(false);
    ASSERT_NO_FATAL_FAILURE(StartWithAccount());
    // Replacing a part removes the old element and adds the new one at the end of the user, so
    // UserInfo moves behind LocalSetting.
    ASSERT_TRUE(Succeeds(QStringLiteral("SaveUser"),
                         {UserInfoText(QStringLiteral("-1"), QStringLiteral("new@quillon.test"),
                                       QStringLiteral("Q"), QString()),
                          false}));
    QString file = QString::fromUtf8(ReadFile(QStringLiteral("UserProfile.xml")));
    // No white space stands between the two closing tags, because the fragment is put in directly
    // before the end of the user.
    EXPECT_TRUE(file.contains(QLatin1String("</UserInfo></User>"))) << file.toStdString();
    EXPECT_LT(file.indexOf(QLatin1String("<LocalSetting>")),
              file.indexOf(QLatin1String("<UserInfo")));

    const QString setting = QStringLiteral("<LocalSetting><Host>127.0.0.1:1</Host>"
                                           "<HeartBeat>60</HeartBeat><AutoConnect>0</AutoConnect>"
                                           "</LocalSetting>");
    // Saving the other part turns the order round again, so the position depends on the last save
    // and readers must not rely on it.
    ASSERT_TRUE(Succeeds(QStringLiteral("SaveSetting"), {setting}));
    file = QString::fromUtf8(ReadFile(QStringLiteral("UserProfile.xml")));
    EXPECT_TRUE(file.contains(setting + QLatin1String("</User>"))) << file.toStdString();
}

TEST_F(UserManagerTest, SignInAndOutFollowTheSession)
{
    ASSERT_NO_FATAL_FAILURE(StartWithAccount());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());
    EXPECT_TRUE(Result(QStringLiteral("SignIn")).toBool());
    EXPECT_EQ(FSession->CurrentState(), usActive);
    // RebuildKey has no return value, so success shows as a null result.
    EXPECT_TRUE(Result(QStringLiteral("RebuildKey")).isNull());
    ASSERT_TRUE(Succeeds(QStringLiteral("SignOut")));
    // Signing out ends the sign-in but keeps the user, hence inactive and not usNoUser.
    EXPECT_EQ(FSession->CurrentState(), usInactive);
    // The sign-in and RebuildKey have left entries of their own, so only the last one is checked.
    EXPECT_EQ(FService.Operations().last(), QStringLiteral("LogOut"));
}

} // namespace
