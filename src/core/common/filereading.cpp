#include "filereading.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace velmor {

namespace {

QString shown(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

QString sizeText(qint64 bytes)
{
    return QLocale(QLocale::Polish, QLocale::Poland).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString tooBig(const QString &fileName, qint64 size, qint64 maxSize)
{
    return QStringLiteral("Plik %1 jest za duży (%2, najwięcej %3)")
        .arg(shown(fileName), sizeText(size), sizeText(maxSize));
}

} // namespace

QString UnreadableFileReason(const QString &fileName, qint64 maxSize)
{
    // QFileInfo follows links: a link to a device or a pipe is what it points at.
    const QFileInfo info(fileName);
    if (!info.exists())
        return QStringLiteral("Nie można otworzyć pliku %1: plik nie istnieje").arg(shown(fileName));
    if (info.isDir())
        return QStringLiteral("%1 jest katalogiem, a nie plikiem").arg(shown(fileName));
    if (!info.isFile())
        return QStringLiteral("%1 nie jest zwykłym plikiem (potok, urządzenie lub gniazdo)").arg(shown(fileName));
    if (info.size() > maxSize)
        return tooBig(fileName, info.size(), maxSize);
    return QString();
}

void OpenRegularFile(QFile &file, qint64 maxSize, bool unbuffered)
{
    const QString reason = UnreadableFileReason(file.fileName(), maxSize);
    if (!reason.isEmpty())
        throw Exception(reason);
    if (!file.open(unbuffered ? QIODevice::ReadOnly | QIODevice::Unbuffered : QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Nie można otworzyć pliku %1: %2").arg(shown(file.fileName()), file.errorString()));
}

QByteArray ReadWholeFile(const QString &fileName, qint64 maxSize)
{
    QFile file(fileName);
    // Unbuffered: the file is read in one or two calls, and a folder holds thousands.
    OpenRegularFile(file, maxSize, true);
    // Read into one buffer of the stated size and one byte more, which shows a file that
    // grew since; the buffer grows only while the file does, up to the cap.
    QByteArray data;
    qint64 used = 0;
    qint64 room = std::min(maxSize, file.size()) + 1;
    for (;;) {
        if (data.size() < room)
            data.resize(room);
        const qint64 n = file.read(data.data() + used, room - used);
        if (n < 0)
            throw Exception(QStringLiteral("Błąd odczytu pliku %1: %2").arg(shown(fileName), file.errorString()));
        if (n == 0)
            break;
        used += n;
        if (used > maxSize)
            throw Exception(tooBig(fileName, used, maxSize));
        if (used == room)
            room = std::min(maxSize + 1, room * 2);
    }
    data.truncate(used);
    return data;
}

} // namespace velmor
