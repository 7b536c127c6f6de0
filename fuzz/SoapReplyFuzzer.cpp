// Feeds arbitrary bytes to the reader of user service replies: it may refuse them, never crash.
#include "common/QuillonError.h"
#include "host/soap/TSoapReply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)TSoapReply::FaultText(bytes);
    // FaultText runs outside this block, so even a QuillonError from it counts as a crash.
    try {
        const TSoapReply reply(bytes);
        // The unary plus turns each lambda into a plain function pointer; without it the four
        // would have different types and could not share a list.
        for (auto read : {+[](const TSoapReply &r) { (void)r.ReturnInt(); },
                          +[](const TSoapReply &r) { (void)r.ReturnBool(); },
                          +[](const TSoapReply &r) { (void)r.ReturnString(); },
                          +[](const TSoapReply &r) { (void)r.ReturnStringArray(); }}) {
            // A reply that refuses ReturnInt is still tried with the other readers.
            try {
                read(reply);
            } catch (const QuillonError &) {
            }
        }
    } catch (const QuillonError &) {
    }
    return 0;
}
