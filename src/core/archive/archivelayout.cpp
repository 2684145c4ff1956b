/*
 * Lays out the per-device archive tree and controls how data enters it. Names coming from a device
 * are checked (IsSafeDeviceFolderName, ResolveInDeviceFolder) before any path is built from them.
 * A single file reaches its final name through a ".part" file that is renamed into place
 * (TStagedFile). A fiscal-memory record set is written into a fresh ".NAME.incoming-PID-HEX"
 * folder and swapped in by two renames: device folder to ".NAME.previous", then staging folder to
 * device folder. begin() reads those folders to finish or undo a swap that an earlier run cut
 * short.
 */
#include "archivelayout.h"

#include "common/atomicfiles.h"
#include "common/pathutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace velmor {

namespace {

// Drops trailing "/" or "\" but keeps a lone one, so "/" stays the root. QFileInfo needs the name
// without a trailing separator to report it as fileName().
QString stripSlash(const QString &dir)
{
    QString d = dir;
    while (d.size() > 1 && (d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\'))))
        d.chop(1);
    return d;
}

// The default TRename of TFMFolderStaging. A failure comes back through the error code and becomes
// false; nothing is thrown.
bool renamePath(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), ec);
    return !ec;
}

// The folder holds a fiscal-memory record set: record files, "range.txt" or "device.xml". A
// file some other program left (a file manager's thumbnail cache) does not count.
bool holdsRecordSet(const QString &dir)
{
    const QStringList names{QStringLiteral("????.fmr"), QLatin1String(RangeFileName), QLatin1String(DeviceInfoFileName)};
    return !QDir(dir).entryList(names, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

qsizetype recordFileCount(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("????.fmr")}, QDir::Files).size();
}

// The digits of the 10-character unique-number form. ConvertUniqueNo masks its index with & 31, so
// it uses only positions 0 to 31.
constexpr char Base32[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVW";

} // namespace

QByteArray DeviceFolderName(const QByteArray &uniqueNo, bool fiscal)
{
    // For example, " ABC 123 " becomes "ABC123". For a device not in fiscal mode it becomes
    // "-BC123": the first character is replaced, not prefixed.
    QByteArray n = uniqueNo.trimmed();
    n.replace(" ", "");
    if (!fiscal && !n.isEmpty())
        n[0] = '-';
    return n;
}

bool IsSafeDeviceFolderName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 32)
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

QString ReportSubfolder(int reportNo)
{
    // Integer division truncates to the hundred, so 250 gives 200, written "0200". Every number
    // under 100, zero and negatives included, goes to folder 1.
    const int folder = reportNo < 100 ? 1 : reportNo / 100 * 100;
    return QStringLiteral("%1").arg(folder, 4, 10, QLatin1Char('0'));
}

QString ReportFileName(int reportNo, bool internal)
{
    return QStringLiteral("%1%2").arg(reportNo, 4, 10, QLatin1Char('0')).arg(internal ? u".bz" : u".txt");
}

QString ReportRelativePath(int reportNo, bool internal)
{
    return ReportSubfolder(reportNo) + QLatin1Char('/') + ReportFileName(reportNo, internal);
}

QString CreateDataDir(TLogger *log, const QByteArray &fiscalNo, bool eCopy, bool fiscal, const QString &archiveRoot,
                      const QString &externalTarget)
{
    const QString tag = QStringLiteral("CreateDataDir");
    if (log) {
        log->Log(tag, "aFiscalNo:" + fiscalNo);
        log->Log(tag, QByteArray("aECopy:") + (eCopy ? "-1" : "0"));
        log->Log(tag, QByteArray("aFiscal:") + (fiscal ? "-1" : "0"));
    }
    // Same first-character rule as DeviceFolderName, but without trimming or removing spaces. A
    // number that carries spaces therefore fails the check below and throws.
    QByteArray number = fiscalNo;
    if (!fiscal && !number.isEmpty())
        number[0] = '-';
    // The number comes from the device: it must not climb out of the archive.
    if (!IsSafeDeviceFolderName(number))
        throw Exception(QStringLiteral("Nieprawidłowy numer unikatowy urządzenia: \"%1\"")
                            .arg(QString::fromLatin1(fiscalNo.left(64))));
    QString dir;
    if (!externalTarget.isEmpty())
        dir = WithSeparator(externalTarget) + QString::fromLatin1(number) + QLatin1Char('/');
    else
        dir = WithSeparator(archiveRoot) + QLatin1String(eCopy ? ECopyDataFolder : FMDataFolder) + QLatin1Char('/')
            + QString::fromLatin1(number) + QLatin1Char('/');
    if (log)
        log->Log(tag, QStringLiteral("lTmp:") + dir);
    // mkpath also succeeds when the folder already exists, so an existing device folder is
    // returned with its contents untouched.
    if (!QDir().mkpath(dir))
        throw Exception(QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(dir)));
    return dir;
}

bool IsArchiveWorkName(const QString &fileName)
{
    // Whichever separator comes last wins. With neither present, both indexes are -1 and mid(0)
    // takes the whole name.
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const QString name = fileName.mid(slash + 1);
    if (!name.startsWith(QLatin1Char('.')))
        return false;
    // QLockFile takes ".NAME.lock.rmlock" for a moment while it removes a stale lock.
    return name.endsWith(QLatin1String(".lock")) || name.endsWith(QLatin1String(".lock.rmlock")) ||
           name.contains(QLatin1String(".incoming")) || name.endsWith(QLatin1String(".previous")) ||
           name.endsWith(QLatin1String(".part"));
}

void ClearFiles(const QString &dir)
{
    const QDir d(dir);
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(d.filePath(name));
}

bool IsCacheMemory(const QString &fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(slash + 1) == QLatin1String(CacheFileName);
}

TDateTime GetFileDate(const QString &fileName)
{
    const QFileInfo fi(fileName);
    if (!fi.exists())
        return TDateTime();
    return TDateTime::fromQDateTime(fi.lastModified().toLocalTime());
}

QString ResolveInDeviceFolder(const QString &deviceDir, const QString &relativeName)
{
    const auto bad = [&] {
        return Exception(QStringLiteral("Nieprawidłowa nazwa pliku z urządzenia: \"%1\"").arg(relativeName.left(80)));
    };
    QString rel = relativeName;
    // Backslashes become slashes first, so "0100\0123.txt" is checked as the two components "0100"
    // and "0123.txt".
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')))
        throw bad();
    const QStringList parts = rel.split(QLatin1Char('/'));
    for (const QString &p : parts) {
        // An empty component also refuses "a//b" and a trailing "/". A ':' anywhere refuses forms
        // such as "C:x".
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..") || p.contains(QLatin1Char(':')))
            throw bad();
        for (QChar c : p)
            if (c.unicode() < 0x20)
                throw bad();
    }
    // The result is rebuilt only from components that passed the checks, so it stays below
    // deviceDir.
    return WithSeparator(deviceDir) + parts.join(QLatin1Char('/'));
}

void WriteArchiveFile(const QString &fileName, const QByteArray &data)
{
    WriteFileWhole(fileName, data, TFolders::Create);
}

TStagedFile::TStagedFile(const QString &finalPath) : m_final(finalPath)
{
    const QFileInfo fi(finalPath);
    // The staging file sits in the final file's own folder as ".NAME.part", a name
    // IsArchiveWorkName recognises. commit() is then a rename within one folder.
    m_staging = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".part");
    // Removes a ".part" file left by an interrupted transfer, so it cannot be committed as this
    // transfer's data.
    QFile::remove(m_staging);
}

TStagedFile::~TStagedFile()
{
    // After a successful commit() the staged file has already been renamed away, so this removes
    // nothing.
    discard();
}

bool TStagedFile::commit()
{
    const QFileInfo staged(m_staging);
    // A missing or zero-byte staged file means nothing usable arrived. The old final file is kept
    // and false is returned.
    if (!staged.exists() || staged.size() == 0) {
        discard();
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(m_staging.toStdString()), std::filesystem::path(m_final.toStdString()),
                            ec);
    if (ec) {
        discard();
        throw FileWriteError(m_final, FileErrorReason(ec.value()));
    }
    return true;
}

void TStagedFile::discard()
{
    QFile::remove(m_staging);
}

TFMFolderStaging::TFMFolderStaging(const QString &deviceDir, TRename rename)
    : m_rename(rename ? std::move(rename) : TRename(renamePath)), m_device(WithSeparator(deviceDir))
{
    const QFileInfo fi(stripSlash(m_device));
    m_parent = fi.absolutePath() + QLatin1Char('/');
    m_name = fi.fileName();
    // For device folder "/a/FMData/ABC1/" this gives m_parent "/a/FMData/", m_name "ABC1" and
    // m_previous "/a/FMData/.ABC1.previous/".
    m_previous = m_parent + QLatin1Char('.') + m_name + QStringLiteral(".previous/");
}

TFMFolderStaging::~TFMFolderStaging()
{
    if (m_active)
        abort();
}

// commit() moves the device folder to ".previous" and then the staging folder to the device
// folder. Which of the two happened is read from the folders, not from whether the device
// folder exists: CreateDataDir makes an empty one before every download.
void TFMFolderStaging::repair()
{
    // A leftover .previous folder means a commit() stopped after its first rename or before it
    // deleted the old set.
    if (QFileInfo(stripSlash(m_previous)).isDir()) {
        if (holdsRecordSet(m_device))
            QDir(m_previous).removeRecursively(); // the new set was in place
        else
            restorePrevious(); // cut between the two renames: the old set goes back
    }
    // This runs after the .previous check. Subfolders carried into an abandoned staging folder
    // thus return to the device folder before begin() deletes that staging folder.
    for (const QString &staging : leftoverStagingFolders())
        moveBackCarriedFolders(staging);
}

void TFMFolderStaging::restorePrevious()
{
    const QString device = stripSlash(m_device);
    const QString previous = stripSlash(m_previous);
    const auto failed = [&] {
        return Exception(QStringLiteral("Nie można przywrócić folderu %1").arg(QDir::toNativeSeparators(device)));
    };
    // With no device folder left, the whole old set goes back in one rename.
    QDir().rmdir(device); // only when empty
    if (!QFileInfo::exists(device)) {
        if (!m_rename(previous, device))
            throw failed();
        return;
    }
    // The device folder holds other things: the old set goes back beside them.
    const QDir old(previous);
    // Entries the device folder already has are not moved. Their copies stay in .previous, and the
    // rmdir below then leaves that folder in place.
    for (const QString &name : old.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (!QFileInfo::exists(m_device + name) && !m_rename(m_previous + name, m_device + name))
            throw failed();
    QDir().rmdir(previous);
}

// The staging folders of this device that runs left behind (the older programs' fixed
// ".NAME.incoming" among them), with a trailing "/".
QStringList TFMFolderStaging::leftoverStagingFolders() const
{
    QStringList folders;
    const QDir parent(m_parent);
    // The wildcard matches both the fixed ".NAME.incoming" and the ".NAME.incoming-PID-HEX" names
    // made here.
    const QString pattern = QLatin1Char('.') + m_name + QStringLiteral(".incoming*");
    for (const QString &name : parent.entryList({pattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (m_parent + name + QLatin1Char('/') != m_staging)
            folders << m_parent + name + QLatin1Char('/');
    return folders;
}

// Subfolders commit() carried into a staging folder go back before it is removed.
void TFMFolderStaging::moveBackCarriedFolders(const QString &staging)
{
    // Only subfolders are moved back. Record files in the abandoned staging folder are deleted
    // along with it.
    const QStringList subs = QDir(staging).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    if (subs.isEmpty())
        return;
    // The device folder may be missing after an interrupted swap, so it is recreated before the
    // renames.
    if (!QDir().mkpath(m_device))
        throw Exception(QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(m_device)));
    for (const QString &sub : subs)
        if (!QFileInfo::exists(m_device + sub) && !m_rename(staging + sub, m_device + sub))
            throw Exception(
                QStringLiteral("Nie można przywrócić folderu %1").arg(QDir::toNativeSeparators(m_device + sub)));
}

QString TFMFolderStaging::begin()
{
    if (m_active)
        abort();
    // Cleared before repair(), so leftoverStagingFolders excludes no folder and every stale
    // staging folder is handled.
    m_staging.clear();
    repair();
    // These are deleted only after repair() has moved their carried subfolders back, so no kept
    // subfolder is lost with them.
    for (const QString &leftover : leftoverStagingFolders())
        QDir(leftover).removeRecursively();
    m_staging = makeStagingFolder();
    m_written.clear();
    m_active = true;
    return m_staging;
}

// A name of its own: a run never writes into, or commits, a folder another run made.
QString TFMFolderStaging::makeStagingFolder() const
{
    // For example, process 4120 gives ".ABC1.incoming-4120-" followed by a random hexadecimal
    // number.
    const QString base = m_parent + QLatin1Char('.') + m_name + QStringLiteral(".incoming-") +
                         QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    QDir().mkpath(m_parent);
    // mkdir fails when the name is taken, so a collision draws another random suffix. After 100
    // failures the run stops with an exception.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = base + QString::number(QRandomGenerator::global()->generate(), 16);
        if (QDir().mkdir(candidate))
            return candidate + QLatin1Char('/');
    }
    throw Exception(QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(base + u'…')));
}

void TFMFolderStaging::saveRecord(int position, const RFMRecord &record)
{
    const QString name = FMRecordFileName(position);
    SaveFMRecToFile(m_staging + name, record);
    // Remembered so that requireWrittenRecords can tell a file lost from the staging folder apart
    // from one never written.
    m_written << name;
}

void TFMFolderStaging::copyRecordFile(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    // The whole file is read into memory and written in one go. It keeps only its file name, not
    // its folder.
    QFile archived(file);
    if (!archived.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Nie można skopiować pliku %1").arg(QDir::toNativeSeparators(file)));
    // Written as every archive file is: a full disk is an error, never a short copy.
    WriteFileWhole(m_staging + name, archived.readAll());
    m_written << name;
}

// Record files that vanished from the staging folder were lost here, whatever the device sent.
void TFMFolderStaging::requireWrittenRecords()
{
    qsizetype missing = 0;
    for (const QString &name : std::as_const(m_written))
        if (!QFileInfo(m_staging + name).isFile())
            ++missing;
    if (missing == 0)
        return;
    // Taken before abort(), so the message can still name the folder that abort() removes.
    const QString staging = QDir::toNativeSeparators(stripSlash(m_staging));
    abort();
    throw Exception(QStringLiteral("Z folderu roboczego %1 zniknęły zapisane pliki rekordów pamięci fiskalnej (%2 z "
                                   "%3), usunięte poza tym pobieraniem - archiwum pozostawiono bez zmian")
                        .arg(staging)
                        .arg(missing)
                        .arg(m_written.size()));
}

void TFMFolderStaging::commit()
{
    // Without a preceding begin(), or after a commit() or abort(), there is nothing to swap in.
    if (!m_active)
        throw Exception(QStringLiteral("Brak nowych danych do zapisania"));
    requireWrittenRecords();
    const QString device = stripSlash(m_device);
    const QString staging = stripSlash(m_staging);
    const QString previous = stripSlash(m_previous);
    const auto failed = [&] {
        return Exception(QStringLiteral("Nie można zastąpić folderu %1").arg(QDir::toNativeSeparators(device)));
    };
    // Subfolders moved from the device folder into staging are listed here, so a failed swap can
    // move them back.
    QStringList carried;
    const auto carryBack = [&] {
        for (const QString &sub : carried)
            m_rename(m_staging + sub, m_device + sub);
    };
    if (QFileInfo::exists(device)) {
        // Folders nobody here writes are kept with the new set.
        for (const QString &sub : QDir(device).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            if (!QFileInfo::exists(m_staging + sub) && m_rename(m_device + sub, m_staging + sub))
                carried << sub;
        // A stale .previous is cleared so that the old set can take that name.
        QDir(m_previous).removeRecursively();
        // From here until the next rename succeeds, the device folder is absent. repair()
        // recognises this state from a .previous folder and a device folder without a record set.
        if (!m_rename(device, previous)) {
            carryBack();
            throw failed();
        }
    }
    if (!m_rename(staging, device)) {
        // The result is not checked: the old set is put back if it can be, and the exception is
        // raised either way.
        m_rename(previous, device);
        carryBack();
        throw failed();
    }
    // Only now, with the new set under the device name, is the old set deleted.
    QDir(m_previous).removeRecursively();
    m_active = false;
}

void TFMFolderStaging::abort()
{
    if (!m_staging.isEmpty()) // never QDir(""), the working folder
        QDir(m_staging).removeRecursively();
    m_active = false;
}

void TFMFolderStaging::requireNoFewerRecords()
{
    requireWrittenRecords();
    const qsizetype received = recordFileCount(m_staging);
    const qsizetype archived = recordFileCount(m_device);
    // Equal counts pass. For example, 125 staged against 125 archived goes on to commit, while 120
    // against 125 aborts.
    if (received >= archived)
        return;
    abort();
    throw Exception(QStringLiteral("Urządzenie przesłało mniej rekordów pamięci fiskalnej (%1) niż zawiera archiwum "
                                   "(%2) - archiwum pozostawiono bez zmian")
                        .arg(received)
                        .arg(archived));
}

TFMArchivedSet FindArchivedFMSet(const QString &deviceDir)
{
    const QDir dir(deviceDir);
    TFMArchivedSet set;
    qsizetype kept = 0;
    try {
        for (const QString &name : dir.entryList({QStringLiteral("????.fmr")}, QDir::Files, QDir::Name)) {
            bool numbered = false;
            const int position = name.left(4).toInt(&numbered);
            // Names such as "abcd.fmr" or "0000.fmr" match the pattern but are skipped.
            if (!numbered || position < 1)
                continue;
            RFMRecord record;
            // Every record file is read, even those after the last daily report. An Exception
            // while reading any one of them empties the result.
            LoadFromFMRecFromFile(dir.filePath(name), record);
            set.Files << dir.filePath(name);
            set.Records << record;
            const int reportNo = record.ReportNumber.trimmed().toInt();
            if (IsDailyReportType(record.RecordType) && reportNo > 0) {
                set.LastReportNo = reportNo;
                set.LastPosition = position;
                // kept counts list entries, not positions. With files 0001 to 0010 and daily
                // reports in 0004 and 0008, kept ends at 8, and the resize below cuts off 0009 and
                // 0010.
                kept = set.Files.size();
            }
        }
    } catch (const Exception &) {
        return {};
    }
    if (kept == 0)
        return {};
    set.Files.resize(kept);
    set.Records.resize(kept);
    return set;
}

QByteArray ConvertUniqueNo(const QByteArray &no)
{
    bool ok = false;
    // The characters after the first three must parse as a base-10 number. A number of three
    // characters or fewer is refused too, because ok stays false.
    const qlonglong v = no.size() > 3 ? no.mid(3).toLongLong(&ok, 10) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("\"%1\" nie jest poprawną liczbą całkowitą").arg(QString::fromLatin1(no.mid(3, 40))));
    // Seven five-bit digits, least significant first, cover bits 0 to 34. For example,
    // "ABC0000000033" gives 33, that is digits 1, 1 and then five 0s, so the result is
    // "ABC1100000".
    const auto u = std::uint64_t(v);
    QByteArray out = no.left(3);
    for (int k = 0; k < 7; ++k)
        out.append(Base32[(u >> (5 * k)) & 31]);
    return out;
}

QByteArray DecodeUniqueNo(const QByteArray &no)
{
    std::uint32_t acc = 0;
    for (int k = 0; k < 7; ++k) {
        const qsizetype pos = 3 + k;
        std::uint32_t value = 33;
        if (pos < no.size()) {
            const char *hit = std::strchr(Base32, no[pos]);
            // strchr also finds the terminating NUL, so a NUL byte in no is excluded explicitly.
            if (hit && no[pos] != '\0')
                value = std::uint32_t(hit - Base32);
        }
        for (int b = 0; b < 5; ++b)
            if (value & (1u << b))
                acc |= 1u << ((5 * k + b) % 32);
    }
    // For example, "ABC1100000" gives acc 33, so "ABC33", which is padded on the right to
    // "ABC3300000000".
    QByteArray out = no.left(3) + QByteArray::number(acc);
    while (out.size() < 13)
        out.append('0');
    return out;
}

QByteArray NormalizeUniqueNo(const QByteArray &no)
{
    // A decoded number is three characters plus at most ten digits, padded to 13, so it always
    // passes the size check below.
    const QByteArray n = no.size() == 10 ? DecodeUniqueNo(no) : no;
    if (n.size() != 11 && n.size() != 13)
        throw Exception(QStringLiteral("Brak numeru unikatowego lub komunikacji"));
    return n;
}

QByteArray ClearNoText(const QString &text)
{
    // Encoded once. The filter below compares each byte against these nine Windows-1250 bytes.
    static const QByteArray polishCapitals = QStringEncoder("windows-1250").encode(QStringLiteral("ĄĆĘŁŃÓŚŹŻ"));
    // Upper-casing uses the system locale and happens before encoding, so lower-case Polish
    // letters become the capitals that the filter keeps.
    const QByteArray bytes = QStringEncoder("windows-1250").encode(QLocale::system().toUpper(text));
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || polishCapitals.contains(c))
            out.append(c);
    return out;
}

} // namespace velmor
