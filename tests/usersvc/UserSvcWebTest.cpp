// The web side of the online and offline choices, asked by Host header over loopback.
#include "host/soap/IUserOperation.h"
#include "tests/usersvc/RawHttp.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/PackedIpv4.h"
#include "usersvc/UserServiceCore.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The host text goes into the header as given, so a test can send an empty one. "Connection:
// close" has the server end the connection after its reply.
RawReply get(quint16 port, const QByteArray &host)
{
    return rawExchange(port, "GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
}

UserSvcHarness::Setup withWeb()
{
    UserSvcHarness::Setup s;
    s.web = true;
    return s;
}
} // namespace

TEST(UserSvcWebTest, EachChoiceGivesItsRedirectOrPage)
{
    UserSvcHarness harness(withWeb());
    const auto svc = harness.client();
    QString key;
    harness.onService([&key](UserServiceCore &core) {
        key = core.addAccount(QStringLiteral("web.quillon.example"), QStringLiteral("me@mail.test"),
                              QStringLiteral("Ada"), QStringLiteral("First pet?"),
                              QStringLiteral("Rex"));
    });
    // The online flag decides whether type and url go into the online or the offline choice. For a
    // 302, location is the whole Location header; otherwise it is looked for in the body. An empty
    // text is found in any body, so the 404 rows rest on the status.
    struct Case
    {
        bool online;
        int type;
        const char *url;
        int status;
        const char *location; // or a text the page shows
    } cases[] = {
        {true, 13, "http://<Online IP>:8080/home", 302, "http://198.51.100.4:8080/home"},
        {true, 14, "", 200, "Online"},
        {true, 11, "", 404, ""},
        {true, 13, "javascript:alert(1)", 404, ""},
        {true, 13, "http://a.example/\r\nSet-Cookie: x=1", 404, ""},
        {false, 22, "https://away.example.net/later", 302, "https://away.example.net/later"},
        {false, 23, "", 200, "I'm offline"},
        {false, 24, "", 200, "Offline"},
        {false, 21, "", 404, ""},
    };
    for (const Case &c : cases) {
        const qint32 id = svc->LogIn(key, 1033, RanNum);
        QString doc = svc->GetUserInfo(id, RanNum);
        doc =
            withElement(doc, QStringLiteral("OnlineType"), QString::number(c.online ? c.type : 11));
        doc = withElement(doc, QStringLiteral("OfflineType"),
                          QString::number(c.online ? 23 : c.type));
        const QString url = QString::fromUtf8(c.url);
        // Escaping is needed here: "<Online IP>" would otherwise be read as an element of the
        // document.
        doc =
            withElement(doc, c.online ? QStringLiteral("OnlineURL") : QStringLiteral("OfflineURL"),
                        url.toHtmlEscaped());
        svc->PutUserInfo(id, RanNum, doc);
        // Reports the address that replaces "<Online IP>" in the redirect. The port 8080 in the
        // URL stays as written; the reported 80 does not replace it.
        svc->NotifyOnline(id, RanNum, PackedIpv4::fromDotted(QStringLiteral("198.51.100.4")), 80);
        // An offline case signs out before the page is asked for, an online case only after it.
        if (!c.online)
            svc->LogOut(id, RanNum);

        // Capitals and a port in the Host header must not keep the account from being found.
        const RawReply r = get(harness.webPort(), "Web.Quillon.Example:80");
        const std::string label = std::to_string(c.type) + " " + c.url;
        EXPECT_EQ(r.status, c.status) << label;
        if (c.status == 302)
            EXPECT_EQ(r.header("Location"), QByteArray(c.location)) << label;
        else
            EXPECT_TRUE(r.body.contains(c.location)) << label;
        // Keeps the key's bytes alive while the list below points into them. Head and body are
        // both searched, since a redirect could carry a secret as well.
        const QByteArray keyText = key.toLatin1();
        for (const char *secret : {"me@mail.test", "First pet", "Rex", keyText.constData()}) {
            EXPECT_FALSE(r.body.contains(secret) || r.head.contains(secret)) << label;
        }
        if (c.online)
            svc->LogOut(id, RanNum);
    }
}

TEST(UserSvcWebTest, UnknownHostsAndOtherMethodsAreRefused)
{
    UserSvcHarness harness(withWeb());
    EXPECT_EQ(get(harness.webPort(), "nobody.quillon.example").status, 404);
    EXPECT_EQ(get(harness.webPort(), "").status, 404);
    EXPECT_EQ(get(harness.webPort(), "127.0.0.1").status, 404);
    const RawReply post = rawExchange(
        harness.webPort(), "POST / HTTP/1.1\r\nHost: x.quillon.example\r\nContent-Length: "
                           "0\r\nConnection: close\r\n\r\n");
    // The host is not registered either, so 405 instead of 404 shows that the method is judged
    // before the name.
    EXPECT_EQ(post.status, 405);
}
