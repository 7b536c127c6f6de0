/*
 * Maps a SOAP request onto a call of the service core and its outcome onto an HTTP status and
 * body. dispatch() has the body parsed into a SoapCall, invoke() looks the operation up in a
 * static table, and the handler found there pulls typed parameters out through Args, calls the
 * core and wraps the result. Errors travel as exceptions up to dispatch(), which turns them into
 * faults with status 500 and logs the outcome. The exception's type and the point reached decide
 * whether the client or the server is blamed.
 */
#include "usersvc/SoapDispatcher.h"

#include "common/QuillonError.h"
#include "usersvc/RequestLog.h"
#include "usersvc/SoapRequestReader.h"
#include "usersvc/SoapResponseWriter.h"
#include "usersvc/UserServiceCore.h"

#include <QHash>
#include <functional>

namespace {

// Faults about the request itself rather than about the account.
class RequestError : public QuillonError
{
public:
    using QuillonError::QuillonError;
};

// The type's namespace must be one of these three; a matching local name from elsewhere, or with
// no namespace, is refused.
bool isSchemaType(const SoapParam &p, QStringView name)
{
    static const QStringList schemas = {
        QStringLiteral("http://www.w3.org/1999/XMLSchema"),
        QStringLiteral("http://www.w3.org/2001/XMLSchema"),
        QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/")};
    return p.typeName == name && schemas.contains(p.typeNamespace);
}

// Parameter access by name, each checked against the type that the operation declares.
class Args
{
public:
    explicit Args(const SoapCall &call) : FCall(call) {}

    // An element without xsi:type passes, since the type is checked only when one is given. A nil
    // element gives a null string, whereas an absent one is a fault.
    QString text(const QString &name) const
    {
        const SoapParam &p = get(name);
        if (!p.typeName.isEmpty() && !isSchemaType(p, u"string"))
            wrongType(name);
        return p.nil ? QString() : p.text;
    }

    // Nil, empty and non-decimal text are refused, and so is a value outside the signed 32-bit
    // range: " 12 " gives 12 and "-1" gives -1, but "4294967295" is a fault. Unsigned 32-bit
    // values therefore have to arrive in their signed form.
    qint32 integer(const QString &name) const
    {
        const SoapParam &p = get(name);
        if (p.nil || (!p.typeName.isEmpty() && !isSchemaType(p, u"int")))
            wrongType(name);
        bool ok = false;
        const qint32 value = QStringView(p.text).trimmed().toInt(&ok);
        if (!ok)
            wrongType(name);
        return value;
    }

    // The value is matched exactly, case included, once surrounding blanks are trimmed. An unknown
    // name is reported as a wrong type.
    UserServiceCore::SecuProperty secuProperty(const QString &name) const
    {
        using P = UserServiceCore::SecuProperty;
        const SoapParam &p = get(name);
        if (p.nil ||
            (!p.typeName.isEmpty() && (p.typeName != u"TSecuProps" || p.typeNamespace != ServiceTypeNs)))
            wrongType(name);
        const QString value = p.text.trimmed();
        if (value == u"spEmail")
            return P::spEmail;
        if (value == u"spQuestion")
            return P::spQuestion;
        if (value == u"spAnswer")
            return P::spAnswer;
        wrongType(name);
    }

private:
    const SoapParam &get(const QString &name) const
    {
        const SoapParam *p = FCall.param(name);
        if (!p)
            throw RequestError(QStringLiteral("Missing parameter %1").arg(name));
        return *p;
    }

    [[noreturn]] static void wrongType(const QString &name)
    {
        throw RequestError(QStringLiteral("Parameter %1 has the wrong type").arg(name));
    }

    // Held by reference, so the call must outlive this object; invoke() creates one as a temporary
    // for a single handler run.
    const SoapCall &FCall;
};

using Handler = std::function<QByteArray(UserServiceCore &, const Args &, const QString &)>;

// The keys are compared with the request's element name exactly, spelling and case included, so
// changing one breaks the clients that send it. Each handler receives that name back as op for its
// response. C++ leaves the evaluation order of function arguments open, so when several parameters
// are bad, which of them the fault names is not fixed.
const QHash<QString, Handler> &operations()
{
    using W = SoapResponseWriter;
    static const QString U = QStringLiteral("UserId"), R = QStringLiteral("RanNum"),
                         D = QStringLiteral("Domain"), L = QStringLiteral("LangId");
    static const QHash<QString, Handler> table = {
        {QStringLiteral("LogIn"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             return W::integer(
                 op, c.LogIn(a.text(QStringLiteral("RegKey")), a.integer(L), a.integer(R)));
         }},
        {QStringLiteral("LogOut"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             c.LogOut(a.integer(U), a.integer(R));
             return W::empty(op);
         }},
        {QStringLiteral("NotifyOnline"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             c.NotifyOnline(a.integer(U), a.integer(R), a.integer(QStringLiteral("OnlineIP")),
                            a.integer(QStringLiteral("OnlinePort")));
             return W::empty(op);
         }},
        {QStringLiteral("KeepOnline"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             c.KeepOnline(a.integer(U), a.integer(R));
             return W::empty(op);
         }},
        {QStringLiteral("GetUserInfo"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             return W::string(op, c.GetUserInfo(a.integer(U), a.integer(R)));
         }},
        {QStringLiteral("PutUserInfo"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             return W::integer(
                 op, c.PutUserInfo(a.integer(U), a.integer(R), a.text(QStringLiteral("UserData"))));
         }},
        {QStringLiteral("ModifySecuInfo"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             c.ModifySecuInfo(a.integer(U), a.integer(R), a.text(QStringLiteral("Answer")),
                              a.secuProperty(QStringLiteral("SecuProperty")),
                              a.text(QStringLiteral("NewStr")));
             return W::empty(op);
         }},
        {QStringLiteral("RebuildKey"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             c.RebuildKey(a.integer(U), a.integer(R));
             return W::empty(op);
         }},
        {QStringLiteral("ResendAnwser"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             c.ResendAnwser(a.integer(U), a.integer(R));
             return W::empty(op);
         }},
        {QStringLiteral("ResendKey"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             c.ResendKey(a.text(D), a.integer(L));
             return W::empty(op);
         }},
        {QStringLiteral("GetDomainList"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             return W::stringArray(op, c.GetDomainList(a.text(D)));
         }},
        {QStringLiteral("CheckExist"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             return W::boolean(op, c.CheckExist(a.text(D)));
         }},
        {QStringLiteral("GetSeqByDomain"),
         [](UserServiceCore &c, const Args &a, const QString &op) {
             return W::integer(op, c.GetSeqByDomain(a.text(D)));
         }},
    };
    return table;
}

// Code 1 goes with Client faults and code 2 with Server faults.
constexpr int RequestErrorCode = 1;
constexpr int OperationErrorCode = 2;
} // namespace

SoapDispatcher::SoapDispatcher(UserServiceCore &core) : FCore(core) {}

QByteArray SoapDispatcher::invoke(const SoapCall &call)
{
    // The table is static and constant, so the iterator stays valid while the handler runs.
    const auto it = operations().constFind(call.operation);
    if (it == operations().constEnd())
        throw RequestError(QStringLiteral("Unknown operation"));
    // The whole handler is what gets retried, so parameters are read anew on each run and a
    // response is built only after the core call has returned.
    return FCore.retryOnce([&] { return it.value()(FCore, Args(call), call.operation); });
}

SoapDispatcher::Reply SoapDispatcher::dispatch(const QByteArray &body, const QString &clientAddress)
{
    // Operations take no address argument, so the core must be told before one runs.
    FCore.setClientAddress(clientAddress);
    using W = SoapResponseWriter;
    // An XML element name cannot start with a hyphen, so "-" reliably means that no call has been
    // read yet.
    QString operation = QStringLiteral("-");
    // Captures by reference, so a fault names the operation once it is known and the interface
    // before that.
    const auto source = [&operation] {
        return operation == u"-" ? QStringLiteral("IUserOperation") : operation;
    };
    try {
        const SoapCall call = SoapRequestReader::read(body);
        operation = call.operation;
        // The reply is complete before "ok" is logged, so a failure while building the response is
        // logged as a fault instead.
        Reply reply{200, invoke(call)};
        RequestLog::write(operation, FCore.lastSequence(), QStringLiteral("ok"));
        return reply;
    } catch (const RequestError &e) {
        // This handler must stand before the one for the base class QuillonError, which would
        // otherwise catch these and blame the server. Sequence 0 is logged because the request was
        // refused for its form, not for an account.
        RequestLog::write(operation, 0, QStringLiteral("rejected: ") + e.message());
        return {500, W::fault(W::FaultCode::Client, e.message(), source(), RequestErrorCode)};
    } catch (const QuillonError &e) {
        // Without an operation name the error came from the reader, so the request is at fault;
        // with one, it came from carrying the operation out.
        const bool request = operation == u"-";
        RequestLog::write(operation, request ? 0 : FCore.lastSequence(),
                          (request ? QStringLiteral("rejected: ") : QStringLiteral("fault: ")) +
                              e.message());
        return {500, W::fault(request ? W::FaultCode::Client : W::FaultCode::Server, e.message(),
                              source(), request ? RequestErrorCode : OperationErrorCode)};
    } catch (const std::exception &) {
        // The exception's own text goes neither into the log nor to the client.
        RequestLog::write(operation, 0, QStringLiteral("fault: internal error"));
        return {500, W::fault(W::FaultCode::Server, QStringLiteral("Internal service error"),
                              source(), OperationErrorCode)};
    }
}
