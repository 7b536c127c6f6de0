// Requests that no client of ours sends: each gets a fault or a 4xx, and the service lives on.
#include "common/QuillonError.h"
#include "tests/usersvc/RawHttp.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/SoapRequestText.h"
#include "usersvc/UserServiceCore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// One row of the table below: the request is sent byte for byte, then the reply's status and a
// piece of its body are compared. The name appears in failure messages, as the loop has no other
// way to tell which row failed.
struct HostileCase
{
    const char *name;
    QByteArray request; // a whole HTTP request
    int status;
    QByteArray replyHas;
};

// The length is computed from the body, so the framing is right and a refusal comes from the
// content, its size or the path. Cases that need a false length or another verb write out the
// request themselves.
QByteArray post(const QByteArray &body,
                const QByteArray &path = "/services/UserSoapSvc.dll/soap/IUserOperation")
{
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The type is a free argument so that a case can declare one type and send another. The value is
// not escaped, so it reaches the parser as markup.
QByteArray intParam(const char *name, const QByteArray &type, const QByteArray &value)
{
    return QByteArray("<") + name + " xsi:type=\"" + type + "\">" + value + "</" + name + ">";
}

QList<HostileCase> cases()
{
    // A well-formed RanNum, so that in the KeepOnline cases UserId is the one thing wrong.
    const QByteArray ran = intParam("RanNum", "xsd:int", "1");
    const QByteArray huge(3 * 1024 * 1024, 'x');
    // The letters alone are 1,048,576 bytes, so the tags and envelope around them push the body a
    // little past 1 MiB.
    const QByteArray justOver =
        SoapRequestText("CheckExist", "<Domain>" + QByteArray(1024 * 1024, 'a') + "</Domain>");
    // Some rows depend on exact numbers. left(120) cuts the envelope off midway, and mid(38) drops
    // the start of the generated text because the doctype row brings its own XML declaration.
    // 4294967297 is 2^32 + 1, which would turn into a plausible 1 if it were cut to 32 bits. The
    // last two rows expect 200: the quote and the percent sign are legal text that must simply
    // match no account.
    return {
        {"oversized", post(huge), 413, ""},
        {"just over the limit", post(justOver), 413, ""},
        {"announces too much",
         "POST /services/UserSoapSvc.dll/soap/IUserOperation HTTP/1.1\r\nHost: x\r\n"
         "Content-Length: 99999999999\r\n\r\n<a/>",
         413, ""},
        {"not xml", post("this is not xml"), 500, "SOAP-ENV:Client"},
        {"truncated envelope",
         post(SoapRequestText("CheckExist", "<Domain>a.test</Domain>").left(120)), 500,
         "Malformed request"},
        {"no envelope", post("<Envelope><Body/></Envelope>"), 500, "Not a SOAP envelope"},
        {"doctype",
         post("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">"
              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
              SoapRequestText("CheckExist", "<Domain>&b;</Domain>").mid(38)),
         500, "Document type declarations are not accepted"},
        {"undeclared entity", post(SoapRequestText("CheckExist", "<Domain>&secret;</Domain>")), 500,
         "SOAP-ENV:Client"},
        {"unknown operation", post(SoapRequestText("DropAllAccounts", "")), 500,
         "Unknown operation"},
        {"operation in another namespace",
         post(SoapRequestText("CheckExist", "")
                  .replace("urn:UserSoapFace-IUserOperation", "urn:Other")),
         500, "Unknown operation"},
        {"string for int",
         post(SoapRequestText("KeepOnline", intParam("UserId", "xsd:string", "1") + ran)), 500,
         "Parameter UserId has the wrong type"},
        {"int out of range",
         post(SoapRequestText("KeepOnline", intParam("UserId", "xsd:int", "4294967297") + ran)),
         500, "Parameter UserId has the wrong type"},
        {"int that is text",
         post(SoapRequestText("KeepOnline", intParam("UserId", "xsd:int", "1; DROP") + ran)), 500,
         "Parameter UserId has the wrong type"},
        {"missing parameter", post(SoapRequestText("KeepOnline", ran)), 500,
         "Missing parameter UserId"},
        {"element for text", post(SoapRequestText("CheckExist", "<Domain><x>a</x></Domain>")), 500,
         "Parameter Domain has the wrong type"},
        {"bad enumeration",
         post(SoapRequestText("ModifySecuInfo",
                              intParam("UserId", "xsd:int", "1") + ran +
                                  "<Answer/><SecuProperty>spKey</SecuProperty><NewStr/>")),
         500, "Parameter SecuProperty has the wrong type"},
        {"wrong path", post(SoapRequestText("CheckExist", "<Domain>a.test</Domain>"), "/soap"), 404,
         ""},
        {"GET", "GET /services/UserSoapSvc.dll/soap/IUserOperation HTTP/1.1\r\nHost: x\r\n\r\n",
         405, ""},
        {"SQL in domain", post(SoapRequestText("GetSeqByDomain", "<Domain>x' OR '1'='1</Domain>")),
         200, "<return xsi:type=\"xsd:int\">0</return>"},
        {"wildcard in domain", post(SoapRequestText("GetDomainList", "<Domain>%</Domain>")), 200,
         "xsd:string[0]"},
    };
}

// The cases share one service, so damage done by one shows up in the check that follows it. A
// harness per case would hide that.
TEST(UserSvcHostileTest, EachGetsAFaultOrA4xxAndTheServiceLivesOn)
{
    UserSvcHarness harness;
    // This account gives the check request something to find, and makes the row count at the end
    // meaningful.
    harness.onService([](UserServiceCore &core) {
        core.addAccount(QStringLiteral("alive.quillon.test"), QStringLiteral("a@x.test"), QString(),
                        QString(), QString());
    });
    const QByteArray alive = SoapRequestText(
        "CheckExist", "<Domain xsi:type=\"xsd:string\">alive.quillon.test</Domain>");
    for (const HostileCase &c : cases()) {
        const RawReply reply = rawExchange(harness.port(), c.request);
        // A refused upload may be cut short before the status line is read.
        if (!(c.status == 413 && reply.status == 0)) {
            EXPECT_EQ(reply.status, c.status) << c.name;
        }
        EXPECT_TRUE(reply.body.contains(c.replyHas))
            << c.name << ": " << reply.body.left(600).constData();
        // A normal request after each hostile one shows that the service still answers and still
        // reads its database.
        const RawReply check = rawPost(harness.port(), alive);
        EXPECT_EQ(check.status, 200) << "after " << c.name;
        EXPECT_TRUE(check.body.contains(">true</return>")) << "after " << c.name;
    }
    // Still exactly the one account: no request added a row or removed the existing one.
    EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt(), 1);
}

// Nobody has signed in, so session 5 with number 6 does not exist. The request is well formed,
// which is why the fault code is Server, where unreadable XML gives Client.
TEST(UserSvcHostileTest, FaultCarriesServerObjectDetail)
{
    UserSvcHarness harness;
    const RawReply reply = rawPost(
        harness.port(), SoapRequestText("KeepOnline", "<UserId xsi:type=\"xsd:int\">5</UserId>"
                                                      "<RanNum xsi:type=\"xsd:int\">6</RanNum>"));
    EXPECT_EQ(reply.status, 500);
    // The pieces are looked for one by one, so a failure names the missing piece and the test does
    // not depend on their order or on the markup between them.
    for (const char *part :
         {"<faultcode>SOAP-ENV:Server</faultcode>", "<faultstring>Invalid session</faultstring>",
          "EServerObject", "urn:UserSoapType", "<Source", "<ErrorCode",
          "<Message xsi:type=\"xsd:string\">Invalid session</Message>"})
        EXPECT_TRUE(reply.body.contains(part)) << part;
}

// Makes the outbox unusable, asks for a new key, and checks that the stored secret is the one from
// before. The key change and its mail have to succeed or fail together, or the owner would be left
// with a key that no longer works and no mail with the new one.
TEST(UserSvcHostileTest, FailedOperationChangesNothing)
{
    UserSvcHarness harness;
    QString key;
    harness.onService([&key](UserServiceCore &core) {
        key = core.addAccount(QStringLiteral("keep.quillon.test"), QStringLiteral("k@x.test"),
                              QString(), QString(), QString());
    });
    // The mail cannot be written, so the rebuilt key must not be kept either.
    qint32 id = 0;
    // Signs in with random number 1, which RebuildKey() below must repeat along with the id to be
    // accepted.
    harness.onService([&](UserServiceCore &core) { id = core.LogIn(key, 0, 1); });
    // The table holds a single account, so the query needs no condition.
    const QString secretBefore =
        harness.queryValue(QStringLiteral("SELECT secret FROM accounts")).toString();
    // A plain file where the outbox folder was: no mail can be written, not even by root.
    QDir().rename(harness.outbox(), harness.outbox() + QStringLiteral(".away"));
    // The folder has been renamed first, which frees its name for this file.
    QFile blocker(harness.outbox());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString fault;
    harness.onService([&](UserServiceCore &core) {
        // Caught inside the work, on the service's thread; only the text is carried back to the
        // test.
        try {
            core.RebuildKey(id, 1);
        } catch (const QuillonError &e) {
            fault = e.message();
        }
    });
    // The blocking file must go before the folder can take its name back, and the folder must be
    // back before takeNewMails() looks into it.
    QFile::remove(harness.outbox());
    QDir().rename(harness.outbox() + QStringLiteral(".away"), harness.outbox());
    // Shows that the mail was what failed. A refused session would also leave the secret unchanged
    // and prove nothing.
    EXPECT_TRUE(fault.startsWith(QStringLiteral("Cannot write to the outbox")));
    EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT secret FROM accounts")).toString(),
              secretBefore);
    EXPECT_TRUE(harness.takeNewMails().isEmpty());
}
} // namespace
