// The receipt and invoice walk on arbitrary bytes taken as a printout file, under a few
// search filters. Any input gives a result or a conversion error, never a crash or a hang.
#include "analysis/dailyreportextractor.h"
#include "analysis/ecopytext.h"
#include "common/errors.h"

#include <cstddef>
#include <cstdint>

namespace {

// Maps one byte to a filter: bits 0-2 index the eight types, bit 3 adds number bounds (bit 4
// one-document mode), bit 5 text, tax, item and date criteria (bit 6 all items), bit 7 sets three
// flags at once.
velmor::TSearchRec searchFor(unsigned options)
{
    static const int Types[] = {velmor::DOC_TYPE_ANY, velmor::DOC_TYPE_RECEIPT, velmor::DOC_TYPE_INVOICE,
                                velmor::DOC_TYPE_ALL_RECEIPTS_, velmor::DOC_TYPE_ALL_INVOICES,
                                velmor::DOC_TYPE_TICKET_RECEIPT, velmor::DOC_TYPE_PHARMACY_RECEIPT,
                                velmor::DOC_TYPE_PHARMACY_INVOICE};
    velmor::TSearchRec s;
    s.DocumentType = Types[options & 7];
    if (options & 8) {
        s.PrintoutNoFrom = 2;
        s.DocNoTo = 100;
        s.OneDocMode = options & 16;
    }
    if (options & 32) {
        s.Text = QStringLiteral("A");
        s.PTU = QStringLiteral("A");
        s.Items.AddItem(QStringLiteral("A"), QString());
        s.AllItems = options & 64;
        s.PrintoutDateFrom = velmor::TDateTime(41000.5);
    }
    s.HasStorno = s.HasDiscount = s.TaxPayerId = options & 128;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool attributes = data[0] & 1;
    // The second byte is taken by the filter, so the printout starts at the third.
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const QStringList lines = velmor::FilterECopyLines(velmor::DecodeECopyLines(bytes), attributes, false, false);
    // No record callback: only the walk itself is exercised.
    velmor::TDailyReportExtractor ex({}, velmor::TFormatSettings::polish());
    const QString name = QStringLiteral("fuzz.txt");
    ex.SetLines(name, lines);
    const velmor::TSearchRec search = searchFor(data[1]);
    velmor::TReceipt receipt;
    QStringList entered;
    int hits = 0;
    // Every reported hit must point inside the line list: with 10 lines, a line or LastLine of 10
    // traps, as does a negative FirstLine.
    const velmor::TAddRcpData hit = [&](const velmor::TRcpData &d, int line) {
        if (line < 0 || line >= lines.size() || d.FirstLine < 0 || d.LastLine >= lines.size())
            __builtin_trap();
        ++hits;
    };
    const velmor::TAddRcpSummary summary = [](velmor::TReceipt &r) { (void)r.Count(); };
    // Only conversion errors are caught here; any other exception escapes and fails the run.
    try {
        const velmor::TReceiptWalkResult result = ex.ExtractReceipt(search, name, summary, hit, receipt, &entered);
        // Any hit means the walk must mark its result as Reported.
        if (hits > 0 && !result.Reported)
            __builtin_trap();
    } catch (const velmor::EConvertError &) {
    }
    return 0;
}
