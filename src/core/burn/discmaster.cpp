/*
 * Lists the machine's recorders and wraps one recorder's identity and tray control. TDiscMaster
 * scans once and keeps each drive's address and identity strings. TDiscRecorder opens its drive
 * only for the operation at hand, through TGrabbedDrive. Every getter first checks that Initialize
 * has succeeded, which is tracked by whether a library handle is held. Addresses starting with
 * kImageFileDrivePrefix are image-file pseudo-recorders that never open a drive.
 */
#include "discmaster.h"

#include "burnerrors.h"
#include "grabbeddrive.h"

#include <QRegularExpression>
#include "libraryapi.h"

namespace velmor::burn {

using namespace ::burn;

namespace {

QString fixedText(const char *text)
{
    // Identity fields are read as Latin-1 and stripped of their padding spaces.
    return QString::fromLatin1(text).trimmed();
}

TDriveInfo infoOf(burn_drive_info &info)
{
    TDriveInfo r;
    char adr[BURN_DRIVE_ADR_LEN] = {};
    // When the address cannot be read, UniqueId stays empty.
    if (burn_drive_get_adr(&info, adr) > 0)
        r.UniqueId = QString::fromLocal8Bit(adr);
    r.VendorId = fixedText(info.vendor);
    r.ProductId = fixedText(info.product);
    r.ProductRevision = fixedText(info.revision);
    return r;
}

} // namespace

void TDiscMaster::Initialize()
{
    if (m_library)
        return;
    TDiscLibraryHandle library = TDiscLibrary::Acquire();
    burn_drive_info *infos = nullptr;
    unsigned int count = 0;
    int r = 0;
    // The scan returns 0 while it is still running, so the call is repeated until it reports done
    // (positive) or failed (negative).
    while ((r = burn_drive_scan(&infos, &count)) == 0) {
    }
    if (r < 0)
        throw EDiscMasterInitializeFailed();
    std::vector<TDriveInfo> drives;
    for (unsigned int i = 0; i < count; ++i)
        drives.push_back(infoOf(infos[i]));
    // The scan leaves every drive locked; they are opened again one by one when used.
    for (unsigned int i = 0; i < count; ++i)
        burn_drive_info_forget(&infos[i], 1);
    burn_drive_info_free(infos);
    // No drives raises ENoSupportedEnvironment before m_library is set, so a later Initialize
    // scans again.
    if (drives.empty())
        throw ENoSupportedEnvironment();
    m_drives = std::move(drives);
    m_library = std::move(library);
}

void TDiscMaster::checkInitialized() const
{
    if (!m_library)
        throw EDiscMasterNotInitialized();
}

int TDiscMaster::GetDevicesCount() const
{
    checkInitialized();
    return int(m_drives.size());
}

QString TDiscMaster::GetDeviceUniqueId(int index) const
{
    checkInitialized();
    if (index < 0 || index >= int(m_drives.size()))
        throw EInvalidDeviceIndex(int(m_drives.size()));
    return m_drives[size_t(index)].UniqueId;
}

void TDiscRecorder::Initialize(const QString &deviceUniqueId)
{
    if (m_library)
        return;
    TDiscLibraryHandle library;
    TDriveInfo info;
    info.UniqueId = deviceUniqueId;
    try {
        library = TDiscLibrary::Acquire();
        // Image-file recorders open nothing; their info keeps only the address, with empty vendor,
        // product and revision.
        if (!deviceUniqueId.startsWith(QLatin1String(kImageFileDrivePrefix))) {
            TGrabbedDrive drive(deviceUniqueId, false, EDiscRecorderInitializeFailed().message());
            // infoOf takes a non-const reference, hence the cast. The caller's address then
            // overwrites the one read back, so later opens and IsImageFile use exactly the text
            // given.
            info = infoOf(const_cast<burn_drive_info &>(drive.info()));
            info.UniqueId = deviceUniqueId;
        }
    } catch (const Exception &) {
        // Any failure, whether starting the library or opening the drive, reaches the caller as
        // EDiscRecorderInitializeFailed.
        throw EDiscRecorderInitializeFailed();
    }
    m_info = info;
    // Relies on m_info being set just above. "stdio:/tmp/a.iso" yields the path "/tmp/a.iso"; a
    // drive keeps its address.
    FVolumePathNames = {IsImageFile() ? deviceUniqueId.mid(int(qstrlen(kImageFileDrivePrefix))) : deviceUniqueId};
    m_library = std::move(library);
}

void TDiscRecorder::checkInitialized() const
{
    if (!m_library)
        throw EDiscRecorderNotInitialized();
}

bool TDiscRecorder::IsImageFile() const
{
    // Before Initialize, UniqueId is empty, so this returns false.
    return m_info.UniqueId.startsWith(QLatin1String(kImageFileDrivePrefix));
}

QString TDiscRecorder::GetUniqueId() const
{
    checkInitialized();
    return m_info.UniqueId;
}

void TDiscRecorder::grabAndRelease(bool load, bool eject)
{
    checkInitialized();
    // Image-file recorders have no tray, so eject and close succeed without doing anything.
    if (IsImageFile())
        return;
    TGrabbedDrive drive(m_info.UniqueId, load, EDiscRecorderInitializeFailed().message());
    drive.release(eject);
}

void TDiscRecorder::EjectMedia()
{
    grabAndRelease(false, true);
}

void TDiscRecorder::CloseTray()
{
    grabAndRelease(true, false);
}

void TDiscRecorder::EnableMediaChangeNotification()
{
    // Only the initialisation check is made; no notification is set up.
    checkInitialized();
}

void TDiscRecorder::DisableMediaChangeNotification()
{
    checkInitialized();
}

int TDiscRecorder::GetLegacyDeviceNumber() const
{
    checkInitialized();
    static const QRegularExpression srN(QStringLiteral("^/dev/sr(\\d+)$"));
    const QRegularExpressionMatch m = srN.match(m_info.UniqueId);
    // "/dev/sr1" gives 1; "/dev/sr" or "/dev/cdrom" give -1.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString TDiscRecorder::GetVendorId() const
{
    checkInitialized();
    return m_info.VendorId;
}

QString TDiscRecorder::GetProductId() const
{
    checkInitialized();
    return m_info.ProductId;
}

QString TDiscRecorder::GetProductRevision() const
{
    checkInitialized();
    return m_info.ProductRevision;
}

QString TDiscRecorder::GetVolumeName() const
{
    checkInitialized();
    // value(0) returns an empty string when the list is empty.
    return FVolumePathNames.value(0);
}

int TDiscRecorder::GetVolumePathCount() const
{
    checkInitialized();
    return int(FVolumePathNames.size());
}

QString TDiscRecorder::GetVolumePath(int index) const
{
    checkInitialized();
    // Out-of-range indexes raise the volume-path index error, carrying the current count.
    if (index < 0 || index >= FVolumePathNames.size())
        throw EInvalidPathNameIndex::VolumePath(int(FVolumePathNames.size()));
    return FVolumePathNames[index];
}

} // namespace velmor::burn
