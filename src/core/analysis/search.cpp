/*
 * Turns the operator's criteria into a TSearchRec, then Run walks the file list one file at a
 * time. Each file is read whole and dropped early when its raw bytes cannot hold the searched text
 * or when its header's number and date spans miss the filter's ranges. Otherwise it goes to
 * TDailyReportExtractor, whose hits become result rows for the sink. In dump mode the header test
 * is skipped and each summary the extractor reports is added into m_totals, which Run clears
 * first. Exceptions are caught per file and recorded in the outcome so the walk continues, and
 * TDocumentTextReader later re-reads a row's file to show or print the found document.
 */
#include "search.h"

#include "analysis/dailyreportextractor.h"
#include "analysis/ecopytext.h"
#include "archive/archivelayout.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "common/filereading.h"

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <limits>

namespace velmor {

namespace {

// Open bounds of the header test, as the edits' empty texts count there.
constexpr qint64 kOpenPrintoutTo = 268435455;
constexpr qint64 kOpenDocNoTo = 16777215;

// A range overlaps a file's span when it holds the whole span or one of its bounds lies
// inside the span.
bool SpansOverlap(qint64 from, qint64 to, qint64 first, qint64 last)
{
    // Example: filter 10..20 against span 15..30 fails the first test (20 < 30) and the second (10
    // < 15), but the third holds because 20 lies in 15..30. A filter strictly inside the span,
    // such as 16..18, is caught by the second test.
    return (from <= first && to >= last) || (from >= first && from <= last) || (to >= first && to <= last);
}

// -1 marks an empty edit, as EditNumber returns it. With both edits empty the range sets no limit.
// With one empty, that end is opened to 0 or to openTo before the overlap test, so From 500 with
// an empty To checks 500..openTo.
bool NumberRangeOverlaps(int from, int to, qint64 openTo, qint64 first, qint64 last)
{
    if (from == -1 && to == -1)
        return true;
    return SpansOverlap(from == -1 ? 0 : from, to == -1 ? openTo : to, first, last);
}

// Picks the header span the document-number range is compared against: receipt kinds use the
// receipt numbers, invoice kinds the invoice numbers, and any other type value uses the union of
// both spans.
std::pair<qint64, qint64> DocumentSpan(const TReportFileHeader &h, int documentType)
{
    switch (documentType) {
    case DOC_TYPE_RECEIPT:
    case DOC_TYPE_PHARMACY_RECEIPT:
    case DOC_TYPE_TICKET_RECEIPT:
        return {h.FirstReceipt, h.LastReceipt};
    case DOC_TYPE_INVOICE:
    case DOC_TYPE_PHARMACY_INVOICE:
        return {h.FirstInvoiceNo, h.LastInvoiceNo};
    default:
        return {std::min(h.FirstReceipt, h.FirstInvoiceNo), std::max(h.LastReceipt, h.LastInvoiceNo)};
    }
}

// Dates compare as whole day numbers, so the time part of a bound is dropped here and a file is
// ruled out only when no day of its span can match. A missing bound opens to the fixed earliest or
// latest day.
bool DatesOverlap(const TReportFileHeader &h, const TSearchRec &rec)
{
    if (rec.PrintoutDateFrom.isNull() && rec.PrintoutDateTo.isNull())
        return true;
    static const int earliest = TDateTime::fromDate(QDate(100, 1, 1)).dayNumber();
    static const int latest = TDateTime::fromDate(QDate(9999, 12, 31)).dayNumber();
    const int from = rec.PrintoutDateFrom.isNull() ? earliest : rec.PrintoutDateFrom.dayNumber();
    const int to = rec.PrintoutDateTo.isNull() ? latest : rec.PrintoutDateTo.dayNumber();
    return SpansOverlap(from, to, h.FirstPrintoutDate.dayNumber(), h.LastPrintoutDate.dayNumber());
}

// ParseReportFileHeader reads from a QIODevice, so the bytes already in memory are wrapped in a
// read-only buffer instead of opening the file again.
TReportFileHeader HeaderOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ParseReportFileHeader(buffer);
}

TSearchResultRow MakeRow(const TRcpData &data, int line)
{
    TSearchResultRow row;
    row.PrintoutNo = data.PrintoutNumber;
    row.RCPNo = data.DocumentNumber;
    row.DocumentType = data.DocType;
    row.Type = DocumentTypeText(data.DocType);
    row.Date = data.Date;
    row.File = data.FileName;
    row.StartLine = data.FirstLine;
    row.EndLine = data.LastLine;
    row.Line = line;
    return row;
}

} // namespace

// ---- criteria ----

int EditNumber(const QString &text)
{
    // Spaces are trimmed first, so " 12 " gives 12. Anything toInt rejects, including an empty
    // edit, gives -1, which the range tests read as an open bound. A typed -1 is therefore treated
    // as empty.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : -1;
}

TDateTime BoundDateTime(const std::optional<QDate> &date, const std::optional<QTime> &time)
{
    // Without a valid date the bound is the null TDateTime, which the date tests treat as not set,
    // even when a time was given.
    if (!date || !date->isValid())
        return TDateTime();
    const TDateTime day = TDateTime::fromDate(*date);
    if (!time || !time->isValid())
        return day;
    // The time is added as a fraction of a day: 12:00 gives 43200000 / 86400000 = 0.5 on top of
    // the day's value.
    return TDateTime(day.value() + time->msecsSinceStartOfDay() / 86400000.0);
}

TSearchRec BuildSearchRec(const TSearchCriteria &criteria)
{
    TSearchRec rec;
    rec.PrintoutNoFrom = EditNumber(criteria.PrintoutNoFrom);
    rec.PrintoutNoTo = EditNumber(criteria.PrintoutNoTo);
    rec.DocNoFrom = EditNumber(criteria.DocNoFrom);
    rec.DocNoTo = EditNumber(criteria.DocNoTo);
    rec.DocumentType = criteria.DocumentType;
    rec.Text = criteria.Text;
    rec.PTU = criteria.PTU;
    rec.PrintoutDateFrom = BoundDateTime(criteria.DateFrom, criteria.TimeFrom);
    rec.PrintoutDateTo = BoundDateTime(criteria.DateTo, criteria.TimeTo);
    // Rows whose name is blank after trimming are skipped; the tax symbol may stay blank.
    for (const TItem &item : criteria.Items)
        if (!item.Name.trimmed().isEmpty())
            rec.Items.AddItem(item.Name.trimmed().toUpper(), item.PTU.trimmed().toUpper());
    rec.AllItems = criteria.AllItems;
    rec.HasStorno = criteria.OnlyStorno;
    rec.TaxPayerId = criteria.TaxPayerId;
    return rec;
}

bool SearchesReceipts(int documentType)
{
    // A bit test, so a type that combines a receipt bit with invoice bits counts as a receipt
    // search.
    return (documentType & DOC_TYPE_ALL_RECEIPTS_) != 0;
}

QString NotFoundMessage(int documentType)
{
    return QStringLiteral("Nie znaleziono ") +
           (SearchesReceipts(documentType) ? QStringLiteral("paragonów") : QStringLiteral("faktur")) +
           QStringLiteral(" spełniających zadane kryteria");
}

// ---- which files can hold a match ----

TReportFileHeader DumpFileHeader()
{
    // The upper end is the largest signed 32-bit value, and the earliest date equals the one
    // DatesOverlap opens to. LastPrintoutDate is taken at the moment of the call.
    constexpr int highest = std::numeric_limits<std::int32_t>::max();
    TReportFileHeader h;
    h.FirstPrintout = h.FirstReceipt = h.FirstInvoiceNo = 1;
    h.LastPrintout = h.LastReceipt = h.LastInvoiceNo = highest;
    h.FirstPrintoutDate = TDateTime::fromDate(QDate(100, 1, 1));
    h.LastPrintoutDate = TDateTime::now();
    return h;
}

bool HeaderMayMatch(const TReportFileHeader &header, const TSearchRec &rec)
{
    // Each test can rule the file out on its own. The file stays only when the printout range, the
    // document range for the searched type and the date range all overlap the header's spans.
    if (!NumberRangeOverlaps(rec.PrintoutNoFrom, rec.PrintoutNoTo, kOpenPrintoutTo, header.FirstPrintout,
                             header.LastPrintout))
        return false;
    const auto [firstDoc, lastDoc] = DocumentSpan(header, rec.DocumentType);
    if (!NumberRangeOverlaps(rec.DocNoFrom, rec.DocNoTo, kOpenDocNoTo, firstDoc, lastDoc))
        return false;
    return DatesOverlap(header, rec);
}

bool UsesHeaderRanges(const TSearchRec &rec)
{
    // Text, goods and type criteria are not in the header, so when none of these six bounds is set
    // the header test is skipped entirely.
    return rec.PrintoutNoFrom != -1 || rec.PrintoutNoTo != -1 || rec.DocNoFrom != -1 || rec.DocNoTo != -1 ||
           !rec.PrintoutDateFrom.isNull() || !rec.PrintoutDateTo.isNull();
}

TRawTextTest::TRawTextTest(const QString &text)
{
    // With empty text m_active stays false, so MayHold passes every file without scanning.
    if (text.isEmpty())
        return;
    m_encoded = toCp1250(text);
    // The test is used only when the text survives a round trip through Windows-1250. Text with
    // characters that have no form there is never used to rule a file out.
    m_active = fromCp1250(m_encoded) == text;
}

bool TRawTextTest::MayHold(const QByteArray &bytes) const
{
    // memmem outruns the general matchers on long files several times over.
    return !m_active || ::memmem(bytes.constData(), size_t(bytes.size()), m_encoded.constData(),
                                 size_t(m_encoded.size())) != nullptr;
}

// ---- totals of a single-file data set ----

TFileTotals::TFileTotals()
{
    // Every rate starts at -1 units, the mark of a letter no document carried. CalcFileTotals
    // replaces it only with rates that are not -1.
    TaxRates.fill(Currency::fromUnits(-1));
}

void TFileTotals::Clear()
{
    // TaxRates is not reset, so rates seen in an earlier Run stay until a later document carries
    // that letter.
    Taxes.fill(Currency());
    TotalsInTax.fill(Currency());
    FileTotal = FileTaxTotal = Currency();
    FirstReceiptNo = LastReceiptNo = 0;
    FirstReceiptDate = LastReceiptDate = TDateTime();
}

void TFileTotals::AddHit(const TRcpData &data)
{
    if (data.DocumentNumber == 0)
        return;
    // The first numbered hit in walk order sets the first number and date, while the last is the
    // largest number seen. With hits 7, 5, 9 the first is 7 and the last is 9; hits numbered 0 are
    // left out above.
    if (FirstReceiptNo == 0) {
        FirstReceiptNo = data.DocumentNumber;
        FirstReceiptDate = data.Date;
    }
    if (data.DocumentNumber > LastReceiptNo) {
        LastReceiptNo = data.DocumentNumber;
        LastReceiptDate = data.Date;
    }
}

void TFileTotals::CalcFileTotals(const TReceipt &receipt)
{
    const Currency unset = Currency::fromUnits(-1);
    // Sums are added per tax letter, and a rate is overwritten by each later receipt that carries
    // it, so the last such receipt's rate wins.
    for (size_t i = 0; i < Taxes.size(); ++i) {
        Taxes[i] += receipt.Taxes[i];
        TotalsInTax[i] += receipt.SaleInPTU[i];
        if (receipt.TaxRates[i] != unset)
            TaxRates[i] = receipt.TaxRates[i];
    }
    FileTotal += receipt.Total;
    FileTaxTotal += receipt.TotalTax;
}

// ---- the search ----

QString SearchStatusText(const TSearchOutcome &outcome)
{
    // FilesWalked counts files that raised no error, including those ruled out by the quick tests,
    // so it falls short of FilesListed after errors or a stop.
    QString text = QStringLiteral("Przeszukano plików: %1, znalezione wiersze: %2")
                       .arg(outcome.FilesWalked)
                       .arg(outcome.Hits);
    if (!outcome.Errors.isEmpty())
        text += QStringLiteral(", nieodczytane pliki: %1").arg(outcome.Errors.size());
    if (outcome.Cancelled)
        text += QStringLiteral(", przerwano");
    return text;
}

TSearchOutcome TReceiptSearch::Run(const QStringList &files, const TSearchRec &searchRec, const RowSink &sink)
{
    TSearchOutcome outcome;
    outcome.FilesListed = int(files.size());
    m_totals.Clear();
    const TRawTextTest rawText(searchRec.Text);
    for (int i = 0; i < files.size(); ++i) {
        // The token is polled only before each file, so a stop takes effect between files and a
        // file already being walked is finished.
        if (m_cancel && m_cancel->isCancelled()) {
            outcome.Cancelled = true;
            break;
        }
        if (m_progress)
            m_progress(i, int(files.size()), files.at(i));
        // searchFile reports failure only by appending to Errors, so comparing the count before
        // and after is how a file is judged walked.
        const qsizetype errors = outcome.Errors.size();
        searchFile(files.at(i), searchRec, rawText, sink, outcome);
        if (outcome.Errors.size() == errors)
            ++outcome.FilesWalked;
    }
    // A final report at position equal to maximum, with an empty name, marks completion; a
    // cancelled run gets no such report.
    if (m_progress && !outcome.Cancelled)
        m_progress(int(files.size()), int(files.size()), QString());
    return outcome;
}

TSearchOutcome TReceiptSearch::Run(const QStringList &files, const TSearchRec &searchRec, TSearchResults &results)
{
    results.Clear();
    return Run(files, searchRec, [&results](const TSearchResultRow &row) { results.Append(row); });
}

void TReceiptSearch::searchFile(const QString &fileName, const TSearchRec &searchRec, const TRawTextTest &rawText,
                                const RowSink &sink, TSearchOutcome &outcome)
{
    try {
        const QByteArray bytes = ReadWholeFile(fileName, MaxDocumentFileSize);
        // Nothing in a file without the searched text can be reported; the test on the raw
        // bytes is the cheapest, so it comes first.
        if (!rawText.MayHold(bytes))
            return;
        // Cache-memory files get no header, so the header test cannot apply and the line reader is
        // given true as its second argument, as when a header reports attributes.
        const bool cacheFile = IsCacheMemory(fileName);
        // The header is read once, for the ranges and for the line layout.
        std::optional<TReportFileHeader> header;
        if (!cacheFile)
            header = HeaderOf(bytes);
        // In dump mode the header test is skipped even when a header was parsed.
        if (!m_dumpFile && header && UsesHeaderRanges(searchRec) && !HeaderMayMatch(*header, searchRec))
            return;

        TDailyReportExtractor extractor({}, m_fs);
        extractor.SetLines(fileName, TECopyLines(bytes, !header || HeaderHasAttributes(*header)));
        TReceipt receipt;
        // Each hit updates the totals' number range, then the hit count, then the sink, while the
        // file is still being walked.
        const TAddRcpData onHit = [&](const TRcpData &data, int line) {
            m_totals.AddHit(data);
            ++outcome.Hits;
            sink(MakeRow(data, line));
        };
        TAddRcpSummary onSummary;
        if (m_dumpFile)
            onSummary = [this](TReceipt &r) { m_totals.CalcFileTotals(r); };
        const TReceiptWalkResult walk = extractor.ExtractReceipt(searchRec, fileName, onSummary, onHit, receipt);
        // An incomplete document is listed without adding an error, so the file still counts as
        // walked.
        if (walk.Incomplete)
            outcome.Incomplete.append({fileName, walk.IncompleteFirstLine, walk.IncompletePrintoutNo});
    } catch (const Exception &e) {
        outcome.Errors.append({fileName, e.message()});
    } catch (const std::exception &e) {
        outcome.Errors.append({fileName, QString::fromLocal8Bit(e.what())});
    }
}

// ---- document text ----

const QStringList *TDocumentTextReader::fileLines(const QString &fileName)
{
    // Only the last file is kept: consecutive rows of one file reuse its lines, while alternating
    // files reload each time. A failed read is kept too, so the same file is not retried until
    // another file is asked for.
    if (fileName != m_fileName) {
        m_fileName = fileName;
        m_lines.clear();
        try {
            m_lines = TDailyReportExtractor::FilterECopyFile(fileName, true, true);
            m_readable = true;
        } catch (const std::exception &) {
            m_readable = false;
        }
    }
    return m_readable ? &m_lines : nullptr;
}

TDocumentView TDocumentTextReader::View(const TSearchResultRow &row)
{
    TDocumentView view;
    // Rows with no file, a negative start or an end before the start are rejected before the file
    // is touched.
    if (row.File.isEmpty() || row.StartLine < 0 || row.EndLine < row.StartLine)
        return view;
    const QStringList *lines = fileLines(row.File);
    // An end line past the file's current lines, as after the file changed, gives an empty view
    // instead of reading out of range.
    if (!lines || row.EndLine >= lines->size())
        return view;
    for (int i = row.StartLine; i <= row.EndLine; ++i) {
        const QString &line = lines->at(i);
        if (IsHiddenLine(line))
            continue;
        if (i == row.Line)
            view.HitIndex = int(view.Lines.size());
        view.Lines.append(ClearMarkers(line));
    }
    // Unlike HitIndex, this counts hidden lines too: the same example gives 6 - 2 = 4. It is 0
    // when the hit lies before the start.
    view.ScrollLines = std::max(0, row.Line - row.StartLine);
    return view;
}

void TDocumentTextReader::ExtractDocument(const TSearchResultRow &row, QStringList &lines)
{
    // Appends rather than replaces, so several documents can be collected into one list.
    lines += View(row).Lines;
}

QStringList GetAllSearchResults(const TSearchResults &results)
{
    QStringList lines;
    TDocumentTextReader reader;
    std::optional<int> lastPrintout;
    for (const TSearchResultRow &row : results.Rows()) {
        // Only a change of printout number starts a new document, so adjacent rows of one printout
        // print once. The same printout appearing again after another one prints again, and Rows()
        // applies the cancelled filter first.
        if (lastPrintout == row.PrintoutNo)
            continue;
        lastPrintout = row.PrintoutNo;
        reader.ExtractDocument(row, lines);
        lines.append(QString());
    }
    return lines;
}

} // namespace velmor
