/*
 * Delivers one mail per call through libcurl. The constructor checks the relay address and sets up
 * the library; send() then builds a fresh handle, feeds the message through readChunk() and blocks
 * until the transfer ends. Meanwhile libcurl calls checkCancelled(), which reads the flag that
 * cancel() sets. Nothing resets that flag, so later sends are aborted too.
 */
#include "usersvc/SmtpMailer.h"

#include "common/QuillonError.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>

namespace {
struct Upload
{
    QByteArray data;
    qsizetype offset = 0;
};

// Copies at most what is left: a 10-byte message read into 4-byte buffers yields 4, 4, 2 and then
// 0, which libcurl takes as the end of the upload.
size_t readChunk(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = std::min(room, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.constData() + upload->offset, size_t(n));
    upload->offset += n;
    return size_t(n);
}

// A non-zero result makes libcurl abort the transfer.
int checkCancelled(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool> *>(user)->load() ? 1 : 0;
}

QByteArray angle(const QString &address)
{
    return "<" + address.toUtf8() + ">";
}
} // namespace

SmtpMailer::SmtpMailer(const QString &relayUrl) : FRelayUrl(relayUrl)
{
    if (!relayUrl.startsWith(QStringLiteral("smtp://")) &&
        !relayUrl.startsWith(QStringLiteral("smtps://")))
        throw QuillonError(QStringLiteral("The SMTP relay must be an smtp:// or smtps:// address"));
    // Before any thread sends: the library's global set-up is not thread-safe.
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

void SmtpMailer::send(const MailMessage &message)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw QuillonError(QStringLiteral("Cannot send mail: no SMTP client"));
    Upload upload{message.toRfc5322(), 0};
    const QByteArray url = FRelayUrl.toUtf8();
    const QByteArray from = angle(message.from);
    const QByteArray to = angle(message.to);
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    // Stops libcurl from using signals for timeouts, which does not work reliably with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    // Progress reports are off by default, and without them checkCancelled() would not be called.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, checkCancelled);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &FCancelled);
    const CURLcode rc = curl_easy_perform(curl.get());
    // libcurl does not copy the list, so it must live until the transfer is over.
    curl_slist_free_all(recipients);
    if (rc != CURLE_OK)
        throw QuillonError(QStringLiteral("Cannot send mail: %1")
                               .arg(QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc))));
}
