// The reply reader on hostile input: every one ends in a clear error, never a crash or a hang.
#include "host/soap/TSoapReply.h"
#include "common/QuillonError.h"
#include "tests/soap/support/LoopbackSoap.h"

#include <gtest/gtest.h>

namespace {
// Nested(2) puts <a><a>1</a></a> into the result. The tags balance at every depth, so a refusal
// can only come from the depth and not from broken XML.
QByteArray Nested(int depth)
{
    QByteArray open;
    QByteArray close;
    for (int i = 0; i < depth; ++i) {
        open += "<a>";
        close.prepend("</a>");
    }
    return soapEnvelope(QStringLiteral("<NS1:LogInResponse xmlns:NS1=\"urn:x\"><return>%1</return>"
                                       "</NS1:LogInResponse>")
                            .arg(QString::fromLatin1(open + "1" + close)));
}

// The elements are siblings, so the depth stays the same however many there are. This tests the
// limit on the count apart from the limit on nesting.
QByteArray ManyElements(int count)
{
    QByteArray items;
    for (int i = 0; i < count; ++i)
        items += "<i/>";
    return soapEnvelope(QStringLiteral("<R xmlns=\"urn:x\"><return>%1</return></R>")
                            .arg(QString::fromLatin1(items)));
}

// Each entity repeats the one before it: b is 7 times a, c is 8 times b, d is 8 times c, and the
// result holds d 6 times. That makes 7 * 8 * 8 * 6 = 2688 copies of a three-letter text. The
// expected message names the document type declaration, not the size.
const QByteArray LaughsDoctype =
    "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY a \"lol\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">"
    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
    "<SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<R><return>&d;&d;&d;&d;&d;&d;</return></R></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The entity names a local file. The reply must be refused for its declaration, so that the file's
// content cannot become part of a result.
const QByteArray ExternalEntity =
    "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
    "<SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<R><return>&x;</return></R></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Wraps the content as a LogIn reply even where a test reads a boolean, a string or an array; the
// reader methods are chosen by the test, not by the operation's name.
QByteArray Result(const QString &content)
{
    return soapResult(QStringLiteral("LogIn"), content).body;
}

// A message that ends at the colon leaves the detail open, while the others name the exact cause.
// The envelope is recognised by its namespace: the usual prefix bound to urn:not-soap is refused.
// In the loop row, the result leads to a, a to b, and b back to a, so following references without
// a check would not end.
TEST(TSoapReply, HostileOrBrokenRepliesGiveAClearError)
{
    const struct
    {
        const char *name;
        QByteArray data;
        const char *message;
    } cases[] = {
        {"empty", "", "Invalid reply from the user service: "},
        {"not xml", "HTTP is not XML", "Invalid reply from the user service: "},
        {"truncated", Result("<return>1</return>").left(120),
         "Invalid reply from the user service: "},
        {"unclosed", "<a><b></a>", "Invalid reply from the user service: "},
        {"two roots", Result("<return>1</return>") + "<x/>",
         "Invalid reply from the user service: "},
        {"foreign root", "<Envelope><Body/></Envelope>",
         "Invalid reply from the user service: not a SOAP envelope"},
        {"prefix bound elsewhere",
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"urn:not-soap\"><SOAP-ENV:Body><R><return>1</return>"
         "</R></SOAP-ENV:Body></SOAP-ENV:Envelope>",
         "Invalid reply from the user service: not a SOAP envelope"},
        {"no body",
         "<e:Envelope "
         "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Header/></e:Envelope>",
         "Invalid reply from the user service: the envelope has no body"},
        {"empty body", soapEnvelope({}), "Invalid reply from the user service: the body is empty"},
        {"deeply nested", Nested(100000),
         "Invalid reply from the user service: elements nested too deeply"},
        {"too many elements", ManyElements(250000),
         "Invalid reply from the user service: too many elements"},
        {"entity expansion", LaughsDoctype,
         "Invalid reply from the user service: document type declarations are not accepted"},
        {"external entity", ExternalEntity,
         "Invalid reply from the user service: document type declarations are not accepted"},
        {"undeclared entity", Result("<return>&x;</return>"),
         "Invalid reply from the user service: "},
        {"dangling reference", Result("<return href=\"#9\"/>"),
         "Invalid reply from the user service: a reference names no element"},
        {"external reference", Result("<return href=\"http://127.0.0.1/x\"/>"),
         "Invalid reply from the user service: external references are not supported"},
        {"reference loop",
         soapEnvelope("<R xmlns=\"urn:x\"><return href=\"#a\"/></R><m id=\"a\" href=\"#b\"/>"
                      "<m id=\"b\" href=\"#a\"/>"),
         "Invalid reply from the user service: references form a loop"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The error may come from the constructor or from reading the result; the test accepts
            // either.
            TSoapReply(c.data).ReturnInt();
            ADD_FAILURE() << "accepted";
        } catch (const QuillonError &error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromLatin1(c.message)))
                << error.message().toStdString();
        }
    }
}

// These replies are well-formed envelopes, and it is the value that does not fit the requested
// type. 2147483648 is one more than the largest signed 32-bit integer, so it must be refused
// instead of wrapping to a negative number. Booleans are case-sensitive, which rules out TRUE.
TEST(TSoapReply, ResultOfTheWrongFormIsRefused)
{
    const struct
    {
        const char *name;
        QString content;
        // The readers return different types; a std::function with a void result can hold them all
        // and drops the value.
        std::function<void(const TSoapReply &)> read;
        const char *message;
    } cases[] = {
        {"int with letters", "<return>12abc</return>", &TSoapReply::ReturnInt,
         "the result is not an integer"},
        {"int overflow", "<return>2147483648</return>", &TSoapReply::ReturnInt,
         "the result is not an integer"},
        {"empty int", "<return/>", &TSoapReply::ReturnInt, "the result is not an integer"},
        {"bool word", "<return>yes</return>", &TSoapReply::ReturnBool,
         "the result is not a boolean"},
        {"bool case", "<return>TRUE</return>", &TSoapReply::ReturnBool,
         "the result is not a boolean"},
        {"string with elements", "<return><x/></return>", &TSoapReply::ReturnString,
         "a text value holds elements"},
        {"array of structures", "<return><item><x/></item></return>",
         &TSoapReply::ReturnStringArray, "a text value holds elements"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read(TSoapReply(Result(c.content)));
            ADD_FAILURE() << "accepted";
        } catch (const QuillonError &error) {
            // The whole text is compared here, because the reader words each of these messages
            // itself.
            EXPECT_EQ(error.message(), QStringLiteral("Invalid reply from the user service: ") +
                                           QString::fromLatin1(c.message));
        }
    }
}

// FaultText does not throw for data that is no envelope or holds no fault, but returns nullopt. A
// caller can thus try it on any body and fall back to another message. A fault without text still
// yields a sentence, so it is not mistaken for the absence of a fault.
TEST(TSoapReply, FaultGivesItsTextOrAPlainStatementWhenItHasNone)
{
    EXPECT_EQ(TSoapReply::FaultText(soapFault("No such domain").body), "No such domain");
    const QByteArray bare =
        soapEnvelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode></SOAP-ENV:Fault>");
    EXPECT_EQ(TSoapReply::FaultText(bare), "The user service reported a fault without a message");
    EXPECT_EQ(TSoapReply::FaultText("<html/>"), std::nullopt);
    EXPECT_EQ(TSoapReply::FaultText(soapInt("LogIn", 1).body), std::nullopt);
}
} // namespace
