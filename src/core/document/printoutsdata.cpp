/*
 * Holds the table of printouts a data set shows and the steps that fill it. OpenData picks the
 * source, reads the unique number and sets the range. It then does one of the following: lists
 * archived or card files, copies card files into the archive, reads a fiscal-memory folder, or
 * hands the download to the IDownloadFlow registered for the source. Rows live in m_rows, with
 * m_currentRow as the selection; the preview text, the range-report text and the daily-report
 * formatter are filled from the listed files. While OpenData runs, FLoading stops each row change
 * from reloading the preview, and m_lockFolders makes every data folder it creates take an import
 * lock, released when the call ends. Failures of the flow, the lock or the number read are thrown
 * to the caller, while errors in extraction and in fiscal-memory folders are shown through the
 * operator prompt.
 */
#include "printoutsdata.h"

#include "archive/archivelayout.h"
#include "archive/fileheader.h"
#include "archive/fmrecord.h"
#include "archive/importlock.h"
#include "common/atomicfiles.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "common/filereading.h"
#include "common/messages.h"
#include "common/pathutils.h"
#include "common/version.h"
#include "config/config.h"
#include "document/downloadflow.h"
#include "document/ecbfile.h"
#include "reports/dailyreportformatter.h"
#include "reports/fmfolder.h"
#include "reports/reportrange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cstring>

namespace velmor {

namespace {

// The final status text once a listing of card files has ended.
const QString kEnd = QStringLiteral("Koniec");

// Clears a flag when the scope ends, also by an exception.
class FlagGuard
{
public:
    // Sets the flag on construction and clears it in the destructor, so the flag is false after
    // the scope however it is left. It does not restore an earlier value.
    explicit FlagGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
};

} // namespace

// ---------------------------------------------------------------- free helpers

namespace {

// The plain text; raises velmor::Exception when the file cannot be read.
QString plainFileText(const QString &fileName)
{
    QByteArray bytes = ReadWholeFile(fileName, MaxDocumentFileSize);
    // CR LF to LF in one pass, a line at a time: a folder's "range.txt" runs to megabytes.
    char *const begin = bytes.data();
    // Converts in place: out never runs ahead of in, so memmove only overwrites bytes already
    // consumed.
    const char *const end = begin + bytes.size();
    char *out = begin;
    const char *in = begin;
    // Each pass copies the run up to the next CR. A CR followed by LF is dropped, while a lone CR,
    // including one at the very end, is kept. For example, "a\r\nb\rc" becomes "a\nb\rc".
    while (in < end) {
        const char *cr = static_cast<const char *>(std::memchr(in, '\r', size_t(end - in)));
        const char *stop = cr ? cr : end;
        std::memmove(out, in, size_t(stop - in));
        out += stop - in;
        in = stop;
        if (cr) {
            if (cr + 1 == end || cr[1] != '\n')
                *out++ = '\r';
            ++in;
        }
    }
    // The buffer only shrinks, so truncating to the written length drops the leftover tail.
    bytes.truncate(out - begin);
    return fromCp1250(bytes);
}

} // namespace

QString ReadPlainFileText(const QString &fileName)
{
    // An unreadable file gives an empty text instead of an error; only velmor::Exception is
    // caught.
    try {
        return plainFileText(fileName);
    } catch (const Exception &) {
        return QString();
    }
}

QString PreviewFileText(const QString &fileName, const QString &deviceName, const TPrintoutFilter &filter)
{
    // The CorvaTaxiE device and a missing filter both skip the extractor and show the raw text.
    if (filter && deviceName != QLatin1String("CorvaTaxiE")) {
        try {
            const QStringList lines = filter(fileName);
            QStringList shown;
            for (const QString &line : lines) {
                const QString head = line.left(8);
                // Lines whose first eight characters are one of these two codes are left out of
                // the preview; all other lines keep their order.
                if (head == QLatin1String("42000000") || head == QLatin1String("40000000"))
                    continue;
                shown << line;
            }
            return shown.join(QLatin1Char('\n'));
        } catch (const std::exception &) {
            // A file the extractor cannot read is shown as it is.
        }
    }
    // Also reached when the filter threw; errors reading the file here go to the caller.
    return plainFileText(fileName);
}

int FileNumberOf(const QString &fileName)
{
    // The number comes from the first four characters of the name: "0003.txt" gives 3, while
    // "abcd.txt" gives -1. Callers skip numbers below 1.
    const QString head = QFileInfo(fileName).fileName().left(4);
    bool ok = false;
    const int n = head.toInt(&ok, 10);
    return ok ? n : -1;
}

// ---------------------------------------------------------------- TPrintoutsData

TPrintoutsData::TPrintoutsData(TConfig &config, IOperatorPrompt &prompt, TLogger *log)
    : m_config(config), m_prompt(prompt), m_log(log), FDailyReportFormatter(std::make_unique<TDailyReportFormatter>())
{
    m_cardList = CardListEntries(0);
}

TPrintoutsData::~TPrintoutsData() = default;

void TPrintoutsData::AddDownloadFlow(IDownloadFlow *flow)
{
    // A null flow or one already added is ignored, so each flow appears once.
    if (flow && !m_flows.contains(flow))
        m_flows.append(flow);
}

IDownloadFlow *TPrintoutsData::flowFor(TSourceTypes source) const
{
    // The first registered flow that serves the source wins, so registration order decides between
    // overlapping flows.
    for (IDownloadFlow *flow : m_flows)
        if (flow->Serves(source))
            return flow;
    return nullptr;
}

IDownloadFlow &TPrintoutsData::requireFlow(TSourceTypes source) const
{
    IDownloadFlow *flow = flowFor(source);
    if (!flow)
        throw Exception(QStringLiteral("Pobieranie danych z tego urządzenia nie jest jeszcze dostępne."));
    return *flow;
}

void TPrintoutsData::log(const QString &label, const QString &text)
{
    if (m_log)
        m_log->Log(label, text);
}

void TPrintoutsData::UpdateStatus(const QString &fileName, const QString &text, int retryCount)
{
    if (OnUpdateStatus)
        OnUpdateStatus(fileName, text, retryCount);
}

void TPrintoutsData::UpdateProgress(qint64 position, qint64 maximum)
{
    if (OnProgress)
        OnProgress(position, maximum);
}

bool TPrintoutsData::UserCancel()
{
    // A cancel takes effect only after the operator confirms it; with no cancel source set,
    // nothing is ever cancelled.
    if (!m_cancel || !m_cancel->isCancelled())
        return false;
    if (AskYesNo(m_prompt, QStringLiteral("Czy przerwac odczyt?")))
        return true;
    // The operator changed their mind: the request is spent.
    m_cancel->reset();
    return false;
}

QString TPrintoutsData::CreateDataDir(const QByteArray &fiscalNo, bool eCopy, bool fiscal)
{
    // Inside OpenData, every folder made or found here is also locked against another import
    // before the caller writes to it.
    const QString dir = velmor::CreateDataDir(m_log, fiscalNo, eCopy, fiscal, m_config.GetDataPath(), FExternalData);
    if (m_lockFolders)
        lockDeviceFolder(dir);
    return dir;
}

void TPrintoutsData::lockDeviceFolder(const QString &dir)
{
    const QString path = ImportLockPath(dir);
    // A lock already held for this folder is reused, so creating the same folder twice in one
    // OpenData does not wait on itself.
    for (const auto &held : m_importLocks)
        if (held->lockFile() == path)
            return;
    auto lock = std::make_unique<TImportLock>(dir);
    // While another import holds the lock, the wait callback logs the holder and shows a waiting
    // status. The stop callback lets the operator break off the wait through UserCancel.
    const TImportLock::TResult result = lock->acquire(
        ImportLockWaitMs(),
        [this, &lock] {
            log(QStringLiteral("ImportLock"), lock->lockFile() + QStringLiteral(": ") + lock->holder());
            UpdateStatus(QString(), QStringLiteral("Trwa inny import do tego urządzenia - oczekiwanie na jego zakończenie"));
        },
        [this] { return UserCancel(); });
    const QString file = QDir::toNativeSeparators(path);
    switch (result) {
    case TImportLock::TResult::Taken:
        // The lock is held until OpenData's scope guard clears m_importLocks.
        m_importLocks.push_back(std::move(lock));
        return;
    case TImportLock::TResult::Stopped:
        throw EAbort(QStringLiteral("Przerwano"));
    case TImportLock::TResult::Busy:
        throw Exception(QStringLiteral("Trwa inny import do tego urządzenia (plik blokady %1)").arg(file));
    case TImportLock::TResult::Failed:
        // Only an unknown lock error that carries an OS error code becomes a file-write error with
        // its reason; every other failure falls through to the generic message below.
        if (lock->error() == QLockFile::UnknownError && lock->systemError() != 0)
            throw FileWriteError(file, FileErrorReason(lock->systemError()));
        break;
    }
    throw Exception(QStringLiteral("Nie można utworzyć pliku blokady %1").arg(file));
}

// ---------------------------------------------------------------- table

void TPrintoutsData::ClearRows()
{
    m_rows.clear();
    m_currentRow = -1;
}

void TPrintoutsData::AddRow(int printoutNo, const QString &file, TDateTime date)
{
    m_rows.append(MakePrintoutRow(printoutNo, file, date));
    // The first row added becomes the selection, so a filled table always has a current row.
    if (m_currentRow < 0)
        m_currentRow = 0;
}

void TPrintoutsData::RemoveLastRow()
{
    if (m_rows.isEmpty())
        return;
    m_rows.removeLast();
    // Keeps the selection inside the table; removing the only row leaves it at -1.
    if (m_currentRow >= m_rows.size())
        m_currentRow = int(m_rows.size()) - 1;
}

void TPrintoutsData::SetCurrentRow(int row)
{
    // Out-of-range rows are ignored and the selection stays as it was.
    if (row < 0 || row >= m_rows.size())
        return;
    m_currentRow = row;
    // While OpenData is loading, the selection moves without reloading the preview; OpenData shows
    // the file once at its end.
    if (!FLoading)
        ShowFile(m_rows.at(row).File);
}

void TPrintoutsData::ShowFile(const QString &fileName)
{
    try {
        // A file that cannot be read puts the error message in the preview instead.
        m_previewText = PreviewFileText(fileName, FDeviceName, m_filter);
    } catch (const Exception &e) {
        m_previewText = e.message();
    }
}

// ---------------------------------------------------------------- card list

void TPrintoutsData::ResetCardList()
{
    m_cardList = CardListEntries(0);
    m_cardIndex = 0;
}

void TPrintoutsData::RebuildCardList()
{
    m_cardList = CardListEntries(FIDFileReader);
    m_cardIndex = 0;
}

TNumberRange TPrintoutsData::GetNumberRangeForCard(int cardIndex) const
{
    return velmor::GetNumberRangeForCard(FIDFileReader, cardIndex);
}

void TPrintoutsData::SelectCard(int cardIndex)
{
    if (cardIndex < 0 || cardIndex >= m_cardList.size())
        return;
    // Selecting a card lists the archived files within that card's report-number range and
    // rebuilds the range header from them.
    m_cardIndex = cardIndex;
    const TNumberRange range = GetNumberRangeForCard(cardIndex);
    AddExistingFiles(range.From, range.To, FFiscalNo);
    ExtractDataFromFiles();
}

// ---------------------------------------------------------------- OpenData

void TPrintoutsData::OpenData()
{
    log(QStringLiteral("TQorSBPrinoutsForm"), QStringLiteral("OpenData"));
    {
        // Guards are destroyed in reverse order: the locks are released first, then the locking
        // and loading flags are cleared, all before the final preview below runs.
        FlagGuard loading(FLoading);
        // The device folders a download writes stay locked until it has ended, however.
        FlagGuard locking(m_lockFolders);
        const auto released = qScopeGuard([this] { m_importLocks.clear(); });
        // Only SetNewRangeOnly turns this off, when it keeps the archived rows.
        FClearData = true;

        FFiscalNo.clear();
        ResetCardList();
        SetNewData(false);

        FECopy = IsECopySource(FSourceIndex);
        m_caption = FECopy ? QStringLiteral("Pliki kopii elektronicznej") : QStringLiteral("Rekordy pamięci fiskalnej");

        // Runs before ReadFiscalNo, so the number is read with the framing this check decided.
        if (NeedsCheckK17(FSourceIndex))
            if (IDownloadFlow *flow = flowFor(FSourceIndex))
                flow->CheckK17(*this);

        ReadFiscalNo();
        m_caption += QStringLiteral(" - ") + QString::fromLatin1(FFiscalNo);

        // SetNewRangeOnly leaves FullRange true when it finds nothing archived or the source
        // cannot resume, and SetWholeRange then takes over. With archived reports up to 120, it
        // asks for 121 to MaxReportNumber and keeps the old rows.
        if (OnlyNew)
            SetNewRangeOnly();
        if (FullRange)
            SetWholeRange();

        // The range-report page is shown for sources other than electronic copies; FMData forces
        // it on below.
        m_rangeReportPageVisible = !FECopy;

        switch (FSourceIndex) {
        case SDCard:
            OpenDataFromFiles();
            ExtractDataFromFiles();
            break;
        case FMData:
            m_rangeReportPageVisible = true;
            OpenDataFromFMFiles();
            break;
        case SDCardFileTransmission:
            CopyDataFromFiles();
            ExtractDataFromFiles();
            break;
        default:
            runFlowDownload();
            break;
        }
    }
    // Runs after the guards, so loading is over and the locks are released before the preview is
    // read.
    if (!m_rows.isEmpty()) {
        if (m_currentRow < 0)
            m_currentRow = 0;
        ShowFile(m_rows.at(m_currentRow).File);
    }
}

void TPrintoutsData::runFlowDownload()
{
    // The flow fetches the files, then the table is filled according to the source: from text
    // files for card and internal-memory copies, or from a fiscal-memory folder for
    // CorvaTaxiTransmission.
    requireFlow(FSourceIndex).Download(*this);
    switch (FSourceIndex) {
    case SDCardTransmission:
    case CDCardCashTransmission:
    case PrinterInternalCard:
        ExtractDataFromFiles();
        break;
    case CorvaTaxiTransmission:
        OpenDataFromFMFiles();
        break;
    default:
        break;
    }
}

void TPrintoutsData::ReadFiscalNo()
{
    // Reset before the read, so values from an earlier data set do not carry over.
    FNewCalcTax = false;
    FDailyReportVersion = 0;

    QByteArray no;
    if (IsDeviceSource(FSourceIndex)) {
        no = requireFlow(FSourceIndex).ReadUniqueNo(*this).trimmed();
    } else {
        // The folder's own name: "ABC12345.678" (8.3 form on a memory card) is ABC12345678.
        no = UniqueNoFromFolder(DeviceFolder);
    }

    // Copied after the read, so the formatter gets these flags as they stand once the number has
    // been read.
    FDailyReportFormatter->IsFiscal = FIsFiscal;
    FDailyReportFormatter->IsClosed = FIsClosed;

    // Both branches go through the same normalisation before the number is stored and used to find
    // the data folder.
    no = NormalizeUniqueNo(no);
    FFiscalNo = no;
    FDailyReportFormatter->FiscalNo = QString::fromLatin1(no);
}

void TPrintoutsData::SetNewRangeOnly()
{
    FullRange = true;
    if (!SupportsNewRangeOnly(FSourceIndex))
        return;
    // Lists every archived report; the highest valid number found becomes the resume point.
    const int last = AddExistingFiles(0, MaxReportNumber, FFiscalNo);
    if (last > 0) {
        FullRange = false;
        RangeType = rtFromNumber;
        FromNo = last + 1;
        ToNo = MaxReportNumber;
        // The archived files stay listed; the download adds the new ones.
        FClearData = false;
    }
}

void TPrintoutsData::SetWholeRange()
{
    FullRange = true;
    RangeType = rtFromNumber;
    FromNo = 0;
    ToNo = MaxReportNumber;
    // A whole-range download replaces the listed rows.
    FClearData = true;
}

int TPrintoutsData::AddExistingFiles(int fromNo, int toNo, const QByteArray &uniqueNo)
{
    QByteArray no = uniqueNo;
    // Spaces are removed before the number names the folder.
    no.replace(" ", "");
    // Only finds the folder: listing what the archive holds never deletes any of it.
    const QString dir = CreateDataDir(no, FECopy, FIsFiscal || ArchivedInFiscalForm(FSourceIndex));

    const QStringList files = FindFilesOneLevel(dir, QStringLiteral("????.txt"));
    // An empty folder leaves the current rows untouched and reports 0.
    if (files.isEmpty())
        return 0;

    ClearRows();
    int highest = 0;
    for (const QString &file : files) {
        const int n = FileNumberOf(file);
        TReportFileHeader header;
        // An empty file or one cut short is not there: the next download fetches it again.
        if (n <= 0 || !ReadHeaderFromFile(file, header, true) || !ReportFileHoldsItsData(header, QFileInfo(file).size()))
            continue;
        // The highest number counts every valid file, including those outside fromNo..toNo that
        // are not listed.
        highest = std::max(highest, n);
        if (n >= fromNo && n <= toNo)
            AddRow(n, file, GetFileDate(file));
    }
    return highest;
}

// ---------------------------------------------------------------- folders on disk

void TPrintoutsData::OpenDataFromFiles()
{
    const QStringList files = FindFilesOneLevel(DeviceFolder, QStringLiteral("????.txt"));
    if (!files.isEmpty()) {
        if (FClearData)
            ClearRows();
        for (const QString &file : files) {
            // A confirmed cancel stops the listing, and the rows added so far stay.
            if (UserCancel())
                break;
            UpdateStatus(file, file);
            const int n = FileNumberOf(file);
            if (n > 0)
                AddRow(n, file, GetFileDate(file));
        }
    }
    UpdateStatus(QString(), kEnd);
}

void TPrintoutsData::CopyDataFromFiles()
{
    const QStringList files = FindFilesOneLevel(DeviceFolder, QStringLiteral("????.txt"));
    if (!files.isEmpty()) {
        // Card files are archived in the fiscal electronic-copy folder of the number read from the
        // card folder.
        const QString dir = CreateDataDir(FFiscalNo, true, true);
        if (FClearData)
            ClearRows();
        for (const QString &file : files) {
            if (UserCancel())
                break;
            const int n = FileNumberOf(file);
            if (n <= 0)
                continue;
            const QFileInfo source(file);
            const QString target = ResolveInDeviceFolder(dir, source.fileName());
            const QFileInfo targetInfo(target);
            // Opening the archive folder itself: the file is already where it belongs.
            if (!targetInfo.exists() || targetInfo.canonicalFilePath() != source.canonicalFilePath()) {
                WriteArchiveFile(target, ReadWholeFile(file, MaxDocumentFileSize));
                // The copy keeps the card's date, so a later listing of the archive shows it too.
                QFile out(target);
                if (out.open(QIODevice::ReadWrite))
                    out.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
            }
            UpdateStatus(file, file);
            // The row points at the archive copy, not at the card file.
            AddRow(n, target, GetFileDate(file));
        }
    }
    UpdateStatus(QString(), kEnd);
}

void TPrintoutsData::ExtractDataFromFiles()
{
    if (m_rows.isEmpty())
        return;
    try {
        extractDataFromFilesImpl();
    } catch (const Exception &e) {
        // An extraction error is shown, but the rows stay in place.
        ShowError(m_prompt, e.message());
    }
    // The selection returns to the first row after each extraction.
    if (!m_rows.isEmpty())
        m_currentRow = 0;
}

void TPrintoutsData::extractDataFromFilesImpl()
{
    const QString badFiles = QStringLiteral("Błędne pliki");
    TReportFileHeader first;
    if (!ReadHeaderFromFile(m_rows.first().File, first, true))
        throw Exception(badFiles);
    TReportFileHeader last;
    // Only one cut-short last file is dropped; if the new last file also lacks a header, the set
    // counts as bad.
    if (!ReadHeaderFromFile(m_rows.last().File, last, true)) {
        // A last file cut short (a download that stopped half-way) is left out.
        RemoveLastRow();
        if (m_rows.isEmpty() || !ReadHeaderFromFile(m_rows.last().File, last, true))
            throw Exception(badFiles);
    }

    TDailyReportFormatter &f = *FDailyReportFormatter;
    f.SkipInvoiceIfEmpty = last.Device.contains(QLatin1String("QZ E"));
    // The search caption runs from the first file's first printout to the last file's last
    // printout.
    m_searchRangeCaption = QStringLiteral("  Zakres nr wydruku (%1 - %2)").arg(first.FirstPrintout).arg(last.LastPrintout);

    RangeType = rtFromNumber;
    // The range now follows the listed files, overriding any range set before. For example, it
    // becomes reports 15 to 42 when those are the first and last rows.
    FromNo = first.ReportNo;
    ToNo = last.ReportNo;
    FFirstTaxRate = true;

    f.Init();
    f.AddTotals = true;
    f.AddInvoice = first.DeviceType.contains(QLatin1String("FV"));
    f.PharmacyVersion = first.DeviceType.contains(QLatin1String("AE"));
    // The new tax calculation is chosen when the first file's version reaches 1.00.100.
    f.NewTaxCalc = TVersion::fromString(first.Version) >= TVersion::fromString(QStringLiteral("1.00.100"));
    f.ResetFullDateFormat = true;
    f.DailyReportVersion = 0;
    AddRangeHeader(f, NumberRange(FromNo, ToNo));
}

void TPrintoutsData::OpenDataFromFMFiles()
{
    // Three error kinds are shown differently: a write failure as it is, a folder error with its
    // detail, and anything else behind a general open-failure message.
    try {
        openDataFromFMFilesImpl();
    } catch (const EFileWriteError &e) {
        ShowError(m_prompt, e.message()); // the folder opened; its texts could not be written
    } catch (const EFMFolderError &e) {
        ShowError(m_prompt, e.message() + QStringLiteral(": ") + e.Detail());
    } catch (const Exception &e) {
        ShowError(m_prompt, QStringLiteral("Otwarcie katalogu pamięci fiskalnej nie powiodło się: ") + e.message());
    }
}

void TPrintoutsData::openDataFromFMFilesImpl()
{
    TDailyReportFormatter &f = *FDailyReportFormatter;
    const TFMFolderContents folder = LoadFMFolder(DeviceFolder, f);
    // A folder with no record files changes nothing, not even the range or the rows.
    if (folder.Files.isEmpty())
        return;
    RangeType = rtFromNumber;
    FromNo = folder.MinReportNo;
    ToNo = folder.MaxReportNo;

    if (FClearData)
        ClearRows();
    for (const TFMFolderRow &row : folder.Rows)
        AddRow(row.PrintoutNo, row.File, row.Date);

    // Only a complete folder has its texts saved and its range report read back from the saved
    // file.
    if (folder.Skipped.isEmpty()) {
        f.SaveAll(WithSeparator(DeviceFolder), m_viewType == 0);
        m_rangeReportText = ReadPlainFileText(f.ReportFileName());
        return;
    }
    // The folder's texts were made from every record; what the rest gives is shown, never
    // saved over them (a missing rate change would change every later daily text).
    f.SetReportFileName(QString());
    // With the report file name cleared, the periodical report is built into the formatter's
    // lines, which are then copied into the range-report text.
    f.PeriodicalReport(TReportRange(), m_viewType == 0);
    m_rangeReportText.clear();
    for (const QString &line : f.Lines())
        m_rangeReportText += line + QLatin1Char('\n');
    ShowError(m_prompt, SkippedRecordFilesText(folder.Skipped, 10));
}

// ---------------------------------------------------------------- preview, saving, records

std::optional<int> TPrintoutsData::PreviewCaretPosition(const TPrintoutRow &row)
{
    if (!row.StartLine)
        return std::nullopt;
    return *row.StartLine * 45;
}

void TPrintoutsData::SaveToFile(const QString &fileName, TDocumentPage page) const
{
    QString text;
    switch (page) {
    case dpFiles:
        text = m_previewText;
        break;
    case dpRangeReport:
        text = m_rangeReportText;
        break;
    case dpSearch:
        // The search page has nothing to save, so no file is written.
        return;
    }
    // Saved files get CR LF line ends and code page 1250, the reverse of what plainFileText reads.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    WriteArchiveFile(fileName, toCp1250(text));
}

void TPrintoutsData::AddRecord(RFMRecord record)
{
    if (record.RecordType == fmrtPTUChange) {
        // A rate change is registered as a tax change and also added as a record. It clears
        // FFirstTaxRate, which extractDataFromFilesImpl sets back to true.
        FFirstTaxRate = false;
        FDailyReportFormatter->AddTaxChange(record);
    }
    FDailyReportFormatter->Add(record);
}

// ---------------------------------------------------------------- single files

void TPrintoutsData::OpenFile(const QString &fileName)
{
    // A single file opened directly is listed as row 1, with the current time as its date.
    FDumpFile = true;
    AddRow(1, fileName, TDateTime::now());
}

void TPrintoutsData::OpenECBFile(const QString &fileName)
{
    try {
        const QByteArray text = ConvertECBToText(ReadWholeFile(fileName, MaxDocumentFileSize));
        // The converted text is written to the root of the data path under the ECB file's base
        // name with ".txt"; for example, "day.ecb" gives "day.txt".
        const QString target = WithSeparator(m_config.GetDataPath()) + QFileInfo(fileName).completeBaseName() +
                               QStringLiteral(".txt");
        WriteArchiveFile(target, text);
        FDumpFile = true;
        AddRow(1, target, TDateTime::now());
    } catch (const Exception &e) {
        // Conversion and write errors are shown, and no row is added.
        ShowError(m_prompt, e.message());
    }
}

} // namespace velmor
