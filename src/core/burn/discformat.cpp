/*
 * Writes an ISO image stream to an optical medium and reports which media types a recorder
 * accepts. Initialize opens the drive once and maps its profile numbers to media type codes
 * through kProfiles, and those codes drive the three support flags. Burn refuses to run before
 * Initialize has succeeded. It reopens the drive, checks that the medium is blank and large
 * enough, and hands a one-session, one-track TDiscModel to the library's write thread. It then
 * polls the drive status, turning each poll into a TDiscProgress for the handler, until the drive
 * is idle again.
 */
#include "discformat.h"

#include "burnerrors.h"
#include "discimage.h"
#include "discmaster.h"
#include "grabbeddrive.h"

#include <QElapsedTimer>
#include <QThread>
#include "libraryapi.h"

#include <memory>

namespace velmor::burn {

using namespace ::burn;

namespace {

// Poll interval shared by the medium wait and the burn loop; at 100 ms the handler gets about ten
// reports a second.
constexpr int kPollMs = 100;

// One row of kProfiles; MediaTypeFromProfile scans the rows in order and takes the first match.
struct TProfileCode
{
    int profile;
    int code;
};

// Drive profile numbers of the optical-drive command set, by media type.
constexpr TProfileCode kProfiles[] = {
    {0x08, mtCdRom},     {0x09, mtCdR},         {0x0a, mtCdRw},        {0x10, mtDvdRom},
    {0x12, mtDvdRam},    {0x1b, mtDvdPlusR},    {0x1a, mtDvdPlusRw},   {0x2b, mtDvdPlusRDualLayer},
    {0x11, mtDvdDashR},  {0x13, mtDvdDashRw},   {0x14, mtDvdDashRw},   {0x15, mtDvdDashRDualLayer},
    {0x16, mtDvdDashRDualLayer}, {0x2a, mtDvdPlusRwDualLayer}, {0x50, mtHdDvdRom}, {0x51, mtHdDvdR},
    {0x52, mtHdDvdRam},  {0x40, mtBdRom},       {0x41, mtBdR},         {0x42, mtBdR},
    {0x43, mtBdRe},      {0x01, mtDisk},        {0x02, mtDisk},        {0xffff, mtDisk},
};

// Any status not listed here, such as BURN_DRIVE_SPAWNING, is reported as hardware initialisation.
int actionOf(burn_drive_status status)
{
    switch (status) {
    case BURN_DRIVE_IDLE:
        return faCompleted;
    case BURN_DRIVE_FORMATTING:
        return faFormattingMedia;
    case BURN_DRIVE_WRITING_LEADIN:
    case BURN_DRIVE_WRITING_PREGAP:
        return faCalibratingPower;
    case BURN_DRIVE_WRITING:
        return faWritingData;
    case BURN_DRIVE_WRITING_LEADOUT:
    case BURN_DRIVE_CLOSING_TRACK:
    case BURN_DRIVE_CLOSING_SESSION:
        return faFinalization;
    default:
        return faInitializingHardware;
    }
}

// Remaining time extrapolates the elapsed rate: 60000 ms elapsed with 250 of 1000 sectors done
// gives 60000*750/250/1000 = 180 s remaining and 240 s in total.
TDiscProgress progressOf(burn_drive_status status, const burn_progress &p, qint64 elapsedMs)
{
    TDiscProgress r;
    r.CurrentAction = actionOf(status);
    if (r.CurrentAction != faWritingData && r.CurrentAction != faFinalization)
        return r;
    r.ElapsedTime = qint32(elapsedMs / 1000);
    // With no sector written yet, or the count already reached, RemainingTime stays 0; this also
    // keeps the division off zero.
    if (p.sector > 0 && p.sectors > p.sector)
        r.RemainingTime = qint32(elapsedMs * (p.sectors - p.sector) / p.sector / 1000);
    r.TotalTime = r.ElapsedTime + r.RemainingTime;
    if (r.CurrentAction != faWritingData)
        return r;
    r.StartLba = p.start_sector;
    r.SectorCount = p.sectors;
    r.LastReadLba = p.start_sector + p.sector;
    r.LastWrittenLba = p.start_sector + p.sector;
    r.TotalSystemBuffer = qint32(p.buffer_capacity);
    r.FreeSystemBuffer = qint32(p.buffer_available);
    r.UsedSystemBuffer = qint32(p.buffer_capacity - p.buffer_available);
    return r;
}

QString megabytes(qint64 bytes)
{
    // Rounds up to whole MiB, so 1 byte shows as 1 and 1048577 bytes as 2.
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// The disc model of one session with one data track reading the stream.
struct TDiscModel
{
    burn_disc *disc = burn_disc_create();
    burn_session *session = burn_session_create();
    burn_track *track = burn_track_create();
    burn_write_opts *opts = nullptr;

    // Builds the disc, session and track structure that burn_disc_write consumes, and the write
    // options for this drive.
    TDiscModel(burn_drive *drive, ::burn::burn_source *source)
    {
        burn_disc_add_session(disc, session, BURN_POS_END);
        burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
        burn_track_set_source(track, source);
        burn_session_add_track(session, track, BURN_POS_END);
        opts = burn_write_opts_new(drive);
        // Power calibration is skipped, the medium is closed for further sessions (multi 0), and
        // buffer-underrun protection is on.
        burn_write_opts_set_perform_opc(opts, 0);
        burn_write_opts_set_multi(opts, 0);
        burn_write_opts_set_underrun_proof(opts, 1);
    }
    // Frees in the reverse order of construction: the options first, then track, session and disc.
    ~TDiscModel()
    {
        burn_write_opts_free(opts);
        burn_track_free(track);
        burn_session_free(session);
        burn_disc_free(disc);
    }
    TDiscModel(const TDiscModel &) = delete;
    TDiscModel &operator=(const TDiscModel &) = delete;
};

// Blocks, polling every kPollMs, for as long as the drive reports its medium as unready; there is
// no time limit. No medium raises the default medium error; anything other than a blank medium
// raises the not-blank one.
void checkMedium(burn_drive *drive)
{
    burn_disc_status status;
    while ((status = burn_disc_get_status(drive)) == BURN_DISC_UNREADY)
        QThread::msleep(kPollMs);
    if (status == BURN_DISC_EMPTY)
        throw EDiscMediumError();
    if (status != BURN_DISC_BLANK)
        throw EDiscMediumError(QStringLiteral("Nośnik w napędzie nie jest pusty albo nie nadaje się do zapisu."));
}

void checkWritable(TDiscModel &model, burn_drive *drive, qint64 size)
{
    char reasons[BURN_REASONS_LEN] = {};
    // Lets the library choose a write type for this disc model and medium; when none fits, its
    // reasons text is shown to the operator.
    if (burn_write_opts_auto_write_type(model.opts, model.disc, reasons, 0) == BURN_WRITE_NONE)
        throw EDiscMediumError(QStringLiteral("Nie można zapisać tego nośnika: %1").arg(QString::fromLocal8Bit(reasons).trimmed()));
    const qint64 space = burn_disc_available_space(drive, model.opts);
    // A space of zero or less is taken as unknown and does not stop the write.
    if (space > 0 && space < size)
        throw EDiscMediumError(QStringLiteral("Dane (%1 MB) nie mieszczą się na nośniku (wolne miejsce: %2 MB).")
                                   .arg(megabytes(size), megabytes(space)));
}

} // namespace

void TDiscFormatData::Initialize(const TDiscRecorder &recorder)
{
    // A second call keeps the media types read the first time, even for another recorder.
    if (m_library)
        return;
    QList<int> codes;
    QString address;
    try {
        address = recorder.GetUniqueId();
        TDiscLibraryHandle library = TDiscLibrary::Acquire();
        if (!recorder.IsImageFile()) {
            // The drive is opened without loading the tray, only to read its profiles. Image-file
            // recorders skip this, so their list stays empty and all three flags stay false.
            TGrabbedDrive drive(address, false, EDiscFormatDataInitializeFailed().message());
            int count = 0;
            int profiles[64];
            char current[64];
            burn_drive_get_all_profiles(drive.drive(), &count, profiles, current);
            // Profiles that kProfiles does not know map to mtUnknown (0) and are left out.
            for (int i = 0; i < count; ++i)
                if (const int code = MediaTypeFromProfile(profiles[i]))
                    codes.append(code);
        }
        // Assigned only after every step has succeeded, so a failed Initialize leaves
        // Initialized() false and a later call tries again.
        m_library = std::move(library);
    } catch (const Exception &) {
        throw EDiscFormatDataInitializeFailed();
    }
    m_address = address;
    SetSupportedMediaTypes(codes);
}

int TDiscFormatData::GetMediaType(int index) const
{
    // Out-of-range indexes raise the media-type index error, carrying the current count.
    if (index < 0 || index >= FSupportedMediaTypes.size())
        throw EInvalidPathNameIndex::MediaType(int(FSupportedMediaTypes.size()));
    return FSupportedMediaTypes[index];
}

QString TDiscFormatData::MediaTypeToStr(int mediaType)
{
    static const char *const texts[] = {
        nullptr,
        "CD-ROM lub CD-R/RW",
        "CD-R",
        "CD-RW",
        "DVD ROM",
        "DVD-RAM",
        "DVD+R",
        "DVD+RW",
        "DVD+R dwuwarstowy",
        "DVD-R",
        "DVD-RW",
        "DVD-R dwuwarstowy",
        "random-access writes",
        "DVD+RW dwuwarstowy",
        "HD DVD-ROM",
        "HD DVD-R",
        "HD DVD-RAM",
        "Blu-ray DVD (BD-ROM)",
        "Blu-ray",
        "Blu-ray wielokrotnego zapisu",
    };
    // Code 0 (mtUnknown) has no text entry, so it takes the same fallback text as any code beyond
    // the table.
    if (mediaType < 1 || mediaType >= int(std::size(texts)))
        return QStringLiteral("Nieznany rodzaj nośnika");
    return QString::fromUtf8(texts[mediaType]);
}

int TDiscFormatData::MediaTypeFromProfile(int profile)
{
    for (const TProfileCode &p : kProfiles)
        if (p.profile == profile)
            return p.code;
    // Returns mtUnknown (0) when no row matches.
    return mtUnknown;
}

void TDiscFormatData::SetSupportedMediaTypes(const QList<int> &codes)
{
    // All flags are cleared first, so each call replaces the earlier state rather than adding to
    // it.
    FSupportedMediaTypes = codes;
    FCDROMIsSupported = FDVDIsSupported = FDualLayerDVDIsSupported = false;
    for (const int code : codes) {
        // Codes 1–3 count as CD; 8, 11 and 13 as dual-layer DVD; 4–7, 9 and 10 (DVD-RAM included)
        // as DVD. Codes 12 and 14 and above set no flag.
        if (code >= mtCdRom && code <= mtCdRw)
            FCDROMIsSupported = true;
        else if (code == mtDvdPlusRDualLayer || code == mtDvdDashRDualLayer || code == mtDvdPlusRwDualLayer)
            FDualLayerDVDIsSupported = true;
        else if ((code >= mtDvdRom && code <= mtDvdPlusRw) || code == mtDvdDashR || code == mtDvdDashRw)
            FDVDIsSupported = true;
    }
}

void TDiscFormatData::GetMediaStrings(QStringList &strings) const
{
    // Entries follow the fixed order CD, DVD, dual-layer DVD, one for each flag that is set.
    strings.clear();
    if (FCDROMIsSupported)
        strings << QStringLiteral("700 MB CD");
    if (FDVDIsSupported)
        strings << QStringLiteral("4.7 GB DVD");
    if (FDualLayerDVDIsSupported)
        strings << QStringLiteral("8.5 GB Dual-Layer DVD");
}

void TDiscFormatData::Burn(TDiscImageStream &stream, const TDiscProgressHandler &handler)
{
    if (!m_library)
        throw EDiscFormatDataNotInitialized();
    // This time the tray is loaded, so a closed-but-empty drive can still present its medium to
    // checkMedium.
    TGrabbedDrive drive(m_address, true, EDiscRecorderInitializeFailed().message());
    checkMedium(drive.drive());
    // Declared after drive, so it is destroyed first: its write options are freed while the drive
    // is still held.
    TDiscModel model(drive.drive(), stream.Source());
    checkWritable(model, drive.drive(), stream.Size());

    // Messages left over from earlier calls are dropped, so that TakeMessage after the loop
    // explains only this write.
    TDiscLibrary::ClearMessages();
    QElapsedTimer clock;
    clock.start();
    // Returns at once; the write runs in the library's thread while this loop watches the drive
    // status.
    burn_disc_write(model.opts, model.disc);
    bool stopAsked = false;
    bool cancelled = false;
    burn_progress p{};
    burn_drive_status status;
    // The write starts in the library's own thread; until it has begun the drive is busy
    // spawning, and it is idle again once the write has ended one way or another. A stop
    // asked while it spawns waits until the write thread runs: cancelling before that may
    // leave the drive busy for ever.
    while ((status = burn_drive_get_status(drive.drive(), &p)) != BURN_DRIVE_IDLE) {
        if (!stopAsked && handler && !handler(progressOf(status, p, clock.elapsed())))
            stopAsked = true;
        // Cancellation happens once. The handler is no longer asked after it has answered false.
        if (stopAsked && !cancelled && status != BURN_DRIVE_SPAWNING) {
            cancelled = true;
            stream.Cancel();
            burn_drive_cancel(drive.drive());
        }
        // The image's producer may block on a full buffer after the first wake-up, while
        // the write thread waits for it to end: keep waking it until the drive is idle.
        if (cancelled)
            stream.Cancel();
        QThread::msleep(kPollMs);
    }
    // Read before the final report, while the drive is still held.
    const bool wroteWell = burn_drive_wrote_well(drive.drive()) > 0;
    // This last report carries only faCompleted, because progressOf returns right after setting
    // the action for an idle drive.
    if (handler && !cancelled)
        handler(progressOf(BURN_DRIVE_IDLE, p, clock.elapsed()));
    // A stop requested by the handler outranks a failed write, so the caller sees EAbort rather
    // than the library's error.
    if (cancelled)
        throw EAbort(QStringLiteral("Nagrywanie przerwane."));
    if (!wroteWell) {
        int systemError = 0;
        const QString text = TDiscLibrary::TakeMessage(&systemError);
        throw EDiscServiceError(text.isEmpty() ? QStringLiteral("Zapis na nośnik nie powiódł się.") : text, systemError);
    }
}

} // namespace velmor::burn
