/*
 * Gathers what an electronic-copy file hands to the printer for verification, and the messages for
 * files that cannot be verified. ReadFileCheckData reads the header, opens the file with a size
 * limit, and checks the header's offsets against the file size. It then reads the printout data
 * and the signature line that lies TotalDataSize bytes after the data start, and takes that line's
 * control code. Every failure along the way becomes one exception carrying BadFileMessage().
 */
#include "verify/filecheck.h"

#include "common/errors.h"
#include "common/filereading.h"
#include "common/version.h"

#include <QFile>
#include <QFileInfo>

namespace velmor {

namespace {

// The control code's closing CR must appear within these bytes.
constexpr int SignatureLineBytes = 100;

} // namespace

QString BadFileMessage()
{
    return QStringLiteral("Błędny plik lub brak dostępu");
}

QString CacheFileMessage()
{
    return QStringLiteral("Weryfikacja plików odczytanych z pamięci podręcznej nie jest możliwa");
}

bool IsCacheFile(const QString &fileName)
{
    // Only the last path component is compared, in any case, so "CACHE.TXT" in any directory
    // matches.
    return QFileInfo(fileName).fileName().compare(QLatin1String("cache.txt"), Qt::CaseInsensitive) == 0;
}

QByteArray SignatureControlCode(const QByteArray &line)
{
    const int cr = line.indexOf('\r');
    const int colon = line.indexOf(':');
    // Example: "X: AB12 \r" gives "AB12", while a colon that comes after the first CR gives
    // nothing.
    if (cr < 0 || colon < 0 || colon > cr)
        return QByteArray();
    return line.mid(colon + 1, cr - colon - 1).trimmed();
}

TFileCheckData ReadFileCheckData(const QString &fileName)
{
    TFileCheckData d;
    if (!ReadHeaderFromFile(fileName, d.header, true))
        throw Exception(BadFileMessage());
    QFile f(fileName);
    try {
        // The opener's own error is replaced so callers see the single bad-file message.
        OpenRegularFile(f, MaxDocumentFileSize);
    } catch (const Exception &) {
        throw Exception(BadFileMessage());
    }
    const qint64 pos = d.header.PrintoutDataPos;
    const qint64 size = d.header.DataSize;
    // Example: with PrintoutDataPos 512, DataSize 1000 and TotalDataSize 1024, the data are bytes
    // 512..1511 and the signature line starts at 1536.
    const qint64 signaturePos = pos + qint64(d.header.TotalDataSize);
    // Negative offsets, data that would overlap the signature, and a file that ends before
    // either are damaged files, never something to send.
    if (pos < 0 || size < 0 || d.header.TotalDataSize < size || signaturePos >= f.size() || pos + size > f.size())
        throw Exception(BadFileMessage());
    if (!f.seek(pos))
        throw Exception(BadFileMessage());
    d.data = f.read(size);
    // A short read counts as a damaged file just as a failed seek does.
    if (d.data.size() != size || !f.seek(signaturePos))
        throw Exception(BadFileMessage());
    d.controlCode = SignatureControlCode(f.read(SignatureLineBytes));
    if (d.controlCode.isEmpty())
        throw Exception(BadFileMessage());
    return d;
}

bool DailyReportCheckedAsText(const QString &eCopyVersion)
{
    try {
        // A version string that cannot be parsed gives false, so such a file is checked by its
        // record fields.
        return TVersion::fromString(eCopyVersion) >= TVersion::fromString(QStringLiteral("1.0.310"));
    } catch (const EConvertError &) {
        return false;
    }
}

} // namespace velmor
