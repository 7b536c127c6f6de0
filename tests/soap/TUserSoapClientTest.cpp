// The proxy against a real HTTP server on loopback: what goes over the wire, every reply form,
// and every kind of failure with its message and its effect on the service error.
#include "common/QuillonError.h"
#include "host/soap/UserSoapFace.h"
#include "tests/soap/SoapTestSupport.h"
#include "tests/soap/support/LoopbackSoap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>

#include <functional>
#include <memory>

namespace {
const QString Xsd = QStringLiteral("http://www.w3.org/1999/XMLSchema");
const QString SoapType = QStringLiteral("urn:UserSoapType");
// Sent as the LogIn key and also searched for in every error text by ExpectFailure.
const QString Key = QStringLiteral("17-Q7Z3K9P2M4X8W6R1TY");
// Holds an escaped ampersand, markup, a line break with a carriage return, and letters outside
// ASCII. The text is XML carried inside XML, so it must be escaped once more for the trip and come
// back unchanged.
const QString UserData =
    QStringLiteral("<UserInfo><Domain>a&amp;b.example</Domain>\r\n<Name>J\u00fcrgen \u4e2d</Name>"
                   "</UserInfo>");
constexpr qint32 RanNum = -1986324;
// 192.168.1.200 with the first octet in the least significant byte.
constexpr qint32 PackedIp = -939415360;

// One parameter as the service should see it. The type is held as namespace and local name, so the
// comparison does not depend on the prefix that the request uses.
struct Param
{
    QString name;
    QString typeNamespace;
    QString typeName;
    QString text;
};

Param Str(const QString &name, const QString &text)
{
    return {name, Xsd, QStringLiteral("string"), text};
}

Param Int(const QString &name, qint32 value)
{
    return {name, Xsd, QStringLiteral("int"), QString::number(value)};
}

// One operation of the service with its call, the parameters expected on the wire and a fitting
// reply. The call also checks the returned value where there is one. The session flag says whether
// a failure of this operation is recorded as the service error.
struct OperationCase
{
    const char *operation;
    bool session;
    std::function<void(IUserOperation &)> call;
    QList<Param> params;
    LoopbackHttpReply reply;
};

// GoogleTest finds this by the argument's type and shows the name in its output; otherwise it
// would print the bytes of the structure.
void PrintTo(const OperationCase &c, std::ostream *os)
{
    *os << c.operation;
}

// The parameters stand in wire order, since the test compares them by index. LogIn, LogOut,
// NotifyOnline and KeepOnline are the session calls. A new operation needs its row here to be
// covered by both tests of OperationTest.
const QList<OperationCase> &Operations()
{
    static const QList<OperationCase> cases = {
        {"LogIn",
         true,
         [](IUserOperation &op) { EXPECT_EQ(op.LogIn(Key, 2052, RanNum), 42); },
         {Str("RegKey", Key), Int("LangId", 2052), Int("RanNum", RanNum)},
         soapInt("LogIn", 42)},
        {"LogOut",
         true,
         [](IUserOperation &op) { op.LogOut(17, RanNum); },
         {Int("UserId", 17), Int("RanNum", RanNum)},
         soapResult("LogOut")},
        {"NotifyOnline",
         true,
         [](IUserOperation &op) { op.NotifyOnline(17, RanNum, PackedIp, 8080); },
         {Int("UserId", 17), Int("RanNum", RanNum), Int("OnlineIP", PackedIp),
          Int("OnlinePort", 8080)},
         soapResult("NotifyOnline")},
        {"KeepOnline",
         true,
         [](IUserOperation &op) { op.KeepOnline(17, RanNum); },
         {Int("UserId", 17), Int("RanNum", RanNum)},
         soapResult("KeepOnline")},
        {"GetUserInfo",
         false,
         [](IUserOperation &op) { EXPECT_EQ(op.GetUserInfo(17, RanNum), UserData); },
         {Int("UserId", 17), Int("RanNum", RanNum)},
         soapString("GetUserInfo", UserData)},
        {"PutUserInfo",
         false,
         [](IUserOperation &op) { EXPECT_EQ(op.PutUserInfo(17, RanNum, UserData), 1); },
         {Int("UserId", 17), Int("RanNum", RanNum), Str("UserData", UserData)},
         soapInt("PutUserInfo", 1)},
        {"ModifySecuInfo",
         false,
         [](IUserOperation &op) {
             // The old answer contains angle brackets, so it also tests escaping. The enumeration
             // value travels as its name, spQuestion, with a type from the service's own namespace
             // instead of the XML Schema one.
             op.ModifySecuInfo(17, RanNum, QStringLiteral("old <answer>"), TSecuProps::spQuestion,
                               QStringLiteral("First pet?"));
         },
         {Int("UserId", 17),
          Int("RanNum", RanNum),
          Str("Answer", "old <answer>"),
          {"SecuProperty", SoapType, "TSecuProps", "spQuestion"},
          Str("NewStr", "First pet?")},
         soapResult("ModifySecuInfo")},
        {"RebuildKey",
         false,
         [](IUserOperation &op) { op.RebuildKey(17, RanNum); },
         {Int("UserId", 17), Int("RanNum", RanNum)},
         soapResult("RebuildKey")},
        {"ResendAnwser",
         false,
         [](IUserOperation &op) { op.ResendAnwser(17, RanNum); },
         {Int("UserId", 17), Int("RanNum", RanNum)},
         soapResult("ResendAnwser")},
        {"ResendKey",
         false,
         [](IUserOperation &op) { op.ResendKey(QStringLiteral("home.example"), 1033); },
         {Str("Domain", "home.example"), Int("LangId", 1033)},
         soapResult("ResendKey")},
        {"GetDomainList",
         false,
         [](IUserOperation &op) {
             EXPECT_EQ(op.GetDomainList(QStringLiteral("home")),
                       QStringList({"home.example", "home2.example"}));
         },
         {Str("Domain", "home")},
         soapStrings("GetDomainList", {"home.example", "home2.example"})},
        {"CheckExist",
         false,
         [](IUserOperation &op) { EXPECT_TRUE(op.CheckExist(QStringLiteral("home.example"))); },
         {Str("Domain", "home.example")},
         soapBool("CheckExist", true)},
        {"GetSeqByDomain",
         false,
         [](IUserOperation &op) {
             EXPECT_EQ(op.GetSeqByDomain(QStringLiteral("home.example")), 17);
         },
         {Str("Domain", "home.example")},
         soapInt("GetSeqByDomain", 17)},
    };
    return cases;
}

// A proxy whose call-state phases and recorded service error the test can inspect.
struct Wired
{
    QList<int> phases;
    // A marker that no call produces, so that an untouched error differs from one set to an empty
    // text.
    QString serviceError = QStringLiteral("untouched");
    std::unique_ptr<IUserOperation> proxy;

    // The hooks hold a pointer to this object, so a Wired must stay where it was built for as long
    // as its proxy can be called.
    explicit Wired(const QString &url, const TSoapTransportOptions &options = ShortTimeouts())
    {
        TInvokerHooks hooks;
        hooks.NotifyCallState = [this](int phase) { phases.append(phase); };
        hooks.SetServiceError = [this](const QString &text) { serviceError = text; };
        proxy = CreateUserOperation(url, hooks, options);
    }
};

// Every test gets a new server, so the request counts start at zero and no handler is left over
// from another test.
class SoapTest : public ::testing::Test
{
protected:
    // Runs once for each suite, before its first test. The environment has to be cleared before a
    // proxy makes a call, and the string is needed for the recorded errors.
    static void SetUpTestSuite()
    {
        ClearProxyEnvironment();
        InstallServiceStrings();
    }
    LoopbackHttpServer server;
};

class OperationTest : public SoapTest, public ::testing::WithParamInterface<OperationCase>
{
};

TEST_P(OperationTest, RequestCarriesTheOperationAndItsTypedParametersInOrder)
{
    const OperationCase &c = GetParam();
    // The reply is copied into the handler, so the handler does not depend on the test's own data.
    server.setHandler([reply = c.reply](const LoopbackHttpRequest &) { return reply; });
    Wired wired(EndpointOf(server.hostAndPort()));
    c.call(*wired.proxy);

    const LoopbackHttpRequest request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/services/UserSoapSvc.dll/soap/IUserOperation");
    EXPECT_EQ(request.header("Content-Type"), "text/xml");
    // Asking for the value alone could not tell an absent header from an empty one. The header
    // must be there, with nothing in it.
    EXPECT_TRUE(request.hasHeader("SOAPAction"));
    EXPECT_EQ(request.header("SOAPAction"), "");
    EXPECT_TRUE(request.body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const LoopbackSoapCall call = parseSoapCall(request.body);
    // The checks below read the parsed call, so they would only add noise if the body could not be
    // parsed.
    ASSERT_EQ(call.error, QString());
    EXPECT_EQ(call.namespaceUri, QStringLiteral("urn:UserSoapFace-IUserOperation"));
    EXPECT_EQ(call.operation, QString::fromLatin1(c.operation));
    EXPECT_EQ(call.encodingStyle, QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/"));
    // Must stop the test on a mismatch, because the loop indexes both lists by the expected size.
    ASSERT_EQ(call.params.size(), c.params.size());
    for (qsizetype i = 0; i < c.params.size(); ++i) {
        SCOPED_TRACE(c.params[i].name.toStdString());
        EXPECT_EQ(call.params[i].namespaceUri, QString()) << "parameters are unqualified";
        EXPECT_EQ(call.params[i].name, c.params[i].name);
        EXPECT_EQ(call.params[i].typeNamespace, c.params[i].typeNamespace);
        EXPECT_EQ(call.params[i].typeName, c.params[i].typeName);
        EXPECT_EQ(call.params[i].text, c.params[i].text);
    }
    // Phase 0 is reported when the call starts and phase 1 when it has succeeded; the failure
    // tests see 0 alone.
    EXPECT_EQ(wired.phases, QList<int>({0, 1}));
    EXPECT_EQ(wired.serviceError, QStringLiteral("untouched"));
}

// Every operation gets the same fault. The call throws before the comparison of its return value
// inside the row, so the rows written for success can be used again here. The caller sees the
// fault's text without the prefix, whereas the recorded error of a session call carries it.
TEST_P(OperationTest, FaultReachesTheCallerAloneAndIsRecordedOnlyForSessionCalls)
{
    const OperationCase &c = GetParam();
    server.setHandler(
        [](const LoopbackHttpRequest &) { return soapFault("Account 17 is locked"); });
    Wired wired(EndpointOf(server.hostAndPort()));
    try {
        c.call(*wired.proxy);
        FAIL() << "the call succeeded";
    } catch (const QuillonError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Account 17 is locked"));
    }
    EXPECT_EQ(wired.phases, QList<int>({0}));
    EXPECT_EQ(wired.serviceError,
              c.session ? QStringLiteral("Quillon WebService : \rAccount 17 is locked")
                        : QStringLiteral("untouched"));
}

// The operation's name becomes part of the test's name, so it must be unique in the list and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllThirteen, OperationTest, ::testing::ValuesIn(Operations()),
                         [](const auto &info) { return std::string(info.param.operation); });

// A reply body with the call that reads it. The check must call the operation whose result type
// suits the body.
struct ReplyCase
{
    const char *name;
    QByteArray body;
    std::function<void(IUserOperation &)> check;
};

QByteArray Response(const QString &operation, const QString &content)
{
    return soapResult(operation, content).body;
}

void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fragment uses prefixes that it does not declare, so it has to be placed in an envelope that
// declares them.
const QString MultiRefArray =
    QStringLiteral("<multiRef id=\"2\" SOAP-ENC:root=\"0\" xsi:type=\"SOAP-ENC:Array\""
                   " SOAP-ENC:arrayType=\"xsd:string[2]\"><item>a.example</item><item>b.example</"
                   "item></multiRef>");

// The same values in the forms that different SOAP servers use: inline, as CDATA, as nil, or moved
// to a multiRef element that the result refers to by id. A nil string reads as an empty one, and
// white space around an integer is ignored. The last row uses other prefixes and a default
// namespace.
const QList<ReplyCase> &ReplyForms()
{
    static const QList<ReplyCase> cases = {
        {"NegativeInteger", Response("LogIn", "<return xsi:type=\"xsd:int\">-5</return>"),
         [](IUserOperation &op) { EXPECT_EQ(op.LogIn(Key, 0, 0), -5); }},
        {"IntegerWithSpace", Response("LogIn", "<return xsi:type=\"xsd:int\">\n 42 \n</return>"),
         [](IUserOperation &op) { EXPECT_EQ(op.LogIn(Key, 0, 0), 42); }},
        {"BooleanTrue", Response("CheckExist", "<return>true</return>"),
         [](IUserOperation &op) { EXPECT_TRUE(op.CheckExist("x")); }},
        {"BooleanFalse", Response("CheckExist", "<return>false</return>"),
         [](IUserOperation &op) { EXPECT_FALSE(op.CheckExist("x")); }},
        {"BooleanOne", Response("CheckExist", "<return>1</return>"),
         [](IUserOperation &op) { EXPECT_TRUE(op.CheckExist("x")); }},
        {"BooleanZero", Response("CheckExist", "<return>0</return>"),
         [](IUserOperation &op) { EXPECT_FALSE(op.CheckExist("x")); }},
        {"NilString", Response("GetUserInfo", "<return xsi:nil=\"true\"/>"),
         [](IUserOperation &op) { EXPECT_EQ(op.GetUserInfo(1, 1), QString()); }},
        {"CdataString", Response("GetUserInfo", "<return><![CDATA[<UserInfo/>]]></return>"),
         [](IUserOperation &op) { EXPECT_EQ(op.GetUserInfo(1, 1), "<UserInfo/>"); }},
        {"StringByReference",
         soapEnvelope("<NS1:GetUserInfoResponse xmlns:NS1=\"urn:UserSoapFace-IUserOperation\">"
                      "<return href=\"#1\"/></NS1:GetUserInfoResponse>"
                      "<multiRef id=\"1\" SOAP-ENC:root=\"0\">&lt;UserInfo/&gt;</multiRef>"),
         [](IUserOperation &op) { EXPECT_EQ(op.GetUserInfo(1, 1), "<UserInfo/>"); }},
        {"EmptyArray",
         Response("GetDomainList",
                  "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[0]\"/>"),
         [](IUserOperation &op) { EXPECT_EQ(op.GetDomainList("x"), QStringList()); }},
        {"ArrayByReference",
         soapEnvelope("<NS1:GetDomainListResponse xmlns:NS1=\"urn:UserSoapFace-IUserOperation\">"
                      "<return href=\"#2\"/></NS1:GetDomainListResponse>" +
                      MultiRefArray),
         [](IUserOperation &op) {
             EXPECT_EQ(op.GetDomainList("x"), QStringList({"a.example", "b.example"}));
         }},
        {"EmptyArrayByReference",
         soapEnvelope(
             "<NS1:GetDomainListResponse xmlns:NS1=\"urn:UserSoapFace-IUserOperation\">"
             "<return href=\"#e\"/></NS1:GetDomainListResponse>"
             "<multiRef id=\"e\" SOAP-ENC:root=\"0\" SOAP-ENC:arrayType=\"xsd:string[0]\"/>"),
         [](IUserOperation &op) { EXPECT_EQ(op.GetDomainList("x"), QStringList()); }},
        {"ArrayItemsByReference",
         soapEnvelope("<NS1:GetDomainListResponse xmlns:NS1=\"urn:UserSoapFace-IUserOperation\">"
                      "<return><item href=\"#i1\"/><item href=\"#i2\"/></return>"
                      "</NS1:GetDomainListResponse>"
                      "<multiRef id=\"i2\">second</multiRef><multiRef id=\"i1\">first</multiRef>"),
         [](IUserOperation &op) {
             // The referenced elements stand in the body in reverse order. The result follows the
             // order of the items that refer to them, so "first" still comes first.
             EXPECT_EQ(op.GetDomainList("x"), QStringList({"first", "second"}));
         }},
        {"OtherPrefixesAndDefaultNamespace",
         "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<s:Body><LogInResponse xmlns=\"urn:UserSoapFace-IUserOperation\"><return>7</return>"
         "</LogInResponse></s:Body></s:Envelope>",
         [](IUserOperation &op) { EXPECT_EQ(op.LogIn(Key, 0, 0), 7); }},
    };
    return cases;
}

class ReplyFormTest : public SoapTest, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(ReplyFormTest, IsReadByNamespace)
{
    // The body is copied while the handler is made, on the test's thread, so that GetParam is not
    // called when a request arrives.
    server.setHandler([body = GetParam().body](const LoopbackHttpRequest &) {
        LoopbackHttpReply reply;
        reply.body = body;
        return reply;
    });
    Wired wired(EndpointOf(server.hostAndPort()));
    GetParam().check(*wired.proxy);
    EXPECT_EQ(wired.phases, QList<int>({0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Forms, ReplyFormTest, ::testing::ValuesIn(ReplyForms()),
                         [](const auto &info) { return std::string(info.param.name); });

// Exact suits messages that are fully known. Prefix leaves the parser's detail open, and Contains
// allows for the wording that the HTTP library puts around the part that matters.
enum class Match
{
    Exact,
    Prefix,
    Contains,
};

// One way for a call to fail and the message it must give. With noServer the reply is not used, as
// nothing listens at the address. A maxReplyBytes of 0 keeps the default limit.
struct FailureCase
{
    const char *name;
    LoopbackHttpReply reply;
    Match match;
    QString text;
    bool noServer = false;
    qint64 maxReplyBytes = 0;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// The body is declared as HTML, as an ordinary web server's error page would be, and not as SOAP.
LoopbackHttpReply Status(int status, QByteArray reason, QByteArray body = {})
{
    LoopbackHttpReply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.contentType = "text/html";
    reply.body = std::move(body);
    return reply;
}

// The bytes replace the whole HTTP reply, so a test can send a false length or no HTTP at all.
// With hang set, the connection stays open after them, and the client has to give up by its own
// timeout.
LoopbackHttpReply Raw(QByteArray raw, bool hang = false)
{
    LoopbackHttpReply reply;
    reply.raw = std::move(raw);
    reply.hang = hang;
    return reply;
}

LoopbackHttpReply Body(QByteArray body)
{
    LoopbackHttpReply reply;
    reply.body = std::move(body);
    return reply;
}

LoopbackHttpReply Dropped()
{
    LoopbackHttpReply reply;
    reply.drop = true;
    return reply;
}

// A fault's text takes the place of the status on a server error and on 200, but not on 400. A
// redirect counts as a failure, so the key is not sent on to another address. The two stalled rows
// wait out the one second of ShortTimeouts, once before any data and once within the body.
// TooLarge sends 1048576 bytes against a limit of 65536.
const QList<FailureCase> &Failures()
{
    static const QList<FailureCase> cases = {
        {"NotFound", Status(404, "Not Found", "<html>key: 17-Q7Z3K9P2M4X8W6R1TY</html>"),
         Match::Exact, "Not Found (404)"},
        {"OwnReasonText", Status(503, "Down For Maintenance"), Match::Exact,
         "Down For Maintenance (503)"},
        {"RedirectNotFollowed", Status(302, "Found"), Match::Exact, "Found (302)"},
        {"ServerErrorWithoutFault", Status(500, "Internal Server Error", "<html>boom</html>"),
         Match::Exact, "Internal Server Error (500)"},
        {"FaultWithServerError", soapFault("Account 17 is locked"), Match::Exact,
         "Account 17 is locked"},
        {"FaultWithOk", soapFault("Account 17 is locked", 200), Match::Exact,
         "Account 17 is locked"},
        // A fault on any other status still fails with the status, its body unread.
        {"FaultWithBadRequest", soapFault("Account 17 is locked", 400), Match::Exact,
         "Error (400)"},
        {"NotXml", Body("<html>hello"), Match::Prefix, "Invalid reply from the user service: "},
        {"EmptyBody", Body({}), Match::Prefix, "Invalid reply from the user service: "},
        {"ResultMissing", soapResult("LogIn"), Match::Exact,
         "Invalid reply from the user service: the result is missing"},
        {"Truncated", Raw("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<SOAP-ENV:Envelope"),
         Match::Contains, "transfer closed"},
        {"ClosedWithoutReply", Dropped(), Match::Contains, "Empty reply from server"},
        {"NoHttp", Raw("SSH-2.0-OpenSSH\r\n\r\n"), Match::Contains, "HTTP/0.9"},
        {"Refused", {}, Match::Contains, "Failed to connect to 127.0.0.1 port", true},
        {"SilentServer", Raw({}, true), Match::Exact, "The user service sent no data in 1 s"},
        {"StalledBody", Raw("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<SOAP", true),
         Match::Exact, "The user service sent no data in 1 s"},
        {"TooLarge", Body(QByteArray(1 << 20, ' ')), Match::Exact,
         "The reply of the user service is too large", false, 64 * 1024},
    };
    return cases;
}

class FailureTest : public SoapTest, public ::testing::WithParamInterface<FailureCase>
{
};

// Compares the message as the row demands and then applies two rules to every row: no line break
// at the end, and no key in the text. The NotFound row puts the key into the error page, so a
// message that quoted the page would fail here.
void ExpectFailure(const FailureCase &c, const QString &message)
{
    switch (c.match) {
    case Match::Exact:
        EXPECT_EQ(message, c.text);
        break;
    case Match::Prefix:
        EXPECT_TRUE(message.startsWith(c.text)) << message.toStdString();
        break;
    case Match::Contains:
        EXPECT_TRUE(message.contains(c.text)) << message.toStdString();
        break;
    }
    EXPECT_FALSE(message.endsWith('\n') || message.endsWith('\r'));
    EXPECT_FALSE(message.contains(Key)) << "the key reached an error text";
}

// Makes a session call and then another call on the same proxy. Both must fail with the row's
// message, which also shows that the first failure does not leave the proxy unusable.
TEST_P(FailureTest, FailsWithItsMessageAndRecordsItForSessionCallsOnly)
{
    const FailureCase &c = GetParam();
    server.setHandler([reply = c.reply](const LoopbackHttpRequest &) { return reply; });
    QString host = server.hostAndPort();
    // The inner server exists just to obtain a port. It is gone at the end of the block, so the
    // connection to that port is refused.
    if (c.noServer) {
        LoopbackHttpServer closed;
        host = closed.hostAndPort();
    }
    TSoapTransportOptions options = ShortTimeouts();
    // Set before the proxy is created, because the options are handed over there.
    if (c.maxReplyBytes > 0)
        options.MaxReplyBytes = c.maxReplyBytes;
    Wired wired(EndpointOf(host), options);

    QString sessionMessage;
    try {
        wired.proxy->LogIn(Key, 1033, RanNum);
        ADD_FAILURE() << "LogIn succeeded";
    } catch (const QuillonError &error) {
        sessionMessage = error.message();
    }
    ExpectFailure(c, sessionMessage);
    // The recorded text is the prefix, a carriage return and the very message that the caller got.
    EXPECT_EQ(wired.serviceError, QStringLiteral("Quillon WebService : \r") + sessionMessage);

    // LogIn has replaced the marker, so it is set again before the call that must leave it alone.
    wired.serviceError = QStringLiteral("untouched");
    try {
        wired.proxy->GetDomainList(QStringLiteral("home"));
        ADD_FAILURE() << "GetDomainList succeeded";
    } catch (const QuillonError &error) {
        ExpectFailure(c, error.message());
    }
    EXPECT_EQ(wired.serviceError, QStringLiteral("untouched"));
    // Two calls were started and neither reported phase 1.
    EXPECT_EQ(wired.phases, QList<int>({0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailureTest, ::testing::ValuesIn(Failures()),
                         [](const auto &info) { return std::string(info.param.name); });

// Needs QUILLON_SOURCE_DIR to name the source tree. Without it the path starts at the root
// directory and the file is not found.
QString TestData(const char *name)
{
    return qEnvironmentVariable("QUILLON_SOURCE_DIR") + QStringLiteral("/tests/soap/data/") +
           QString::fromLatin1(name);
}

// A file that cannot be opened gives an empty array instead of an error, so the caller has to
// check for that.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two proxies call the same server, whose certificate is self-signed. The first has no reason to
// trust it and must fail; the second names that certificate as its authority and must succeed. The
// trust therefore comes from CaFile alone.
TEST_F(SoapTest, HttpsTrustsOnlyAVerifiedCertificate)
{
    const LoopbackTlsIdentity identity{ReadAll(TestData("loopback-cert.pem")),
                                       ReadAll(TestData("loopback-key.pem"))};
    // Stops here when the test data is missing, as the later failures would look like TLS errors.
    ASSERT_FALSE(identity.certificatePem.isEmpty());
    LoopbackHttpServer tls([](const LoopbackHttpRequest &) { return soapInt("LogIn", 5); },
                           identity);
    const QString url = UserServiceUrl(QStringLiteral("https://") + tls.hostAndPort());

    Wired untrusted(url);
    try {
        untrusted.proxy->LogIn(Key, 0, 0);
        ADD_FAILURE() << "a self-signed certificate was accepted";
    } catch (const QuillonError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("certificate")))
            << error.message().toStdString();
    }
    // The refusal comes before a request is sent, so the key in LogIn does not reach a server that
    // has not been verified.
    EXPECT_TRUE(tls.requests().isEmpty());

    TSoapTransportOptions options = ShortTimeouts();
    options.CaFile = TestData("loopback-cert.pem");
    Wired trusted(url, options);
    EXPECT_EQ(trusted.proxy->LogIn(Key, 0, 0), 5);
    EXPECT_EQ(tls.requests().size(), 1);
}

// The server speaks plain HTTP while the address says https. The TLS handshake must fail, and the
// proxy must not try again in clear; an empty request list shows that the key was not sent.
TEST_F(SoapTest, HttpsEndpointIsNeverSpokenToInClear)
{
    server.setHandler([](const LoopbackHttpRequest &) { return soapInt("LogIn", 1); });
    Wired wired(UserServiceUrl(QStringLiteral("https://") + server.hostAndPort()));
    EXPECT_THROW(wired.proxy->LogIn(Key, 0, 0), QuillonError);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The proxy answers 9 and the service answers 4, so the result alone shows which of them was
// reached.
TEST_F(SoapTest, ProxyVariablesReachTheTransport)
{
    LoopbackHttpServer proxy([](const LoopbackHttpRequest &) { return soapInt("LogIn", 9); });
    server.setHandler([](const LoopbackHttpRequest &) { return soapInt("LogIn", 4); });
    // The environment belongs to the whole process, so a variable left behind would send later
    // tests through a server that is gone. ClearProxyEnvironment does not remove no_proxy, hence
    // the extra line.
    const auto restore = qScopeGuard([] {
        ClearProxyEnvironment();
        qunsetenv("no_proxy");
    });
    qputenv("http_proxy", ("http://" + proxy.hostAndPort()).toLatin1());
    // A value inherited from the machine could exempt the test's host and bypass the proxy.
    qunsetenv("no_proxy");

    // Only the proxy needs to know the name: an HTTP proxy gets the whole address.
    Wired viaProxy(EndpointOf(QStringLiteral("service.quillon.test")));
    EXPECT_EQ(viaProxy.proxy->LogIn(Key, 0, 0), 9);
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_TRUE(proxy.lastRequest().path.startsWith("http://service.quillon.test"))
        << proxy.lastRequest().path.constData();

    // A host that no_proxy names is spoken to directly.
    qputenv("no_proxy", "127.0.0.1");
    Wired direct(EndpointOf(server.hostAndPort()));
    EXPECT_EQ(direct.proxy->LogIn(Key, 0, 0), 4);
    // Still the one request from before: the direct call did not pass through the proxy.
    EXPECT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(server.requests().size(), 1);
}

// An XML parser turns a literal carriage return, alone or before a line feed, into a line feed.
// Sent literally, the text would arrive as "a\nb\nc", so the request has to write carriage returns
// as character references.
TEST_F(SoapTest, CarriageReturnsInTextSurviveTheTrip)
{
    server.setHandler([](const LoopbackHttpRequest &) { return soapInt("PutUserInfo", 0); });
    Wired wired(EndpointOf(server.hostAndPort()));
    wired.proxy->PutUserInfo(1, 1, QStringLiteral("a\r\nb\rc"));
    EXPECT_EQ(parseSoapCall(server.lastRequest().body).param("UserData"), "a\r\nb\rc");
}

// XML 1.0 has no way to carry the character U+0001, not even as a reference. The call must fail
// while the request is built, and the empty request list shows that nothing was sent.
TEST_F(SoapTest, TextThatXmlCannotCarryIsRefusedBeforeSending)
{
    Wired wired(EndpointOf(server.hostAndPort()));
    EXPECT_THROW(wired.proxy->CheckExist(QStringLiteral("bad\x01name")), QuillonError);
    EXPECT_TRUE(server.requests().isEmpty());
}
} // namespace
