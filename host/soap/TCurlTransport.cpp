/*
 * Sends one SOAP envelope by HTTP POST through libcurl and turns the outcome into a THttpReply or
 * a QuillonError. Post sets up a handle and a TExchange on its own stack, and curl_easy_perform
 * then calls OnHeader, OnBody and OnProgress on the same thread, which record their findings in
 * that TExchange. A callback stops the transfer through its return value and leaves a flag saying
 * why. Post reads the flags afterwards to choose between a specific error, libcurl's own error and
 * a usable reply.
 */
#include "host/soap/TCurlTransport.h"

#include "common/QuillonError.h"

#include <QFile>

#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {
using TClock = std::chrono::steady_clock;

struct TExchange
{
    // The zero default would reject any body that has bytes, so Post must set the limit before the
    // transfer starts.
    qint64 MaxBytes = 0;
    std::chrono::seconds StallLimit{60};
    TClock::time_point LastActivity = TClock::now();
    curl_off_t LastUp = 0;
    curl_off_t LastDown = 0;
    bool Stalled = false;
    QByteArray Body;
    QString StatusText;
    bool TooLarge = false;
    // Marks a body that was dropped because of its HTTP status; Post still treats such an exchange
    // as a reply.
    bool Refused = false;
    CURL *Handle = nullptr;
};

void InitCurlOnce()
{
    // curl_global_init has to finish before a handle is created. call_once makes a second thread
    // wait here until the first has completed it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long ResponseCode(CURL *handle)
{
    // Stays 0 when no response has arrived.
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

// Keeps the reason phrase of the last status line (a proxy or "100 Continue" may come first).
size_t OnHeader(char *data, size_t size, size_t count, void *user)
{
    auto *exchange = static_cast<TExchange *>(user);
    exchange->LastActivity = TClock::now();
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 500 Internal Server Error": the reason follows the second space.
        const qsizetype codeStart = line.indexOf(' ');
        // A status line such as "HTTP/2 404" has no second space once trimmed, so the text becomes
        // empty and Post falls back to StandardReason.
        const qsizetype reasonStart = codeStart < 0 ? -1 : line.indexOf(' ', codeStart + 1);
        exchange->StatusText =
            reasonStart < 0 ? QString() : QString::fromLatin1(line.mid(reasonStart + 1, 200));
    }
    return size * count;
}

size_t OnBody(char *data, size_t size, size_t count, void *user)
{
    auto *exchange = static_cast<TExchange *>(user);
    exchange->LastActivity = TClock::now();
    const long status = ResponseCode(exchange->Handle);
    // The status is known before the first body byte. A 404 or an unfollowed 302 is cut off here
    // with an empty body, while 200 and 500 are collected. Returning 0 for a non-empty chunk makes
    // libcurl abort with a write error.
    if (status >= 300 && !TCurlTransport::MayCarryFault(static_cast<int>(status))) {
        exchange->Refused = true;
        return 0;
    }
    const auto bytes = static_cast<qint64>(size * count);
    // Tested before appending, so Body never exceeds the limit: with MaxBytes 100 and 60 bytes
    // held, 40 more are accepted and 41 end the transfer.
    if (exchange->Body.size() + bytes > exchange->MaxBytes) {
        exchange->TooLarge = true;
        return 0;
    }
    exchange->Body.append(data, bytes);
    return size * count;
}

// libcurl's low-speed limit averages over several seconds, so a stall is measured here: the time
// since any byte went either way.
int OnProgress(void *user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto *exchange = static_cast<TExchange *>(user);
    const TClock::time_point now = TClock::now();
    // libcurl calls this repeatedly even when nothing moves, so only a changed counter counts as
    // activity.
    if (down != exchange->LastDown || up != exchange->LastUp) {
        exchange->LastDown = down;
        exchange->LastUp = up;
        exchange->LastActivity = now;
        return 0;
    }
    // With a limit of 60 s, 59 idle seconds go on and 60 abort; a non-zero return is what stops
    // libcurl.
    if (now - exchange->LastActivity < exchange->StallLimit)
        return 0;
    exchange->Stalled = true;
    return 1;
}

QString StandardReason(long status)
{
    switch (status) {
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 405:
        return QStringLiteral("Method Not Allowed");
    case 500:
        return QStringLiteral("Internal Server Error");
    case 502:
        return QStringLiteral("Bad Gateway");
    case 503:
        return QStringLiteral("Service Unavailable");
    case 504:
        return QStringLiteral("Gateway Timeout");
    default:
        return QStringLiteral("HTTP error");
    }
}

QString CurlFailure(CURLcode code, const char *errorBuffer)
{
    QString text = QString::fromLocal8Bit(errorBuffer);
    // The buffer is more specific but may be left empty, in which case the generic text for the
    // code is used.
    if (text.isEmpty())
        text = QString::fromLocal8Bit(curl_easy_strerror(code));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

using THandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using THeaders = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

THeaders RequestHeaders()
{
    curl_slist *list = nullptr;
    // A name with a colon and no value removes the header: "Expect:" keeps libcurl from announcing
    // a large body and waiting for "100 Continue".
    for (const char *header :
         {"Content-Type: text/xml",
          "SOAPAction;", // sends the header with an empty value
          "Connection: Keep-Alive", "Cache-Control: no-cache", "Pragma: no-cache", "Expect:"})
        list = curl_slist_append(list, header);
    return THeaders(list, &curl_slist_free_all);
}
} // namespace

TCurlTransport::TCurlTransport(const TSoapTransportOptions &options) : FOptions(options)
{
    InitCurlOnce();
}

THttpReply TCurlTransport::Post(const QString &url, const QByteArray &envelope) const
{
    // Declared before the header list, so it is destroyed after it, and the list outlives the
    // handle that refers to it.
    THandle handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle)
        throw QuillonError(QStringLiteral("The HTTP client could not be started"));
    CURL *curl = handle.get();
    const QByteArray target = url.toUtf8();
    const THeaders headers = RequestHeaders();
    TExchange exchange;
    exchange.MaxBytes = FOptions.MaxReplyBytes;
    exchange.Handle = curl;
    exchange.StallLimit = std::chrono::seconds(FOptions.StallTimeoutSec);
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    // Any other scheme in the URL, such as file, makes the transfer fail.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which would be unsafe when calls run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the envelope; it must stay unchanged until curl_easy_perform returns.
    // The explicit size below replaces a search for a terminating null.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, FOptions.UserAgent.constData());
    const QByteArray caFile = QFile::encodeName(FOptions.CaFile);
    // An empty path leaves libcurl's default certificate store in place.
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // Bounds only the connection phase. There is no limit on the total time, so a slow reply may
    // continue as long as bytes keep moving.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, FOptions.ConnectTimeoutSec);
    // Progress reporting is off by default; without this line OnProgress would not run and stalls
    // would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);

    const CURLcode code = curl_easy_perform(curl);
    THttpReply reply;
    reply.Status = static_cast<int>(ResponseCode(curl));
    reply.StatusText =
        exchange.StatusText.isEmpty() ? StandardReason(reply.Status) : exchange.StatusText;
    // The flags are checked before the result code, because an abort by a callback gives only a
    // generic libcurl error.
    if (exchange.Stalled)
        throw QuillonError(
            QStringLiteral("The user service sent no data in %1 s").arg(FOptions.StallTimeoutSec));
    if (exchange.TooLarge)
        throw QuillonError(QStringLiteral("The reply of the user service is too large"));
    // A refused body also ends with an error code, yet its status and reason are valid and go back
    // to the caller.
    if (code != CURLE_OK && !exchange.Refused)
        throw QuillonError(CurlFailure(code, errorBuffer));
    reply.Body = std::move(exchange.Body);
    return reply;
}
