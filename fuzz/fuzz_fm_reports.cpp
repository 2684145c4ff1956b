// Decoded ".fmr" records driven through the daily and periodic report formatters, the way a
// fiscal-memory folder is opened: rate changes applied, every record up to the last daily
// report added, then the periodic report and the daily report files of the whole range.
// The first byte picks the device's options; the parts after it are record files.
#include "fuzzsplit.h"

#include "archive/fmrecord.h"
#include "common/errors.h"
#include "common/valuehelpers.h"
#include "reports/dailyreportformatter.h"
#include "reports/reportrange.h"
#include "reports/taxtext.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

const QString &outputDir()
{
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

void applyOptions(std::uint8_t bits, velmor::TDailyReportFormatter &f)
{
    static const int widths[] = {40, 42, 44, 48};
    f.LineLen = widths[bits & 3];
    f.TaxiVersion = bits & 4;
    f.PharmacyVersion = bits & 8;
    f.IsClosed = bits & 16;
    f.AddTotals = bits & 32;
    f.NewTaxCalc = bits & 64;
    f.IsFiscal = bits & 128;
    f.NIP = QStringLiteral("1234567890");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    using namespace velmor;
    TDailyReportFormatter formatter;
    applyOptions(data[0], formatter);
    const QList<QByteArray> parts = fuzz::SplitParts(data + 1, size - 1, 64);

    std::vector<std::unique_ptr<TFiscalRecord>> records;
    int minNo = 65535, maxNo = 0;
    qsizetype last = -1;
    try {
        for (const QByteArray &part : parts) {
            RFMRecord rec;
            try {
                DecodeFMRecord(part, rec);
            } catch (const EReadError &) {
                continue;
            }
            if (IsDailyReportType(rec.RecordType)) {
                const int n = StrToIntStrict(RecordText(rec.ReportNumber));
                minNo = qMin(minNo, n);
                maxNo = qMax(maxNo, n);
                last = qsizetype(records.size());
            }
            records.push_back(std::make_unique<TFiscalRecord>(std::move(rec)));
        }
        if (last < 0)
            return 0;
        formatter.Init();
        const TReportRange range = NumberRange(minNo, maxNo);
        AddRangeHeader(formatter, range);
        for (qsizetype i = 0; i <= last; ++i) {
            RFMRecord &rec = records[size_t(i)]->FMRecord;
            if (rec.RecordType == fmrtPTUChange)
                formatter.AddTaxChange(rec);
            formatter.Add(std::move(records[size_t(i)]));
        }
        formatter.SetReportFileName(QDir(outputDir()).filePath(QStringLiteral("range.txt")));
        formatter.PeriodicalReport(range, true);
        formatter.SaveAll(outputDir(), true);
    } catch (const Exception &) {
        // A named refusal (a number that does not convert, a file that cannot be written)
        // is a sound result.
    }
    return 0;
}
