/*
 * Reads a bounded start of a file on any thread and turns it into text for display. A sample
 * peeked from the start decides between text and binary. The read stops at the cap for that kind,
 * or when the cancel flag is raised. Binary bytes become a hex dump, while text is decoded and has
 * its line ends and long lines normalised. LoadNote then turns the flags set along the way into
 * the Polish note shown above the view.
 */
#include "textload.h"

#include "common/codepage.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>

namespace velmor::gui {

namespace {

bool Cancelled(const std::atomic<bool> *cancel)
{
    // A null flag means the read cannot be cancelled.
    return cancel && cancel->load(std::memory_order_relaxed);
}

QString HexDump(const QByteArray &data, const std::atomic<bool> *cancel)
{
    QString out;
    // Each 16-byte row takes 77 characters: a 10-character offset, 48 hex, 2 spaces, 16 printable
    // and a newline. That is just under 5 per byte.
    out.reserve(data.size() * 5);
    static const char hex[] = "0123456789ABCDEF";
    for (qsizetype offset = 0; offset < data.size(); offset += 16) {
        // Offset steps by 16, so the flag is checked every 4096 rows (64 KiB of input); a
        // cancelled dump is returned cut short.
        if ((offset & 0xFFFF) == 0 && Cancelled(cancel))
            break;
        // Offset 0x1230 prints as "00001230  ".
        out += QStringLiteral("%1  ").arg(offset, 8, 16, QLatin1Char('0')).toUpper();
        QByteArray printable;
        for (int i = 0; i < 16; ++i) {
            if (offset + i < data.size()) {
                const auto b = static_cast<unsigned char>(data[offset + i]);
                out += QLatin1Char(hex[b >> 4]);
                out += QLatin1Char(hex[b & 15]);
                out += QLatin1Char(' ');
                // Control bytes and DEL show as dots; bytes from 0x80 up are kept and decoded with
                // the rest of the row by fromCp1250.
                printable += (b < 0x20 || b == 0x7F) ? '.' : char(b);
            } else {
                // A short last row is padded with three spaces per missing byte, so its printable
                // column lines up with the rows above.
                out += QLatin1String("   ");
            }
            // An extra space splits the 16 hex columns into two groups of eight.
            if (i == 7)
                out += QLatin1Char(' ');
        }
        out += QLatin1Char(' ');
        out += fromCp1250(printable);
        out += QLatin1Char('\n');
    }
    return out;
}

// Breaks lines longer than the limit; a single huge line would stall a non-wrapping view.
QString BreakLongLines(const QString &text, int maxLen, bool &broken)
{
    broken = false;
    if (maxLen <= 0)
        return text;
    QString out;
    out.reserve(text.size() + text.size() / maxLen + 1);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            // lineStart is where the next line will begin in out, after the newline appended
            // below.
            lineStart = out.size() + 1;
        } else if (out.size() - lineStart >= maxLen) {
            out += QLatin1Char('\n');
            lineStart = out.size();
            broken = true;
        }
        out += c;
    }
    return out;
}

} // namespace

bool LooksBinary(const QByteArray &sample)
{
    // An empty sample, as from an empty file, counts as text.
    if (sample.isEmpty())
        return false;
    qsizetype control = 0;
    for (char ch : sample) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0)
            return true;
        // Tab, CR, LF, form feed and Ctrl-Z are usual in text files and are not counted.
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != '\f' && b != 0x1A)
            ++control;
    }
    // For a full 64 KiB sample, at least 6554 such bytes make it binary.
    return control * 10 > sample.size(); // more than a tenth control characters
}

TLoadedText LoadTextFile(const QString &fileName, const TTextLoadLimits &limits, const std::atomic<bool> *cancel)
{
    TLoadedText result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    result.fileSize = file.size();

    // peek leaves the position at byte 0, so the loop below reads from the start.
    const QByteArray sample = file.peek(limits.sniffBytes);
    result.binary = LooksBinary(sample);
    // The cap is chosen once from the sample; a binary file gets the smaller cap, since its dump
    // takes about five characters a byte.
    const qint64 cap = result.binary ? limits.maxBinaryBytes : limits.maxTextBytes;

    QByteArray data;
    const qint64 chunk = 1024 * 1024;
    // Reads in chunks of at most 1 MiB so cancellation is noticed between them; the last chunk is
    // shortened to end exactly at the cap.
    while (data.size() < cap && !file.atEnd()) {
        if (Cancelled(cancel)) {
            // A read cancelled here returns no text, with shownBytes still 0.
            result.cancelled = true;
            return result;
        }
        const QByteArray part = file.read(qMin(chunk, cap - data.size()));
        // An empty read ends the loop as the end of the file would.
        if (part.isEmpty())
            break;
        data += part;
    }
    result.shownBytes = data.size();
    // Sequential files (pipes, devices) report no size; a full cap means there may be more.
    result.truncated = result.fileSize > data.size() || (file.isSequential() && data.size() >= cap);

    if (result.binary) {
        result.text = HexDump(data, cancel);
    } else {
        QString text;
        // The UTF-8 byte order mark is dropped before decoding.
        if (data.startsWith("\xEF\xBB\xBF")) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            text = utf8(data.mid(3));
        } else {
            text = fromCp1250(data);
        }
        // CRLF is replaced first so a Windows line end becomes one newline; then any lone CR
        // becomes a newline too.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        result.text = BreakLongLines(text, limits.maxLineLength, result.linesBroken);
    }
    // Also set when the flag was raised during the dump or decoding, so a late cancel is still
    // reported.
    result.cancelled = Cancelled(cancel);
    return result;
}

QString LoadNote(const TLoadedText &loaded, const TTextLoadLimits &limits)
{
    // A read error replaces every other note.
    if (!loaded.error.isEmpty())
        return QStringLiteral("Nie można odczytać pliku: %1").arg(loaded.error);
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    // Sizes use the Polish locale with one decimal and traditional 1024-based units.
    auto size = [&](qint64 bytes) { return pl.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); };
    QStringList notes;
    if (loaded.binary)
        notes << QStringLiteral("Plik binarny – pokazano zapis szesnastkowy.");
    if (loaded.truncated)
        notes << QStringLiteral("Plik jest duży (%1) – pokazano tylko początek: %2.")
                     .arg(size(loaded.fileSize), size(loaded.shownBytes));
    if (loaded.linesBroken)
        notes << QStringLiteral("Wiersze dłuższe niż %1 znaków podzielono.").arg(limits.maxLineLength);
    // The notes are joined by spaces; with none set the result is empty.
    return notes.join(QLatin1Char(' '));
}

} // namespace velmor::gui
