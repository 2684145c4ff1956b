#pragma once
// Reads the text of one electronic-copy printout file: the daily report at its end rebuilt
// into fiscal-memory records, single facts (unique number, daily hash number, one
// printout's text), and the walk over its receipts and invoices.
//
// One extractor serves one operation; it caches the filtered lines of the last file it read
// and nothing else, so a search over many files holds one file at a time. The cache is the
// compact line list the receipt walk reads; the string list of LoadFile is made from it
// only when asked for.

#include "analysis/ecopytext.h"
#include "analysis/receipt.h"
#include "archive/fmrecord.h"
#include "common/formatsettings.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velmor {

using TAddRecord = std::function<void(const RFMRecord &record)>;

class TDailyReportExtractor
{
public:
    explicit TDailyReportExtractor(TAddRecord addRecord = {},
                                   const TFormatSettings &fs = TFormatSettings::system());

    // A new line list of the file (see FilterECopyBytes). Raises velmor::Exception when the
    // file cannot be read or its header is not readable.
    static QStringList FilterECopyFile(const QString &fileName, bool withMarkers, bool withOnCopyOnly);

    // The cached lines of the file, reloaded (no marker cleaning, hidden lines as text) only
    // for another file name.
    const QStringList &LoadFile(const QString &fileName);
    // Puts lines already filtered into the cache under a name (no file is read).
    void SetLines(const QString &fileName, QStringList lines);
    void SetLines(const QString &fileName, TECopyLines lines);

    // The daily report at the end of the file as a record; the records it implies (tax-rate
    // change, currency change, RAM resets, end of fiscal mode) go to the callback first.
    // Raises velmor::Exception("Błędny format pliku") when there is no daily report.
    RFMRecord Parse(const QString &fileName, bool firstFile);
    // The daily report's printout text, lines joined with CR LF. Raises as Parse.
    QString ParseDailyReportText(const QString &fileName);
    // Empty when not found.
    QString ExtractSerialNumber(const QString &fileName);
    QString ExtractDailyHashNumber(const QString &fileName);
    // One printout's text from firstLine to two lines above its "»" line, each line ended by
    // CR LF; empty without such a line or for a reversed range.
    QString ExtractReceiptText(const QString &fileName, int firstLine, int lastLine);
    // 1-based position of sub in s, 0 when absent.
    static int StrContain(const QString &sub, const QString &s);

    // Walks the file's receipts and invoices and reports those that pass the filter. The
    // receipt is the caller's work object; `lines`, when given, receives the lines of the
    // documents entered. Lines outside the file read as empty. Raises EConvertError, naming
    // the line, for a document start without a printout number or an item without a quantity.
    // The figures of a document (item totals, tax figures, totals, hash) are read only when
    // they are handed on: to the summary callback, or in the receipt OneDocMode stops with.
    // A walk for hits alone leaves them out; its hits are the same.
    TReceiptWalkResult ExtractReceipt(const TSearchRec &searchRec, const QString &fileName,
                                      const TAddRcpSummary &addRcpSummary, const TAddRcpData &addRcpData,
                                      TReceipt &receipt, QStringList *lines = nullptr);

    // Spreads an amount (a discount when negative) over the items in proportion to their
    // totals, settling the rounding leftover by 0.01 steps.
    static void ApplyReceiptDiscount(TReceipt &receipt, Currency amount);

    // Printout width measured by the last location of a daily report.
    int LineLen() const { return FLineLen; }
    // 0 for the older daily report layout, 1 when it holds the first and last sale times.
    int DailyReportVersion = 0;

private:
    int LocateDailyReport();
    // The cached lines of the file in compact form, reloaded only for another file name.
    const TECopyLines &LoadCompact(const QString &fileName);
    void ReadFile(const QString &fileName);

    TAddRecord FAddRecord;
    TFormatSettings FFormat;
    QString FFileNameLoaded;
    // The cache in either form or both; a form is made from the other when first needed.
    QStringList FLines;
    TECopyLines FCompact;
    bool FHaveLines = false;
    bool FHaveCompact = false;
    bool FLoaded = false;
    int FLineLen = 0;
};

} // namespace velmor
