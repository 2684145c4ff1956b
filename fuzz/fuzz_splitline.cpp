// Electronic-copy line list on arbitrary bytes: splitting, attribute prefix, marker cleaning,
// picture lines and copy titles. The first byte chooses the options.
#include "analysis/ecopytext.h"
#include "common/errors.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Bits 0-2 of the first byte are the three filter options; the rest is the file.
    const unsigned options = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QStringList lines;
    // If the byte filter throws, the lines are rebuilt from the decoded list with the first option
    // forced on.
    try {
        lines = velmor::FilterECopyBytes(bytes, options & 1, options & 2, options & 4);
    } catch (const velmor::Exception &) {
        lines = velmor::FilterECopyLines(velmor::DecodeECopyLines(bytes), true, options & 2, options & 4);
    }
    for (const QString &line : std::as_const(lines)) {
        // Clearing markers must keep each line's length; any change traps.
        const QString clean = velmor::ClearMarkers(line);
        if (clean.size() != line.size())
            __builtin_trap();
        (void)velmor::ParseFromCenter(line, QChar(0x00A9), QChar(0x00A6));
        (void)velmor::CopyLine(line, QLatin1Char('F'), QChar(0x00A6));
    }
    // Title and picture formatting change the list in place before picture lines are read back.
    velmor::AddKopiaTitle(lines);
    velmor::FormatPictures(lines);
    for (const QString &line : std::as_const(lines)) {
        if (!velmor::IsPictureInLine(line))
            continue;
        // Each picture goes to a fresh in-memory buffer that is then discarded.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        velmor::GetPictureFromLine(line, out);
    }
    return 0;
}
