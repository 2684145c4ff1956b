#pragma once
// What the burn dialog and the command line share: the device folders offered for burning,
// the drives, and the burn of a chosen tree to a disc or an image file.

#include "common/cancel.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velmor::burn {

// The entry of the device list that burns every device folder.
inline constexpr const char *kAllDevices = "Wszystkie";

// The folder whose device folders are burnt: the archive's "CDData" folder.
QString StagingFolder(const QString &dataPath);
// The device folders of the staging folder, one level deep, sorted: names of 11 or 13
// characters. Empty for an empty or missing folder.
QStringList ListStagingDevices(const QString &stagingFolder);

struct TDriveLine
{
    QString UniqueId;   // the recorder's address
    QString VolumePath;
    QString Text;       // "path (vendor product)"
};

// One line per volume path of every recorder found. Raises ENoSupportedEnvironment when
// there is none.
QList<TDriveLine> ListDriveLines();

struct TBurnRequest
{
    QString StagingFolder;
    QString Device;       // a device folder name; empty burns every device folder
    QString DriveAddress; // the recorder; unused when ImageFile is given
    QString ImageFile;    // an ISO file to write instead of a disc
    bool Eject = false;
};

struct TBurnCallbacks
{
    std::function<void(const QString &text)> OnStatus;
    std::function<void(qint64 position, qint64 maximum)> OnProgress;
    const CancelToken *Cancel = nullptr;
};

// Builds the image of the chosen tree and writes it; the status texts of the burn go to
// OnStatus, the written sectors to OnProgress. An image file is written under a temporary
// name and renamed at the end, so a failed or stopped burn leaves nothing under its name.
// Raises EAbort when stopped, an Exception with the reason otherwise.
void RunDiscBurn(const TBurnRequest &request, const TBurnCallbacks &callbacks);

// The volume name of the disc: the device name, or "Wszystkie".
QString VolumeNameFor(const QString &device);

} // namespace velmor::burn
