#pragma once
// The optical recorders of the machine: TDiscMaster finds them, TDiscRecorder stands for
// one of them. A recorder is named by its unique identifier, the drive address ("/dev/sr0");
// "stdio:" followed by a path is a pseudo-recorder that writes an image file.
//
// Recorders are not held open between calls: each operation opens its drive, acts and lets
// it go, so another program (or a second scan) is never locked out for longer.

#include "disclibrary.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace velmor::burn {

// The address prefix of the pseudo-recorder that writes an image file.
inline constexpr const char *kImageFileDrivePrefix = "stdio:";

struct TDriveInfo
{
    QString UniqueId; // the drive address
    QString VendorId;
    QString ProductId;
    QString ProductRevision;
};

class TDiscMaster
{
public:
    // Scans the bus for recorders. Raises EDiscMasterInitializeFailed when the scan fails and
    // ENoSupportedEnvironment when it finds none; a second call does nothing.
    void Initialize();
    bool Initialized() const { return m_library != nullptr; }

    int GetDevicesCount() const;
    QString GetDeviceUniqueId(int index) const;

private:
    void checkInitialized() const;

    TDiscLibraryHandle m_library;
    std::vector<TDriveInfo> m_drives;
};

class TDiscRecorder
{
public:
    // Opens the drive once to read its identity; does nothing when already initialised.
    // Raises EDiscRecorderInitializeFailed when there is no such drive.
    void Initialize(const QString &deviceUniqueId);
    bool Initialized() const { return m_library != nullptr; }

    // Whether the recorder writes an image file rather than a disc.
    bool IsImageFile() const;
    QString GetUniqueId() const;

    void EjectMedia();
    void CloseTray();
    // The platform tells no one about media changes; kept for the callers' symmetry.
    void EnableMediaChangeNotification();
    void DisableMediaChangeNotification();
    // The number N of "/dev/srN"; -1 for other addresses.
    int GetLegacyDeviceNumber() const;
    QString GetVendorId() const;
    QString GetProductId() const;
    QString GetProductRevision() const;
    // The volume label of the medium; the drive address stands in for it here.
    QString GetVolumeName() const;

    int GetVolumePathCount() const;
    QString GetVolumePath(int index) const;

private:
    void checkInitialized() const;
    // Opens the drive (loading the tray when asked) and lets it go, ejecting when asked.
    void grabAndRelease(bool load, bool eject);

    TDiscLibraryHandle m_library;
    TDriveInfo m_info;
    QStringList FVolumePathNames;
};

} // namespace velmor::burn
