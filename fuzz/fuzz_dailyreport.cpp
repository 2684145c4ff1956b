// Daily report extraction on arbitrary bytes taken as the lines of a printout file: every
// input gives records or "Błędny format pliku", never a crash or a hang.
#include "analysis/dailyreportextractor.h"
#include "analysis/ecopytext.h"
#include "common/errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool attributes = data[0] & 1;
    const bool firstFile = data[0] & 2;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QStringList lines = velmor::FilterECopyLines(velmor::DecodeECopyLines(bytes), attributes, false, false);
    int records = 0;
    velmor::TDailyReportExtractor ex([&records](const velmor::RFMRecord &) { ++records; },
                                     velmor::TFormatSettings::polish());
    const QString name = QStringLiteral("fuzz.txt");
    ex.SetLines(name, lines);
    try {
        (void)ex.Parse(name, firstFile);
    } catch (const velmor::Exception &) {
    }
    try {
        (void)ex.ParseDailyReportText(name);
    } catch (const velmor::Exception &) {
    }
    (void)ex.ExtractSerialNumber(name);
    (void)ex.ExtractDailyHashNumber(name);
    (void)ex.ExtractReceiptText(name, 0, int(lines.size()));
    return 0;
}
