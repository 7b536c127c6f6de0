// Feeds arbitrary bytes to the reference service's request reader, which faces the network: it
// may refuse them, never crash.
#include "common/QuillonError.h"
#include "usersvc/SoapRequestReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const SoapCall call = SoapRequestReader::read(bytes);
        for (const SoapParam &param : call.params)
            (void)call.param(param.name);
    } catch (const QuillonError &) {
    }
    return 0;
}
