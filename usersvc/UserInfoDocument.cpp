/*
 * Converts between the UserInfo XML that is submitted or stored and the Account fields kept beside
 * it. parse() checks a submitted text, picks out the domain, email and user name, and returns the
 * document with its security items blanked. render() goes the other way: it takes the stored
 * document, or a default one built from Elements, and writes the account's current values over it.
 * Account values therefore win over whatever the stored text says for the same element.
 */
#include "usersvc/UserInfoDocument.h"

#include "common/QuillonError.h"
#include "usersvc/PackedIpv4.h"

#include <QDateTime>
#include <QLocale>
#include <pugixml.hpp>
#include <sstream>

namespace {
// Every element of a UserInfo in its declared order, with the value a new account starts with;
// nullptr marks a list, which starts empty.
struct Element
{
    const char *name;
    const char *initial;
};

const Element Elements[] = {
    {"OnlineType", "11"},
    {"OnlineIP", "0"},
    {"OnlinePort", "0"},
    {"OnlineFixedIP", "0"},
    {"OnlineFixedPort", "0"},
    {"OnlineURL", ""},
    {"OfflineType", "23"},
    {"OfflineIP", "0"},
    {"OfflinePort", "0"},
    {"OfflineURL", ""},
    {"TTL", "300"},
    {"LastUpdate", ""},
    {"Domain", ""},
    {"Authorization", "0"},
    {"DnsState", "0"},
    {"Parents", nullptr},
    {"Children", nullptr},
    {"As", nullptr},
    {"CNames", nullptr},
    {"MXs", nullptr},
    {"UserName", ""},
    {"Email", ""},
    {"AccountState", "0"},
    {"Question", ""},
    {"Answer", ""},
    {"ClientLanguage", "0"},
    {"ChargeLogs", nullptr},
    {"ConnectionType", "0"},
    {"Services", nullptr},
    {"Description", ""},
    {"SiteKeys", nullptr},
    {"SiteNews", nullptr},
    {"HostUpdate", ""},
    {"Subscribe", "0"},
    {"Categories", nullptr},
    {"ICQ", ""},
    {"OICQ", ""},
    {"IPN", ""},
    {"ClientVersion", ""},
    {"HostLanguage", "0"},
};

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Creates a missing element at the end of root. An empty value leaves the element in place without
// content, which is how parse() and render() blank an item.
void setText(pugi::xml_node root, const char *name, const QString &value)
{
    pugi::xml_node child = root.child(name);
    if (!child)
        child = root.append_child(name);
    // Drop whatever the element held, so the value is its only content.
    while (child.first_child())
        child.remove_child(child.first_child());
    const QByteArray bytes = utf8(value);
    if (!bytes.isEmpty())
        child.append_child(pugi::node_pcdata).set_value(bytes.constData());
}

// Tells absent from empty: a missing element returns false and leaves *value alone, while an empty
// one returns true with an empty text. Surrounding white space is removed.
bool readText(pugi::xml_node root, const char *name, QString *value)
{
    const pugi::xml_node child = root.child(name);
    if (!child)
        return false;
    *value = QString::fromUtf8(child.text().get()).trimmed();
    return true;
}

QString print(pugi::xml_node root)
{
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, so repeated loading and printing does not
    // grow the text.
    root.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

QString defaultDocument(const Account &account)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("UserInfo");
    root.append_attribute("Modified") = "0";
    const QByteArray created = utf8(UserInfoDocument::formatDateTime(account.created));
    const QByteArray language = QByteArray::number(account.language);
    for (const Element &e : Elements) {
        pugi::xml_node child = root.append_child(e.name);
        // A list and an empty initial value both end up as an element without content; the dates
        // and languages below replace the table's value with the account's.
        QByteArray value = e.initial ? QByteArray(e.initial) : QByteArray();
        if (qstrcmp(e.name, "LastUpdate") == 0 || qstrcmp(e.name, "HostUpdate") == 0)
            value = created;
        else if (qstrcmp(e.name, "ClientLanguage") == 0 || qstrcmp(e.name, "HostLanguage") == 0)
            value = language;
        if (!value.isEmpty())
            child.append_child(pugi::node_pcdata).set_value(value.constData());
    }
    return print(root);
}
} // namespace

UserInfoDocument::Submitted UserInfoDocument::parse(const QString &text)
{
    const QByteArray bytes = utf8(text);
    pugi::xml_document doc;
    // By default pugixml skips a document type declaration silently; this option keeps it as a
    // node, so the loop below can find and reject it.
    const unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_declaration;
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), options, pugi::encoding_utf8);
    if (!result)
        throw QuillonError(QStringLiteral("The user data is not a well-formed XML document"));
    for (pugi::xml_node node : doc.children())
        if (node.type() == pugi::node_doctype)
            throw QuillonError(QStringLiteral("Document type declarations are not accepted"));
    pugi::xml_node root = doc.document_element();
    if (!root)
        throw QuillonError(QStringLiteral("The user data has no UserInfo element"));

    Submitted s;
    // These must be read before the loop below blanks Email, or the submitted address would be
    // lost.
    s.hasDomain = readText(root, "Domain", &s.domain);
    s.hasEmail = readText(root, "Email", &s.email);
    s.hasUserName = readText(root, "UserName", &s.userName);
    // The submitted root may have any name; it is stored as UserInfo.
    root.set_name("UserInfo");
    // Security items live in their own columns; the stored document never holds them.
    for (const char *name : {"Email", "Question", "Answer"})
        if (root.child(name))
            setText(root, name, QString());
    // Printed from root, so an XML declaration or a comment outside it is not part of the stored
    // text.
    s.document = print(root);
    return s;
}

QString UserInfoDocument::render(const Account &account)
{
    // An account with no stored document gets the default one for this call; nothing is written
    // back to the account.
    const QString stored = account.userInfo.isEmpty() ? defaultDocument(account) : account.userInfo;
    const QByteArray bytes = utf8(stored);
    pugi::xml_document doc;
    // A stored text that does not parse is reported with a general message, without saying what is
    // wrong in it.
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                         pugi::encoding_utf8) ||
        !doc.document_element())
        throw QuillonError(QStringLiteral("Internal service error"));
    pugi::xml_node root = doc.document_element();
    if (!root.attribute("Modified"))
        root.append_attribute("Modified");
    root.attribute("Modified") = "0";
    setText(root, "Domain", account.domain);
    setText(root, "UserName", account.userName);
    setText(root, "Email", account.email);
    setText(root, "Question", account.question);
    // The answer is blanked even if the stored document holds one, so it is not sent out, while
    // the question is.
    setText(root, "Answer", QString());
    setText(root, "ClientLanguage", QString::number(account.language));
    // With lastReport at 0 the address, port and LastUpdate stay as the document has them, for
    // example 0, 0 and the creation time in a default one.
    if (account.lastReport > 0) {
        // The dotted address is converted to its packed number, the form this element carries.
        setText(root, "OnlineIP", QString::number(PackedIpv4::fromDotted(account.onlineAddress)));
        setText(root, "OnlinePort", QString::number(account.onlinePort));
        setText(root, "LastUpdate", formatDateTime(account.lastReport));
    }
    return print(root);
}

// Uses local time and the system locale, so the same second can read differently on another
// machine. A time of exactly midnight is left out: in UTC, 86400 gives just the date, and 86460
// gives the date followed by one minute past midnight.
QString UserInfoDocument::formatDateTime(qint64 secsSinceEpoch)
{
    const QLocale locale = QLocale::system();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(secsSinceEpoch);
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(when.time(), QLocale::LongFormat);
}
