/*
 * Turns ".ecb" dumps into text. ECBLineLength finds the line length announced in the data,
 * ECBLines cuts the fixed-size records by that length, and ConvertECBToText joins their lines with
 * CR LF. The length has to be found before any record can be cut.
 */
#include "ecbfile.h"

#include "common/errors.h"

namespace velmor {

int ECBLineLength(const QByteArray &data)
{
    static const QByteArray label("Rozmiar linii:");
    const qsizetype at = data.indexOf(label);
    if (at < 0)
        return -1;
    QByteArray digits;
    bool terminated = false;
    for (qsizetype i = at + label.size(); i < data.size(); ++i) {
        const char c = data.at(i);
        // Only this byte ends the number; if the data runs out first, the value is rejected even
        // when digits were read.
        if (static_cast<unsigned char>(c) == 0xA4) {
            terminated = true;
            break;
        }
        if (c == ' ')
            continue;
        // Anything but digits can never form the number; stop before scanning a huge file.
        if (c < '0' || c > '9' || digits.size() > 3)
            return -1;
        digits.append(c);
    }
    if (!terminated || digits.isEmpty())
        return -1;
    const int value = digits.toInt();
    return value <= ECBMaxLineLength ? value : -1;
}

QList<QByteArray> ECBLines(const QByteArray &data, int lineLength)
{
    QList<QByteArray> lines;
    if (lineLength < 0)
        return lines;
    // For a line length of 40, a record spans 4 + 41 + 8 = 53 bytes, and its line is bytes 4 to 44
    // of it.
    const qsizetype recordSize = ECBRecordPrefix + (lineLength + 1) + ECBRecordSuffix;
    for (qsizetype pos = 0; pos < data.size(); pos += recordSize) {
        const qsizetype lineStart = pos + ECBRecordPrefix;
        // A tail too short to reach its line still adds one empty line and ends the loop; a tail
        // that reaches the line gives whatever bytes remain.
        if (lineStart >= data.size()) {
            lines.append(QByteArray());
            break;
        }
        lines.append(data.mid(lineStart, lineLength + 1));
    }
    return lines;
}

QByteArray ConvertECBToText(const QByteArray &data)
{
    const int lineLength = ECBLineLength(data);
    if (lineLength < 0)
        throw Exception(QStringLiteral("Błędny format pliku ECB"));
    QByteArray text;
    for (const QByteArray &line : ECBLines(data, lineLength)) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace velmor
