/*
 * Fills the receipt and report check windows from an archived electronic-copy file.
 * FoundDocumentCheck reads the file's header to reject a damaged file and learn its version. It
 * then has the daily report extractor search for the single document of the given printout number,
 * keeping the first data handed back, and the version picks grid or text mode. DailyReportCheck
 * takes the serial number and daily hash from the file and pairs them with either the parsed
 * report text or its record.
 */
#include "verify/documentcheck.h"

#include "analysis/dailyreportextractor.h"
#include "verify/filecheck.h"

namespace velmor {

QString DocumentNotFoundMessage()
{
    return QStringLiteral("Nie znaleziono paragonu spełniającego zadane kryteria");
}

std::optional<TReceiptCheckInput> FoundDocumentCheck(const QString &fileName, int printoutNo,
                                                     const TFormatSettings &fs)
{
    TReportFileHeader header;
    // The header both rejects an unreadable file and supplies ECopyVersion, which chooses the mode
    // further down.
    if (!ReadHeaderFromFile(fileName, header, true))
        throw Exception(BadFileMessage());
    TSearchRec rec;
    // The search range is the one printout number, of any document type, in one-document mode.
    rec.PrintoutNoFrom = printoutNo;
    rec.PrintoutNoTo = printoutNo;
    rec.DocumentType = DOC_TYPE_ANY;
    rec.OneDocMode = true;
    TDailyReportExtractor extractor({}, fs);
    std::optional<TRcpData> found;
    TReceipt receipt;
    // Only the first data handed to the callback are kept; any later call is ignored.
    const auto addData = [&found](const TRcpData &data, int) {
        if (!found)
            found = data;
    };
    extractor.ExtractReceipt(rec, fileName, {}, addData, receipt);
    // No data, or data of another printout number, both count as not found.
    if (!found || found->PrintoutNumber != printoutNo)
        return std::nullopt;
    if (!DailyReportCheckedAsText(header.ECopyVersion))
        return ReceiptCheckInput(receipt);
    // The printout text is cut from the file between the found document's first and last lines.
    return ReceiptCheckInput(receipt, extractor.ExtractReceiptText(fileName, found->FirstLine, found->LastLine));
}

TReportCheckInput DailyReportCheck(const QString &fileName, bool textMode, const TFormatSettings &fs)
{
    TDailyReportExtractor extractor({}, fs);
    const QString uniqueNo = extractor.ExtractSerialNumber(fileName);
    const QString hash = extractor.ExtractDailyHashNumber(fileName);
    if (textMode)
        return ReportCheckInput(extractor.ParseDailyReportText(fileName), uniqueNo, hash);
    return ReportCheckInput(extractor.Parse(fileName, true), uniqueNo, hash, fs);
}

} // namespace velmor
