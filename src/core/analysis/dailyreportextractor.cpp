#include "dailyreportextractor.h"

namespace velmor {

TDailyReportExtractor::TDailyReportExtractor(TAddRecord addRecord, const TFormatSettings &fs)
    : FAddRecord(std::move(addRecord)), FFormat(fs)
{
}
QStringList TDailyReportExtractor::FilterECopyFile(const QString &, bool, bool) { return {}; }
const QStringList &TDailyReportExtractor::LoadFile(const QString &) { return FLines; }
void TDailyReportExtractor::SetLines(const QString &fileName, QStringList lines)
{
    FFileNameLoaded = fileName;
    FLines = std::move(lines);
    FLoaded = true;
}
RFMRecord TDailyReportExtractor::Parse(const QString &, bool) { return {}; }
QString TDailyReportExtractor::ParseDailyReportText(const QString &) { return {}; }
QString TDailyReportExtractor::ExtractSerialNumber(const QString &) { return {}; }
QString TDailyReportExtractor::ExtractDailyHashNumber(const QString &) { return {}; }
QString TDailyReportExtractor::ExtractReceiptText(const QString &, int, int) { return {}; }
int TDailyReportExtractor::StrContain(const QString &sub, const QString &s) { return int(s.indexOf(sub)) + 1; }
TReceiptWalkResult TDailyReportExtractor::ExtractReceipt(const TSearchRec &, const QString &, const TAddRcpSummary &,
                                                         const TAddRcpData &, TReceipt &, QStringList *)
{
    return {};
}
void TDailyReportExtractor::ApplyReceiptDiscount(TReceipt &, Currency) {}
int TDailyReportExtractor::LocateDailyReport() { return -1; }

} // namespace velmor
