// A remote save sends the security items that changed, each with its own call, and nothing for
// those that did not. The service runs in this process, so that each call's parameters can be
// read.
#include "common/profile/UserProfile.h"
#include "host/automation/TUserManager.h"
#include "tests/session/SessionFixture.h"

#include <functional>

// Each row loads the user, changes one field, saves remotely and compares the calls that the
// service received. The rows share one manager, so each starts from what the row before it saved.
TEST_F(SessionTest, RemoteSaveSendsOnlyTheSecurityItemThatChanged)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    WriteUsers({{.Sequence = sequence, .Active = true, .AutoConnect = false}});
    Start();
    WaitOnline();
    TUserManager manager(*FSession, QString());
    ASSERT_TRUE(manager.SignIn());
    manager.SetAnswer(QStringLiteral("Answer")); // the reference service's answer

    struct Row
    {
        const char *Name;
        // The setters can be called on a const object, and the change still shows in the XML that
        // is saved afterwards.
        std::function<void(const TXMLUserInfoType &)> Change;
        QString Property; // empty: no security call
        QString NewValue;
    };
    // The answer row stands last because it replaces the answer given to the manager above; the
    // check after the loop expects the new one.
    const QList<Row> rows = {
        {"e-mail", [](const TXMLUserInfoType &u) { u.SetEmail(QStringLiteral("n@example.net")); },
         QStringLiteral("spEmail"), QStringLiteral("n@example.net")},
        {"question", [](const TXMLUserInfoType &u) { u.SetQuestion(QStringLiteral("Pet?")); },
         QStringLiteral("spQuestion"), QStringLiteral("Pet?")},
        {"nothing",
         [](const TXMLUserInfoType &u) { u.SetUserName(QStringLiteral("Ann")); },
         {},
         {}},
        {"answer", [](const TXMLUserInfoType &u) { u.SetAnswer(QStringLiteral("Rex")); },
         QStringLiteral("spAnswer"), QStringLiteral("Rex")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        const TXMLUserInfoType data = ParseUserInfo(manager.LoadUser(false));
        row.Change(data);
        data.SetModified(true);
        // Cleared after the load, so that the list holds just the calls of the save.
        FService.ClearCalls();
        manager.SaveUser(data.XML(), true);

        const QList<LoopbackSoapCall> calls = FService.Calls();
        QStringList expected;
        // The security call precedes PutUserInfo. The row that changes the user name expects
        // PutUserInfo alone.
        if (!row.Property.isEmpty())
            expected << QStringLiteral("ModifySecuInfo");
        expected << QStringLiteral("PutUserInfo");
        EXPECT_EQ(FService.Operations(), expected);
        // A failed EXPECT does not stop the test, so the first call is read only when there is
        // one.
        if (!row.Property.isEmpty() && !calls.isEmpty()) {
            EXPECT_EQ(calls[0].param(QStringLiteral("SecuProperty")), row.Property);
            EXPECT_EQ(calls[0].param(QStringLiteral("NewStr")), row.NewValue);
        }
    }
    EXPECT_EQ(manager.Answer(), QStringLiteral("Rex"));
}
