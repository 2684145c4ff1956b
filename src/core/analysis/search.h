#pragma once
// The receipt and invoice search over the printout files of a data set: the operator's
// criteria turned into a search filter, the header test that spares reading files that
// cannot hold a match, the walk of each remaining file, and the totals a single-file data
// set shows. Files are handled one at a time, so memory does not grow with their number.

#include "analysis/receipt.h"
#include "analysis/searchresults.h"
#include "archive/fileheader.h"
#include "common/cancel.h"
#include "common/formatsettings.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>

namespace velmor {

// The search controls as the operator set them. Number bounds are the edit texts; a date
// bound is set only with its date, and its time counts only when given.
struct TSearchCriteria
{
    QString PrintoutNoFrom, PrintoutNoTo;
    QString DocNoFrom, DocNoTo;
    int DocumentType = DOC_TYPE_ANY;
    QString Text;
    QString PTU;
    std::optional<QDate> DateFrom, DateTo;
    std::optional<QTime> TimeFrom, TimeTo;
    // The goods grid rows as typed (name, tax symbol); empty names are left out.
    QList<TItem> Items;
    bool AllItems = false;
    bool OnlyStorno = false;
    bool TaxPayerId = false;
    TCancelledFilter CancelledFilter = TCancelledFilter::ShowAll;
};

// An edit's number: -1 when empty or not a number.
int EditNumber(const QString &text);
// The date bound of a date box and its time box; null without a date.
TDateTime BoundDateTime(const std::optional<QDate> &date, const std::optional<QTime> &time);
// The walk's filter for the criteria (goods upper-cased, no one-document mode).
TSearchRec BuildSearchRec(const TSearchCriteria &criteria);
// Whether the searched type includes a receipt kind.
bool SearchesReceipts(int documentType);
// "Nie znaleziono paragonów spełniających zadane kryteria" or the same for invoices.
QString NotFoundMessage(int documentType);

// The header a single-file data set is taken to have: every number from 1 to the largest
// 32-bit value, printout dates from the earliest date to now.
TReportFileHeader DumpFileHeader();
// Whether every range the filter sets overlaps what the file's header says it holds.
bool HeaderMayMatch(const TReportFileHeader &header, const TSearchRec &searchRec);
// Whether the filter sets a number or date range that the file header can rule out.
bool UsesHeaderRanges(const TSearchRec &searchRec);

// Whether the raw bytes of a file can hold the filter's text at all: a line that holds the
// text holds its Windows-1250 bytes. A text that has no exact Windows-1250 form is never
// ruled out here.
class TRawTextTest
{
public:
    explicit TRawTextTest(const QString &text);
    bool MayHold(const QByteArray &bytes) const;

private:
    QByteArray m_encoded;
    bool m_active = false;
};

// What a single-file data set sums over the documents found.
struct TFileTotals
{
    TTaxAmounts Taxes{};
    TTaxAmounts TotalsInTax{};
    TTaxAmounts TaxRates; // -1 for a letter no document carried
    Currency FileTotal;
    Currency FileTaxTotal;
    int FirstReceiptNo = 0;
    int LastReceiptNo = 0;
    TDateTime FirstReceiptDate;
    TDateTime LastReceiptDate;

    TFileTotals();
    // Sums and receipt numbers back to zero; the rates stay as the last search left them.
    void Clear();
    // Notes the number and date of a found document.
    void AddHit(const TRcpData &data);
    // Adds one document. A letter's rate comes from the documents that carry that letter.
    void CalcFileTotals(const TReceipt &receipt);
};

// One file the search could not read, or read only in part.
struct TSearchFileError
{
    QString File;
    QString Message;
};

// A document cut off by the end of its file.
struct TIncompleteDocument
{
    QString File;
    int FirstLine = -1;
    int PrintoutNo = 0;
};

struct TSearchOutcome
{
    int FilesListed = 0;
    int FilesWalked = 0; // searched to the end, or ruled out by the quick tests
    int Hits = 0;
    QList<TSearchFileError> Errors;
    QList<TIncompleteDocument> Incomplete;
    bool Cancelled = false;
};

// "Przeszukano plików: N, znalezione wiersze: M", with the unread files and a stop, for a
// status line.
QString SearchStatusText(const TSearchOutcome &outcome);

class TReceiptSearch
{
public:
    using RowSink = std::function<void(const TSearchResultRow &row)>;
    using ProgressCallback = std::function<void(int position, int maximum, const QString &fileName)>;

    explicit TReceiptSearch(const TFormatSettings &fs = TFormatSettings::system()) : m_fs(fs) {}

    // Polled before every file.
    void SetCancelToken(const CancelToken *token) { m_cancel = token; }
    void SetProgress(ProgressCallback progress) { m_progress = std::move(progress); }
    // A single-file data set (a cache file or an opened dump): no header test, and the
    // documents found are summed into Totals().
    void SetDumpFile(bool on) { m_dumpFile = on; }

    // Walks the files in the given order and hands every hit to the sink. A file that
    // cannot be read, or whose walk fails, is named in the outcome and the search goes on.
    TSearchOutcome Run(const QStringList &files, const TSearchRec &searchRec, const RowSink &sink);
    // The same into a result table, which is cleared first.
    TSearchOutcome Run(const QStringList &files, const TSearchRec &searchRec, TSearchResults &results);

    const TFileTotals &Totals() const { return m_totals; }

private:
    void searchFile(const QString &fileName, const TSearchRec &searchRec, const TRawTextTest &rawText,
                    const RowSink &sink, TSearchOutcome &outcome);

    TFormatSettings m_fs;
    const CancelToken *m_cancel = nullptr;
    ProgressCallback m_progress;
    bool m_dumpFile = false;
    TFileTotals m_totals;
};

// ---- document text of the results ----

// What the preview shows of a result: its document's lines with markers cleaned and hidden
// lines left out, the hit among them, and how far the view scrolls.
struct TDocumentView
{
    QStringList Lines;
    int HitIndex = -1; // index into Lines, -1 when the hit is a hidden line
    int ScrollLines = 0;
};

// Reads the files of results one at a time and keeps the last one.
class TDocumentTextReader
{
public:
    // Empty when the row's line range does not fit its file (the file changed) or the file
    // cannot be read.
    TDocumentView View(const TSearchResultRow &row);
    // ExtractDocument: the document's lines appended to `lines`.
    void ExtractDocument(const TSearchResultRow &row, QStringList &lines);

private:
    const QStringList *fileLines(const QString &fileName);

    QString m_fileName;
    QStringList m_lines;
    bool m_readable = false;
};

// The text of every found document once, in the table's order with its filter, each
// followed by an empty line: what "all results" prints.
QStringList GetAllSearchResults(const TSearchResults &results);

} // namespace velmor
