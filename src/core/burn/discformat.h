#pragma once
// The data writer of one recorder: which media it takes, and the burn of an image stream
// with its progress.

#include "disclibrary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmor::burn {

class TDiscRecorder;
class TDiscImageStream;

// Physical media type codes.
enum TDiscMediaType {
    mtUnknown = 0,
    mtCdRom = 1,
    mtCdR = 2,
    mtCdRw = 3,
    mtDvdRom = 4,
    mtDvdRam = 5,
    mtDvdPlusR = 6,
    mtDvdPlusRw = 7,
    mtDvdPlusRDualLayer = 8,
    mtDvdDashR = 9,
    mtDvdDashRw = 10,
    mtDvdDashRDualLayer = 11,
    mtDisk = 12,
    mtDvdPlusRwDualLayer = 13,
    mtHdDvdRom = 14,
    mtHdDvdR = 15,
    mtHdDvdRam = 16,
    mtBdRom = 17,
    mtBdR = 18,
    mtBdRe = 19,
};

// The writer's actions as progress reports them.
enum TDiscFormatAction {
    faValidatingMedia = 0,
    faFormattingMedia = 1,
    faInitializingHardware = 2,
    faCalibratingPower = 3,
    faWritingData = 4,
    faFinalization = 5,
    faCompleted = 6,
};

// One progress report. Times (seconds) are filled for writing and finalising, the block
// and buffer counters for writing only.
struct TDiscProgress
{
    qint32 CurrentAction = faValidatingMedia;
    qint32 ElapsedTime = 0;
    qint32 RemainingTime = 0;
    qint32 TotalTime = 0;
    qint32 StartLba = 0;
    qint32 SectorCount = 0;
    qint32 LastReadLba = 0;
    qint32 LastWrittenLba = 0;
    qint32 TotalSystemBuffer = 0;
    qint32 UsedSystemBuffer = 0;
    qint32 FreeSystemBuffer = 0;
};

// Answers every progress report; false stops the write.
using TDiscProgressHandler = std::function<bool(const TDiscProgress &progress)>;

class TDiscFormatData
{
public:
    // Reads the media types the recorder supports; does nothing when already initialised.
    // Raises EDiscFormatDataInitializeFailed when the drive cannot be asked.
    void Initialize(const TDiscRecorder &recorder);
    bool Initialized() const { return m_library != nullptr; }

    int GetMediaTypesCount() const { return int(FSupportedMediaTypes.size()); }
    int GetMediaType(int index) const;
    bool CdSupported() const { return FCDROMIsSupported; }
    bool DvdSupported() const { return FDVDIsSupported; }
    bool DualLayerDvdSupported() const { return FDualLayerDVDIsSupported; }

    static QString MediaTypeToStr(int mediaType);
    // The recorder's drive profile (as the drive reports it) as a media type code.
    static int MediaTypeFromProfile(int profile);
    // Sets the three support flags from the codes (also what Initialize does).
    void SetSupportedMediaTypes(const QList<int> &codes);
    void GetMediaStrings(QStringList &strings) const;

    // Writes the image stream to the medium, blocking until the recorder is done. The
    // handler gets every progress report (about ten a second); when it answers false the
    // write is stopped and EAbort raised. A medium that is missing, not blank or too small
    // raises EDiscMediumError; a failed write EDiscServiceError with the library's text.
    void Burn(TDiscImageStream &stream, const TDiscProgressHandler &handler);

private:
    TDiscLibraryHandle m_library;
    QString m_address;
    QList<int> FSupportedMediaTypes;
    bool FCDROMIsSupported = false;
    bool FDVDIsSupported = false;
    bool FDualLayerDVDIsSupported = false;
};

} // namespace velmor::burn
