#pragma once
// Splits one fuzz input into parts at a marker line, so that a single input can stand for
// several records or files and the fuzzer can still cross them over.

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace velmor::fuzz {

inline constexpr char kPartMarker[] = "\n==PART==\n";

inline QList<QByteArray> SplitParts(const std::uint8_t *data, std::size_t size, qsizetype maxParts)
{
    const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> parts;
    qsizetype from = 0;
    while (parts.size() + 1 < maxParts) {
        const qsizetype at = all.indexOf(kPartMarker, from);
        if (at < 0)
            break;
        parts.append(all.mid(from, at - from));
        from = at + qsizetype(sizeof(kPartMarker) - 1);
    }
    parts.append(all.mid(from));
    return parts;
}

} // namespace velmor::fuzz
