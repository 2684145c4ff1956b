#pragma once
// The archive tree: one folder per device under "CDData" (electronic copy) or "FMData"
// (fiscal memory), named after the device's unique number, and the file names in it.
//
// Data safety: nothing here deletes archived printouts. ID files and "cache.txt" are
// replaced only by a complete new copy (WriteArchiveFile / TStagedFile), and a fiscal-memory
// record set only by a complete new set (TFMFolderStaging).

#include "archive/fmrecord.h"
#include "common/datetime.h"
#include "common/errors.h"
#include "common/logger.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmor {

inline constexpr const char *ECopyDataFolder = "CDData";
inline constexpr const char *FMDataFolder = "FMData";
inline constexpr const char *IDFileName = "id.txt";
inline constexpr const char *IDHistFileName = "idhist.txt";
inline constexpr const char *CacheFileName = "cache.txt";
inline constexpr const char *RangeFileName = "range.txt";
inline constexpr const char *DeviceInfoFileName = "device.xml";

// Trimmed, spaces removed, first character "-" for a device not in fiscal mode.
QByteArray DeviceFolderName(const QByteArray &uniqueNo, bool fiscal);
// A folder name from a device or a file: letters, digits and "-" only (no separators, no
// dots), 1 to 32 characters.
bool IsSafeDeviceFolderName(const QByteArray &name);

// Hundreds subfolder of a daily report: 1..99 -> "0001", 100..199 -> "0100", 2143 -> "2100".
QString ReportSubfolder(int reportNo);
// "0007.txt" (or "0007.bz" for the internal copy).
QString ReportFileName(int reportNo, bool internal = false);
// "0001/0007.txt".
QString ReportRelativePath(int reportNo, bool internal = false);

// Creates the device folder and returns it with a trailing "/". With an external target
// folder: target/number/; else archiveRoot/CDData|FMData/number/. Logs under
// "CreateDataDir". Deletes nothing. Raises velmor::Exception when the number is not a safe
// folder name or the folder cannot be created.
QString CreateDataDir(TLogger *log, const QByteArray &fiscalNo, bool eCopy, bool fiscal, const QString &archiveRoot,
                      const QString &externalTarget = QString());

// A name the archive's own work leaves beside the data while a run goes on: an import lock
// (".ABC12345678.lock"), a staging or old fiscal-memory set (".ABC12345678.incoming-…",
// ".ABC12345678.previous"), a file being fetched (".id.txt.part"). Not archived data:
// listings and the burn pass over them.
bool IsArchiveWorkName(const QString &fileName);

// Deletes every plain file directly in dir; failures ignored. Not used on archive folders
// by the download flows (see TFMFolderStaging).
void ClearFiles(const QString &dir);

// The file name part is exactly "cache.txt" (case-sensitive); "/" and "\" both separate.
bool IsCacheMemory(const QString &fileName);

// Last-write time, local.
TDateTime GetFileDate(const QString &fileName);

// A path from a device or a file ("0100\0123.txt", "id.txt") resolved below deviceDir.
// Raises velmor::Exception for empty, absolute, "."/".." components or drive letters.
QString ResolveInDeviceFolder(const QString &deviceDir, const QString &relativeName);

// Writes the whole file or nothing (TFileWriter), creating missing folders. Raises
// EFileWriteError with the reason on failure; the old file then stays as it was.
void WriteArchiveFile(const QString &fileName, const QByteArray &data);

// A file fetched by a transfer that writes to a path: the transfer writes stagingPath()
// whole or not at all (WriteArchiveFile, which checks the bytes on disk against the bytes
// received), and commit() replaces the final file only when a non-empty staged one is there.
// Dropped without commit, the staged file is removed and the old file stays.
class TStagedFile
{
public:
    explicit TStagedFile(const QString &finalPath);
    ~TStagedFile();
    TStagedFile(const TStagedFile &) = delete;
    TStagedFile &operator=(const TStagedFile &) = delete;

    QString finalPath() const { return m_final; }
    QString stagingPath() const { return m_staging; }
    // True when the final file was replaced; false when nothing (or nothing but an empty
    // file) arrived. Raises EFileWriteError when the staged file cannot take the final name.
    bool commit();
    void discard();

private:
    QString m_final;
    QString m_staging;
};

// A fiscal-memory download writes its record set into a staging folder of its own beside the
// device folder; commit() swaps it in only when the caller says the set is complete. The old
// set stays whole until then, also when the program stops half-way (begin() repairs an
// interrupted swap). The caller holds the device folder's import lock (importlock.h).
class TFMFolderStaging
{
public:
    // Moves a file or folder; false when it could not. Tests hand in one that fails.
    using TRename = std::function<bool(const QString &from, const QString &to)>;

    // deviceDir as returned by CreateDataDir (which may already have created it, empty).
    explicit TFMFolderStaging(const QString &deviceDir, TRename rename = {});
    ~TFMFolderStaging();
    TFMFolderStaging(const TFMFolderStaging &) = delete;
    TFMFolderStaging &operator=(const TFMFolderStaging &) = delete;

    // Repairs what an interrupted commit() left and removes the staging folders of runs that
    // stopped (under the lock no other run writes), then creates this run's own staging
    // folder; returns it with a trailing "/". Raises velmor::Exception when an old set
    // cannot be put back (the download must not go on over it).
    QString begin();
    // Writes the record file "NNNN.fmr" of the new set; commit() checks it is still there.
    void saveRecord(int position, const RFMRecord &record);
    // Copies an archived record file into the new set under its own name, checked the same.
    void copyRecordFile(const QString &file);
    QString stagingDir() const { return m_staging; }
    QString deviceDir() const { return m_device; }
    // Replaces the device folder's contents by the staged set. Subfolders of the old device
    // folder are carried over. Raises velmor::Exception when the swap fails (the old set is
    // then back in place) and, with the staged set dropped, when a record file the run wrote
    // is no longer in the staging folder.
    void commit();
    // Drops the staged set; the device folder is untouched.
    void abort();
    // For a set that stands for the whole fiscal memory of a fiscal device, before commit():
    // its memory only grows, so a staged set with fewer record files than the device folder
    // comes from a faulty device or a transfer that ended early. Drops the staged set and
    // raises velmor::Exception then; the archive stays as it is. (A printer or taximeter out
    // of fiscal mode may have had its memory cleared and has a folder of its own; their flows
    // do not ask this of it. A cash register has one folder whatever its status says.) Files
    // lost from the staging folder are reported as such, not as the device's fault.
    void requireNoFewerRecords();

private:
    void repair();
    void restorePrevious();
    QStringList leftoverStagingFolders() const;
    QString makeStagingFolder() const;
    void moveBackCarriedFolders(const QString &staging);
    void requireWrittenRecords();
    TRename m_rename;
    QString m_device;   // with trailing "/"
    QString m_parent;   // with trailing "/"
    QString m_name;     // the device folder's name
    QString m_staging;  // with trailing "/"; set by begin()
    QString m_previous; // the old set during the swap
    QStringList m_written; // record files this run put into the staging folder
    bool m_active = false;
};

// The archived fiscal-memory records a "Nowe dane" download keeps: the record files directly
// in the device folder up to and including the last daily report, in reading order, with
// their records. Reading resumes after that report, so the records archived after it come
// again. Empty when the folder holds no daily report or a record file does not read (the
// download then takes the whole fiscal memory).
struct TFMArchivedSet
{
    QStringList Files;
    QList<RFMRecord> Records;
    int LastReportNo = 0;
    int LastPosition = 0; // the number in the last file's name
};
TFMArchivedSet FindArchivedFMSet(const QString &deviceDir);

// Unique-number forms.
// 13-character number -> 10-character short form (three letters and seven base-32 digits).
// Raises EConvertError when characters 4.. are not a decimal number.
QByteArray ConvertUniqueNo(const QByteArray &no);
// Short form -> 13 characters (decimal digits left-aligned, padded with "0").
QByteArray DecodeUniqueNo(const QByteArray &no);
// A 10-character number expanded; then it must be 11 or 13 characters, else
// velmor::Exception("Brak numeru unikatowego lub komunikacji").
QByteArray NormalizeUniqueNo(const QByteArray &no);
// Upper-cased, in Windows-1250, only A-Z, 0-9 and ĄĆĘŁŃÓŚŹŻ kept.
QByteArray ClearNoText(const QString &text);

} // namespace velmor
