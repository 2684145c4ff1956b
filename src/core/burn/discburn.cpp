#include "discburn.h"

#include "burnerrors.h"
#include "discformat.h"
#include "discimage.h"
#include "discmaster.h"

#include "archive/archivelayout.h"
#include "common/atomicfiles.h"
#include "common/pathutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmor::burn {

QString StagingFolder(const QString &dataPath)
{
    return WithSeparator(WithSeparator(dataPath) + QLatin1String(ECopyDataFolder));
}

QStringList ListStagingDevices(const QString &stagingFolder)
{
    QStringList devices;
    const QStringList names = QDir(stagingFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        if (name.size() == 11 || name.size() == 13)
            devices << name;
    return devices;
}

QList<TDriveLine> ListDriveLines()
{
    TDiscMaster master;
    master.Initialize();
    QList<TDriveLine> lines;
    for (int i = 0; i < master.GetDevicesCount(); ++i) {
        TDiscRecorder recorder;
        recorder.Initialize(master.GetDeviceUniqueId(i));
        for (int p = 0; p < recorder.GetVolumePathCount(); ++p) {
            const QString path = recorder.GetVolumePath(p);
            lines.append({recorder.GetUniqueId(), path,
                          path + QStringLiteral(" (") + recorder.GetVendorId() + QLatin1Char(' ') +
                              recorder.GetProductId() + QLatin1Char(')')});
        }
    }
    return lines;
}

QString VolumeNameFor(const QString &device)
{
    return device.isEmpty() ? QString::fromLatin1(kAllDevices) : device;
}

namespace {

// The temporary file next to the image's final name; removed unless renamed into place.
class TImageTarget
{
public:
    explicit TImageTarget(const QString &fileName)
        : m_final(QFileInfo(fileName).absoluteFilePath()),
          m_temp(QFileInfo(m_final).absolutePath() + QStringLiteral("/.") + QFileInfo(m_final).fileName() +
                 QStringLiteral(".XXXXXX"))
    {
        if (!m_temp.open())
            throw EDiscServiceError(
                QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(m_final), m_temp.errorString()));
        m_temp.close();
    }
    QString driveAddress() const { return QLatin1String(kImageFileDrivePrefix) + m_temp.fileName(); }
    // The library wrote the image; it must be on disk whole before it takes the final name.
    void commit(qint64 imageSize)
    {
        CheckWrittenFile(m_temp.fileName(), imageSize, m_final);
        // The temporary file is private to its owner; the image is an ordinary file.
        m_temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                              QFileDevice::ReadOther);
        // rename(2) puts the whole image in place in one step, over an older one.
        if (std::rename(QFile::encodeName(m_temp.fileName()).constData(), QFile::encodeName(m_final).constData()) != 0)
            throw EDiscServiceError(QStringLiteral("Nie można zapisać pliku %1: %2")
                                        .arg(QDir::toNativeSeparators(m_final), QString::fromLocal8Bit(std::strerror(errno))));
        m_temp.setAutoRemove(false);
    }

private:
    QString m_final;
    QTemporaryFile m_temp;
};

void checkDevice(const TBurnRequest &request)
{
    if (!QFileInfo(request.StagingFolder).isDir())
        throw Exception(QStringLiteral("Nie znaleziono katalogu %1.").arg(QDir::toNativeSeparators(request.StagingFolder)));
    // Only a listed device folder: a name never leads outside the staging folder.
    if (!request.Device.isEmpty() && !ListStagingDevices(request.StagingFolder).contains(request.Device))
        throw Exception(QStringLiteral("Nie znaleziono urządzenia %1 w katalogu %2.")
                            .arg(request.Device, QDir::toNativeSeparators(request.StagingFolder)));
}

void status(const TBurnCallbacks &callbacks, const QString &text)
{
    if (callbacks.OnStatus)
        callbacks.OnStatus(text);
}

} // namespace

void RunDiscBurn(const TBurnRequest &request, const TBurnCallbacks &callbacks)
{
    checkDevice(request);
    status(callbacks, QStringLiteral("Weryfikacja danych..."));
    std::unique_ptr<TImageTarget> target;
    if (!request.ImageFile.isEmpty())
        target = std::make_unique<TImageTarget>(request.ImageFile);
    TDiscRecorder recorder;
    recorder.Initialize(target ? target->driveAddress() : request.DriveAddress);
    TDiscFormatData format;
    format.Initialize(recorder);

    TDiscImage image(VolumeNameFor(request.Device));
    if (request.Device.isEmpty())
        image.AddFolderContents(request.StagingFolder);
    else
        image.AddFolder(WithSeparator(request.StagingFolder) + request.Device);
    TDiscImageStream stream = image.CreateStream();

    // A stop asked before the write begins leaves the drive untouched.
    if (callbacks.Cancel && callbacks.Cancel->isCancelled())
        throw EAbort(QStringLiteral("Nagrywanie przerwane."));
    status(callbacks, QStringLiteral("Nagrywanie..."));
    const qint64 sectors = (stream.Size() + 2047) / 2048;
    try {
        format.Burn(stream, [&callbacks, sectors](const TDiscProgress &p) {
            if (callbacks.OnProgress && p.CurrentAction == faWritingData)
                callbacks.OnProgress(qBound(qint64(0), qint64(p.LastWrittenLba - p.StartLba), sectors), sectors);
            else if (callbacks.OnProgress && p.CurrentAction == faCompleted)
                callbacks.OnProgress(sectors, sectors);
            return !(callbacks.Cancel && callbacks.Cancel->isCancelled());
        });
    } catch (const EDiscServiceError &e) {
        // Writing an image file, the medium is the file: its write failed for the file
        // system's reason (a full disk), which is the one to give.
        if (target && e.SystemError() != 0)
            throw FileWriteError(request.ImageFile, FileErrorReason(e.SystemError()));
        throw;
    }
    if (target) {
        // An image file finished just as the stop came is not kept either: the operator
        // asked for nothing to be written.
        if (callbacks.Cancel && callbacks.Cancel->isCancelled())
            throw EAbort(QStringLiteral("Nagrywanie przerwane."));
        target->commit(stream.Size());
    }
    status(callbacks, QStringLiteral("Nagrywanie zakończone"));
    if (request.Eject && !target)
        recorder.EjectMedia();
}

} // namespace velmor::burn
