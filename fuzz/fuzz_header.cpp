// Electronic-copy file header reader on arbitrary bytes.
#include "archive/fileheader.h"
#include "common/errors.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // QBuffer needs a non-const array, hence the copy; the parser then reads it as a device opened
    // read-only.
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    // Only the program's own exceptions are caught; anything else escapes and fails the run.
    try {
        const velmor::TReportFileHeader h = velmor::ParseReportFileHeader(buf);
        (void)h;
    } catch (const velmor::Exception &) {
    }
    return 0;
}
