/*
 * Decodes the printer's replies to the unique-number, version, fiscal-memory-info and
 * fiscal-memory-record queries, and builds the same replies for the device side. Each record
 * layout is written once, in walkFields and walkTotals, as a template over a field walker.
 * RecordReader pulls each field out of a TFieldReader. RecordWriter appends the field and its
 * terminator to a byte array, so encoder and decoder stay in step field by field.
 * DecodeFMRecordReply chooses the record type from the code before "#X", the flags after it and
 * the count of ';', reads the six time-stamp fields and the type's layout, then tests the trailing
 * check digits. BuildFMRecordReply walks the same layout to produce a classic frame.
 */
#include "printer/replies.h"

#include "common/errors.h"
#include "common/sequtils.h"
#include "common/valuehelpers.h"
#include "printer/fieldreader.h"

namespace velmor {

namespace {

// Shared by the record decoder, which strips them, and the record builder, which wraps its text in
// them.
const QByteArray kFrameStart("\x1bP", 2);
const QByteArray kFrameEnd("\x1b\\", 2);

// The text of a field that ends at `marker` (the rest when the marker is missing);
// empty when `start` is not found at all.
QByteArray fieldAfter(const QByteArray &reply, const QByteArray &start, char end)
{
    const int at = reply.indexOf(start);
    if (at < 0)
        return QByteArray();
    // Starts right after the marker, so the marker bytes themselves are never part of the field.
    const int from = at + start.size();
    const int stop = reply.indexOf(end, from);
    return stop < 0 ? reply.mid(from) : reply.mid(from, stop - from);
}

QByteArray framed(const QByteArray &text)
{
    // Device-side replies use classic framing with check digits, so the driver reads them with its
    // classic path.
    return BuildCommandFrame(text, wmCheckSum | wmFrame, TProtocolVersion::prCLASSIC);
}

// Callers treat an empty result as an impossible date: date6 turns it into a null TDateTime and
// date5 raises.
std::optional<TDateTime> dateFromParts(int y, int mo, int d, int h, int mi, int s)
{
    return TDateTime::encode(y, mo, d, h, mi, s);
}

void throwBadDate()
{
    throw EConvertError(QStringLiteral("Nieprawidłowa data"));
}

// ---- one field layout, walked by a reader (decoding) or a writer (device side) ----

class RecordReader
{
public:
    // The reading walker. Each method consumes the next field ended by `t`. The `writing` flag
    // lets walkFields skip assignments that only make sense when reading.
    explicit RecordReader(const QByteArray &text) : f(text) {}
    static constexpr bool writing = false;

    void str(QByteArray &v, char t) { v = f.next(t); }
    void arr(TTaxStrings &a, int n, char t, bool dashEmpty = false)
    {
        for (int i = 0; i < n; ++i) {
            // With dashEmpty, any field containing '-' is cleared, not only a lone "-". For
            // example "-5" reads as empty. The writer emits "-" for an empty entry, so it reads
            // back empty.
            QByteArray v = f.next(t);
            if (dashEmpty && v.contains('-'))
                v.clear();
            a[i] = v;
        }
    }
    // Strict: a field that is not a number raises, unlike intDef.
    void intStrict(std::int32_t &v, char t) { v = f.nextInt(t); }
    // A field that does not read takes `def`. The writer ignores the default and writes the value.
    void intDef(std::int32_t &v, char t, int def) { v = TFieldReader::toIntDef(f.next(t), def); }
    void skip(char t, int n = 1) { f.skip(t, n); }
    // Only the exact text "1" becomes "TAK"; "0" or anything else becomes empty. The writer maps
    // back, "TAK" to "1" and the rest to "0".
    void dbFlag(QByteArray &v, char t) { v = f.next(t) == "1" ? QByteArrayLiteral("TAK") : QByteArray(); }
    // Normalises the count through an int. A field that does not read is stored as "0".
    void dbCount(QByteArray &v, char t) { v = QByteArray::number(TFieldReader::toIntDef(f.next(t), 0)); }
    // Strict like the decimal fields: an empty field is not a number either.
    void hex16(std::uint16_t &v, char t)
    {
        const QByteArray field = f.next(t).trimmed();
        if (field.isEmpty())
            throw EConvertError(QStringLiteral("'' nie jest poprawną liczbą szesnastkową"));
        // The cast keeps the low 16 bits, so a wider hex value wraps: "1FFFF" reads as 0xFFFF.
        v = static_cast<std::uint16_t>(HexToInt(field));
    }
    // Anything other than "-1", empty included, counts as a sale after the reset.
    void saleAfterReset(bool &v, char t) { v = f.next(t) != "-1"; }
    // Six ';' fields; an impossible date gives 0. The year gets 2000 added (always, or
    // only when below 2000).
    void date6(TDateTime &v, bool addAlways)
    {
        int p[6];
        for (int &x : p)
            x = TFieldReader::toIntDef(f.next(';'), -1);
        // With addAlways false a four-digit year stays as sent, and a two-digit one is lifted. For
        // example, 24 gives 2024 and 2024 stays 2024.
        if (addAlways || p[0] < 2000)
            p[0] += 2000;
        v = dateFromParts(p[0], p[1], p[2], p[3], p[4], p[5]).value_or(TDateTime());
    }
    // Five '/' fields (year + 2000, seconds 0); an impossible date raises. Returns false
    // when all five are 0 (and then leaves v alone) if zeroAllowed.
    bool date5(TDateTime &v, bool zeroAllowed)
    {
        int p[5];
        // Each part is strict, so a non-numeric part raises before the zero test.
        for (int &x : p)
            x = f.nextInt('/');
        // The zero test comes before the 2000 is added, so "0/0/0/0/0/" means no date rather than
        // year 2000.
        if (zeroAllowed && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 0)
            return false;
        const auto d = dateFromParts(p[0] + 2000, p[1], p[2], p[3], p[4], 0);
        if (!d)
            throwBadDate();
        v = *d;
        return true;
    }
    // Whatever the layout did not consume. For a framed record this is where the check digits end
    // up.
    QByteArray rest() const { return f.rest(); }

private:
    TFieldReader f;
};

class RecordWriter
{
public:
    // The writing walker. Its methods take non-const references only so that they share signatures
    // with RecordReader. None of them changes the record.
    static constexpr bool writing = true;
    // Starts empty or pre-filled by the caller, e.g. with the code head. Every method only
    // appends.
    QByteArray out;

    void str(QByteArray &v, char t) { out += v + t; }
    void arr(TTaxStrings &a, int n, char t, bool dashEmpty = false)
    {
        for (int i = 0; i < n; ++i)
            out += ((dashEmpty && a[i].isEmpty()) ? QByteArray("-") : a[i]) + t;
    }
    void intStrict(std::int32_t &v, char t) { out += QByteArray::number(v) + t; }
    void intDef(std::int32_t &v, char t, int) { intStrict(v, t); }
    void skip(char t, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            out += QByteArray("0") + t;
    }
    void dbFlag(QByteArray &v, char t) { out += QByteArray(v == "TAK" ? "1" : "0") + t; }
    void dbCount(QByteArray &v, char t) { out += v + t; }
    // Upper-case, unpadded hex, e.g. 255 gives "FF". HexToInt reads either width back.
    void hex16(std::uint16_t &v, char t) { out += QByteArray::number(v, 16).toUpper() + t; }
    void saleAfterReset(bool &v, char t) { out += QByteArray(v ? "1" : "-1") + t; }
    void date6(TDateTime &v, bool)
    {
        // Six zero parts give year 2000 with month 0 on reading, which the reader turns into a
        // null date.
        if (v.isNull()) {
            out += "0;0;0;0;0;0;";
            return;
        }
        const QDateTime dt = v.toQDateTime();
        const QDate d = dt.date();
        const QTime tm = dt.time();
        // The year is always written less 2000, e.g. 2024 as "24". The reader adds 2000 back for
        // both addAlways settings.
        for (int x : {d.year() - 2000, d.month(), d.day(), tm.hour(), tm.minute(), tm.second()})
            out += QByteArray::number(x) + ';';
    }
    bool date5(TDateTime &v, bool zeroAllowed)
    {
        // Writes all zeros and reports false, mirroring the reader's "no date" result for the
        // currency layout.
        if (zeroAllowed && v.isNull()) {
            out += "0/0/0/0/0/";
            return false;
        }
        const QDateTime dt = v.toQDateTime();
        for (int x : {dt.date().year() - 2000, dt.date().month(), dt.date().day(), dt.time().hour(),
                      dt.time().minute()})
            out += QByteArray::number(x) + '/';
        return true;
    }
};

template <class IO>
void walkTotals(IO &io, RFMRecord &r, bool priced)
{
    const TFMRecordType t = r.RecordType;
    // Only an unpriced 2017 report keeps placeholder fields where the priced layout has its
    // pricing count, charge and cancelled pricing count. Older unpriced layouts simply omit them.
    const bool plain2017 = t == fmrtNewDailyReport2017 && !priced;
    const bool y2013 = t == fmrtNewDailyReport2013 || t == fmrtNewPhmDailyReport2013;
    const bool y2014 = t == fmrtNewDailyReport2014 || t == fmrtNewPhmDailyReport2014;
    const bool y2017 = t == fmrtNewDailyReport2017 || t == fmrtNewPhmDailyReport2017;

    io.str(r.ReceiptCount, ';');
    io.str(r.CancelledReceiptCount, ';');
    io.dbCount(r.DBChangeCount, ';');
    io.str(r.ReportNumber, ';');
    io.str(r.TotalSale, '/');
    io.str(r.TotalTax, '/');
    io.str(r.PrintoutCount, ';');
    io.str(r.ResetNumber, ';');
    io.str(r.LastReceipt, ';');
    io.str(r.LastPrintoutNo, ';');
    // The priced flag comes from isPriced: the totals pharmacy type, or the pharmacy or extended
    // flag of the reply.
    if (priced)
        io.intStrict(r.PricingCount, ';');
    else if (plain2017)
        io.skip(';');
    io.str(r.CancelledReceiptTotal, '/');
    if (priced)
        io.str(r.Charge, '/');
    else if (plain2017)
        io.skip('/');
    io.arr(r.Total, 7, '/');
    // Tax-rate totals use the dash convention, so a rate shown as "-" decodes as empty.
    io.arr(r.TotalPTU, 7, '/', true);
    io.str(r.TotalTaxFromBegin, '/');
    io.str(r.TotalSaleFromBegin, '/');
    io.arr(r.TotalInvoice, 7, '/');
    io.arr(r.TotalInvoicePTU, 7, '/', true);
    io.str(r.TotalInvoiceTaxFromBegin, '/');
    io.str(r.TotalInvoiceSaleFromBegin, '/');
    io.str(r.InvoiceCount, ';');
    io.skip(';');
    io.str(r.TotalInvoiceSale, '/');
    io.str(r.TotalInvoiceTax, '/');
    // Seven unused '/' fields and one CR-ended field sit between the invoice totals and the
    // year-specific tail.
    io.skip('/', 7);
    io.skip(ctl::CR);
    if (priced)
        io.intDef(r.CanceledPricingCount, ';', 0);
    else if (plain2017)
        io.skip(';');
    // Each later layout only appends: 2013 adds the copy check, 2014 the first and last sale
    // dates, and 2017 the ticket counts and untaxed sale.
    if (y2013 || y2014 || y2017)
        io.str(r.ECopyCRC, ctl::CR);
    if (y2014 || y2017) {
        io.date6(r.FirstSale, false);
        io.date6(r.LastSale, false);
    }
    if (y2017) {
        io.intStrict(r.NormalTicketsCount, '/');
        io.intStrict(r.DiscountTicketsWithRefoundCount, '/');
        io.intStrict(r.DiscountTicketsWithoutRefoundCount, '/');
        io.intStrict(r.ForeginTicketsCount, '/');
        io.str(r.SaleWithoutTax, '/');
    }
}

// The fields after the time stamp, by record type.
template <class IO>
void walkFields(IO &io, RFMRecord &r, bool macedonian, bool priced)
{
    // Runs after the six time-stamp fields. Every case must consume exactly the fields the device
    // sends, or the check digits land in the wrong place.
    switch (r.RecordType) {
    case fmrtStdDailyReport:
        io.str(r.ReceiptCount, ';');
        io.str(r.CancelledReceiptCount, ';');
        io.str(r.DBChangeCount, ';');
        io.str(r.CancelledReceiptTotal, '/');
        io.arr(r.Total, 7, '/');
        break;
    case fmrtNewDailyReport:
        io.str(r.ReceiptCount, ';');
        io.str(r.CancelledReceiptCount, ';');
        io.dbFlag(r.DBChangeCount, ';');
        io.str(r.ReportNumber, ';');
        io.str(r.TotalSale, '/');
        io.str(r.TotalTax, '/');
        io.str(r.PrintoutCount, ';');
        io.str(r.ResetNumber, ';');
        io.str(r.LastReceipt, ';');
        io.str(r.LastPrintoutNo, ';');
        io.str(r.CancelledReceiptTotal, '/');
        io.arr(r.Total, 7, '/');
        break;
    case fmrtMacedonianDailyReport:
    case fmrtNewMacedonianDailyReport: {
        // The newer layout adds the return totals and count to the older one.
        const bool returns = r.RecordType == fmrtNewMacedonianDailyReport;
        // The older Macedonian layout has no '/' counts before its report number, so the layout
        // starts there.
        io.str(r.ReportNumber, '/');
        io.arr(r.Total, 6, '/');
        io.str(r.CancelledReceiptTotal, '/');
        io.str(r.ReceiptTotal, '/');
        io.str(r.TotalTax, '/');
        if (returns) {
            io.str(r.ReturnReceiptTotal, '/');
            io.str(r.MacedonianReturnReceiptTotal, '/');
        }
        io.str(r.ReceiptCount, '/');
        io.str(r.PrintoutCount, '/');
        io.str(r.CancelledReceiptCount, '/');
        io.str(r.LastReceipt, '/');
        io.str(r.ReturnReceiptCount, '/');
        if (returns)
            io.str(r.MacedonianReturnReceiptCount, '/');
        break;
    }
    case fmrtPhmDailyReport:
        io.str(r.ReceiptCount, ';');
        io.str(r.CancelledReceiptCount, ';');
        io.str(r.DBChangeCount, ';');
        io.str(r.ValuationCount, ';');
        io.str(r.CancelledReceiptTotal, '/');
        io.str(r.TotalPayment, '/');
        io.arr(r.Total, 7, '/');
        break;
    case fmrtPTUChange:
        io.skip(';', 3);
        // The fourth field of a rate change ends in ';' on Macedonian devices and '/' elsewhere,
        // which also sets six or seven rates.
        io.skip(macedonian ? ';' : '/');
        io.arr(r.PTU, macedonian ? 6 : 7, '/');
        break;
    case fmrtRAMReset:
        io.str(r.ResetReason, ';');
        io.str(r.ResetNumber, ';');
        io.skip(';');
        // The RAM-reset record carries nine unused fields after its reason and number.
        io.skip('/', 8);
        break;
    case fmrtRAMReset2013:
        io.str(r.ResetReason, ';');
        io.str(r.ResetNumber, ';');
        // The 2013 reset adds a hex reset type and a sale-after-reset flag in place of the unused
        // fields.
        io.hex16(r.ResetType, ';');
        io.saleAfterReset(r.SaleAfterReset, ';');
        break;
    case fmrtCurrencyChange:
    case fmrtFirstCurrencySet: {
        io.skip(';', 3);
        io.str(r.Currency.Name, ctl::CR);
        // When writing a first currency setting, a null date makes date5 emit zeros. Codes 30/31
        // cannot tell the two kinds apart otherwise.
        TDateTime d = r.RecordType == fmrtFirstCurrencySet ? TDateTime() : r.Currency.RecordDate;
        // On reading, the starting value of d is never used unless the date is real, since date5
        // returns false without touching it.
        if (io.date5(d, true)) {
            if (!IO::writing)
                r.Currency.RecordDate = d;
        } else if (!IO::writing) {
            // Both kinds share code 31. All-zero date parts are the only thing that marks the
            // first setting.
            r.RecordType = fmrtFirstCurrencySet;
        }
        io.skip('/', 2);
        break;
    }
    case fmrtCloseCard:
    case fmrtCloseCard2013:
    case fmrtCloseCard2014_:
        io.skip(';', 3);
        io.intStrict(r.Card.CardNo, '/');
        io.date5(r.Card.CloseDate, false);
        // The 2013 and 2014 card closings add the card ID and copy check. Only the 2014 kind adds
        // the printout and report ranges.
        if (r.RecordType != fmrtCloseCard) {
            io.str(r.Card.ID, ctl::CR);
            io.str(r.ECopyCRC, ctl::CR);
        }
        if (r.RecordType == fmrtCloseCard2014_) {
            // These dates always get 2000 added, unlike the totals' sale dates.
            io.date6(r.Card.FirstPrintoutDate, true);
            io.date6(r.Card.LastPrintoutDate, true);
            io.intStrict(r.Card.FirstPrinoutNo, '/');
            io.intStrict(r.Card.LastPrinoutNo, '/');
            io.date6(r.Card.FirstReportDate, true);
            io.date6(r.Card.LastReportDate, true);
            io.intStrict(r.Card.FirstReportNo, '/');
            io.intStrict(r.Card.LastReportNo, '/');
        }
        break;
    default:
        // Types without a case and not recognised as totals reports read and write no fields past
        // the time stamp.
        if (IsTotalsDailyReportType(r.RecordType))
            walkTotals(io, r, priced);
        // Sale initialisation, currency declaration, end of data: nothing to read.
        break;
    }
}

bool isPriced(TFMRecordType t, bool pharmacy, bool extended)
{
    // The pharmacy totals type is priced regardless of flags, so its reply needs no flag text.
    return t == fmrtNewPhmDailyReportWithTotals || pharmacy || extended;
}

} // namespace

QByteArray DecodeUniqueNoReply(const QByteArray &reply)
{
    // The last '/', so earlier '/' in the reply do not matter.
    const int at = reply.lastIndexOf('/');
    if (at < 0)
        return QByteArray();
    QByteArray s = reply.mid(at + 1, 20);
    // Removes the two closing bytes of whatever was taken. If more than 20 bytes follow the '/',
    // only 18 remain. Fewer than two bytes give an empty result.
    s.chop(2);
    return s;
}

TVersionReply DecodeVersion(const QByteArray &reply, bool classic, bool taxiFraming)
{
    TVersionReply v;
    // Taximeter replies end the field at ETX, others at the ESC of the closing ESC "\".
    const char end = taxiFraming ? ctl::ETX : ctl::ESC;
    v.text = fieldAfter(reply, classic ? QByteArrayLiteral("#R") : QByteArrayLiteral("#V"), end);
    // Only "1$v" replies carry the fiscal and application parts. A missing '/' leaves them as
    // TFieldReader returns them.
    if (!classic) {
        TFieldReader f(v.text);
        v.fiscal = f.next('/');
        v.appl = f.next('/');
    }
    return v;
}

void DecodeFiscalMemoryInfo1(const QByteArray &reply, TFiscalMemoryInfo &info)
{
    const int at = reply.indexOf("$I");
    // Without "$I" the reader walks an empty text, and the first strict number decides what
    // happens.
    TFieldReader f(at < 0 ? QByteArray() : reply.mid(at + 2));
    const auto num = [&] { return f.nextInt(ctl::CR); };
    const auto text = [&] { return QString::fromLatin1(f.next(ctl::CR)); };
    const auto date = [&] { return FullStrToDateTimeDef(QString::fromLatin1(f.next(ctl::CR))); };
    // Fields are read into a copy and `info` is assigned only at the end. An EConvertError part
    // way through leaves the caller's info untouched.
    TFiscalMemoryInfo r = info;
    r.MemorySize = num();
    r.RecordSize = num();
    const int state = num();
    // Only 0..2 are accepted, so the cast below always lands on a declared TFiscalState.
    if (state < fsNonFiscal || state > fsFiscalClose)
        throw EConvertError(QStringLiteral("Nieprawidłowy stan fiskalny: %1").arg(state));
    r.FiscalState = static_cast<TFiscalState>(state);
    r.UniqueNO = text();
    r.NIP = text();
    r.MaxRecordsCount = num();
    r.RecordsCount = num();
    r.MaxReportCount = num();
    r.DailyReportCount = num();
    r.MaxRamResetCount = num();
    r.RamResetCount = num();
    r.MaxPTUChangeCount = num();
    r.PTUChangeCount = num();
    r.MaxCurrencyChangeCount = num();
    r.CurrencyChangeCount = num();
    r.FiscalizationDate = date();
    r.FiscalCloseDate = date();
    r.CurrencyName = text();
    info = r;
}

bool DecodeFiscalMemoryInfo2(const QByteArray &reply, TFiscalMemoryInfo &info)
{
    int *fields[] = {&info.LogCount,         &info.MaxLogCount,          &info.ConcessionCount,
                     &info.ConcessionGroupCount, &info.ServiceInspectionCount, &info.MaxServiceInspectionCount,
                     &info.RecordedDataSize, &info.MaxRecordedDataSize,   &info.ProducerOptions};
    const int at = reply.indexOf("$I");
    if (at >= 0) {
        TFieldReader f(reply.mid(at + 2));
        // All nine are parsed before any is stored, so a bad field never leaves a half-updated
        // group.
        int values[9];
        bool ok = true;
        for (int &v : values) {
            bool fieldOk = false;
            // Strict decimal: an empty or non-numeric field fails toInt, and fields after the
            // ninth are ignored.
            v = f.next(ctl::CR).trimmed().toInt(&fieldOk, 10);
            ok = ok && fieldOk;
        }
        if (ok) {
            for (int i = 0; i < 9; ++i)
                *fields[i] = values[i];
            return true;
        }
    }
    // Failure marks the whole second group as unanswered with -1, as TFiscalMemoryInfo documents.
    for (int *p : fields)
        *p = -1;
    return false;
}

QByteArray BuildFiscalMemoryInfo1Reply(const TFiscalMemoryInfo &i)
{
    const auto date = [](TDateTime d) {
        // A null date is sent as an all-zero stamp rather than an empty field, keeping 18 CR-ended
        // fields.
        return d.isNull() ? QByteArray("0000-00-00 00:00:00")
                          : d.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    };
    // The "1$I" head makes DecodeFiscalMemoryInfo1 find "$I" and read these fields in the same
    // order.
    QByteArray s = "1$I";
    for (const QByteArray &v :
         {QByteArray::number(i.MemorySize), QByteArray::number(i.RecordSize),
          QByteArray::number(int(i.FiscalState)), i.UniqueNO.toLatin1(), i.NIP.toLatin1(),
          QByteArray::number(i.MaxRecordsCount), QByteArray::number(i.RecordsCount),
          QByteArray::number(i.MaxReportCount), QByteArray::number(i.DailyReportCount),
          QByteArray::number(i.MaxRamResetCount), QByteArray::number(i.RamResetCount),
          QByteArray::number(i.MaxPTUChangeCount), QByteArray::number(i.PTUChangeCount),
          QByteArray::number(i.MaxCurrencyChangeCount), QByteArray::number(i.CurrencyChangeCount),
          date(i.FiscalizationDate), date(i.FiscalCloseDate), i.CurrencyName.toLatin1()})
        s += v + ctl::CR;
    return framed(s);
}

QByteArray BuildFiscalMemoryInfo2Reply(const TFiscalMemoryInfo &i)
{
    // Same order as the `fields` array in DecodeFiscalMemoryInfo2, so the nine values read back
    // into the same members.
    QByteArray s = "8$I";
    for (int v : {i.LogCount, i.MaxLogCount, i.ConcessionCount, i.ConcessionGroupCount, i.ServiceInspectionCount,
                  i.MaxServiceInspectionCount, i.RecordedDataSize, i.MaxRecordedDataSize, i.ProducerOptions})
        s += QByteArray::number(v) + ctl::CR;
    return framed(s);
}

TFMRecordDecode DecodeFMRecordReply(const QByteArray &reply, RFMRecord &record, bool macedonian, bool taxiFraming)
{
    // The text between ESC "P" and the end of the frame, check digits included.
    QByteArray text = reply;
    // A reply without ESC "P" is used from its first byte. A missing end marker keeps everything
    // to the end.
    const int start = text.indexOf(kFrameStart);
    if (start >= 0)
        text = text.mid(start + 2);
    const int end = taxiFraming ? text.indexOf(ctl::ETX) : text.indexOf(kFrameEnd);
    if (end >= 0)
        text.truncate(end);

    TFMRecordDecode d;
    // The check covers everything between ESC "P" and the last two bytes, which are taken to be
    // the check digits. A text of fewer than two bytes gives XOR over nothing.
    d.computed = HexByte(PrinterXor(text.left(qMax(0, int(text.size()) - 2))));

    // Without "#X" the whole text is the head and the body is empty, so only code-only records
    // decode cleanly.
    const int markerAt = text.indexOf("#X");
    const QByteArray head = markerAt < 0 ? text : text.left(markerAt);
    const QByteArray body = markerAt < 0 ? QByteArray() : text.mid(markerAt + 2);

    int code;
    const int semi = head.indexOf(';');
    if (semi >= 0) {
        code = TFieldReader::toInt(head.left(semi));
        TFieldReader flags(head.mid(semi + 1));
        // Code 39 is always extended and its first flag is the pharmacy one. Codes 37/38 give
        // extended first and pharmacy second. For example, "37;1;1#X" decodes as a priced pharmacy
        // 2014 report.
        if (code == 39) {
            d.extended = true;
            d.pharmacy = flags.next(';') == "1";
        } else if (code == 37 || code == 38) {
            d.extended = flags.next(';') == "1";
            d.pharmacy = flags.rest() == "1";
        } else {
            d.pharmacy = flags.rest() == "1";
        }
    } else {
        code = TFieldReader::toInt(head);
    }

    RFMRecord r = record;
    r.RecordType = fmrtUnknown;
    // The count covers the whole text, time stamp included. Code 10's standard layout has 6+3 = 9
    // ';' and the pharmacy one 6+4 = 10. Code 32 plain has 6+10 = 16 and pharmacy with pricing
    // 6+12 = 18. Flag ';' in the head add to these.
    const int semicolons = text.count(';');
    switch (code) {
    case 10:
        r.RecordType = macedonian ? fmrtMacedonianDailyReport
                                  : (semicolons < 10 ? fmrtStdDailyReport : fmrtPhmDailyReport);
        break;
    case 11: r.RecordType = fmrtPTUChange; break;
    case 12: r.RecordType = fmrtRAMReset; break;
    case 13: r.RecordType = fmrtSaleInit; break;
    case 14: r.RecordType = fmrtNewMacedonianDailyReport; break;
    case 20: r.RecordType = fmrtNewDailyReport; break;
    case 25: r.RecordType = fmrtEndOfData; break;
    case 30: r.RecordType = fmrtCurrencyDeclaration; break;
    case 31: r.RecordType = fmrtCurrencyChange; break;
    case 32:
        r.RecordType = semicolons < 17 ? fmrtNewDailyReportWithTotals : fmrtNewPhmDailyReportWithTotals;
        break;
    case 33: r.RecordType = fmrtCloseCard; break;
    case 34: r.RecordType = d.pharmacy ? fmrtNewPhmDailyReport2013 : fmrtNewDailyReport2013; break;
    case 35: r.RecordType = fmrtCloseCard2013; break;
    case 36: r.RecordType = fmrtRAMReset2013; break;
    case 37: r.RecordType = d.pharmacy ? fmrtNewPhmDailyReport2014 : fmrtNewDailyReport2014; break;
    case 38: r.RecordType = fmrtCloseCard2014_; break;
    case 39: r.RecordType = d.pharmacy ? fmrtNewPhmDailyReport2017 : fmrtNewDailyReport2017; break;
    default: break;
    }
    // An unknown code changes only the record type of the caller's record; all other fields stay
    // as passed in.
    if (r.RecordType == fmrtUnknown) {
        record.RecordType = fmrtUnknown;
        return d;
    }

    RecordReader io(body);
    io.str(r.Year, ';');
    io.str(r.Month, ';');
    io.str(r.Day, ';');
    io.str(r.Hour, ';');
    io.str(r.Minute, ';');
    io.str(r.Second, ';');
    walkFields(io, r, macedonian, isPriced(r.RecordType, d.pharmacy, d.extended));

    // Empty when the layout consumed everything, leaving checkTested false and checkOK at its
    // default true.
    const QByteArray rest = io.rest();
    if (!rest.isEmpty()) {
        d.checkTested = true;
        // Takes the last two bytes of the rest, so extra unread fields before them are not
        // reported.
        d.received = rest.right(2);
        d.checkOK = HexToInt(d.received) == int(PrinterXor(text.left(qMax(0, int(text.size()) - 2))));
    }
    // The record is replaced only after every field read. A raise mid-layout leaves the caller's
    // record as it was.
    record = r;
    return d;
}

QString FMCheckSumMessage(const TFMRecordDecode &d)
{
    return QStringLiteral("Błędna suma kontrolna (jest %1 a powinno być %2).")
        .arg(QString::fromLatin1(d.received), QString::fromLatin1(d.computed));
}

int FMRecordCode(TFMRecordType type)
{
    // The inverse of the code switch in DecodeFMRecordReply. Types sharing a code are told apart
    // there by flags, ';' count or zero dates.
    switch (type) {
    case fmrtStdDailyReport:
    case fmrtMacedonianDailyReport:
    case fmrtPhmDailyReport: return 10;
    case fmrtPTUChange: return 11;
    case fmrtRAMReset: return 12;
    case fmrtSaleInit: return 13;
    case fmrtNewMacedonianDailyReport: return 14;
    case fmrtNewDailyReport: return 20;
    case fmrtEndOfData: return 25;
    case fmrtCurrencyDeclaration: return 30;
    case fmrtCurrencyChange:
    case fmrtFirstCurrencySet: return 31;
    case fmrtNewDailyReportWithTotals:
    case fmrtNewPhmDailyReportWithTotals: return 32;
    case fmrtCloseCard: return 33;
    case fmrtNewDailyReport2013:
    case fmrtNewPhmDailyReport2013: return 34;
    case fmrtCloseCard2013: return 35;
    case fmrtRAMReset2013: return 36;
    case fmrtNewDailyReport2014:
    case fmrtNewPhmDailyReport2014: return 37;
    case fmrtCloseCard2014_: return 38;
    case fmrtNewDailyReport2017:
    case fmrtNewPhmDailyReport2017: return 39;
    default: return 0;
    }
}

QByteArray BuildFMRecordReply(const RFMRecord &record, int code, const QByteArray &flags, bool macedonian,
                              bool badCheck)
{
    RFMRecord r = record;
    QByteArray head = QByteArray::number(code);
    bool pharmacy = false, extended = false;
    // The flags are parsed exactly as the decoder parses them, so the builder picks the same
    // priced or unpriced layout the decoder will read.
    if (!flags.isEmpty()) {
        head += ';' + flags;
        TFieldReader f(flags);
        if (code == 39) {
            extended = true;
            pharmacy = f.next(';') == "1";
        } else if (code == 37 || code == 38) {
            extended = f.next(';') == "1";
            pharmacy = f.rest() == "1";
        } else {
            pharmacy = f.rest() == "1";
        }
    }
    RecordWriter io;
    // The head is part of the checked text, matching the decoder, whose check starts right after
    // ESC "P".
    io.out = head + "#X";
    for (QByteArray *f : {&r.Year, &r.Month, &r.Day, &r.Hour, &r.Minute, &r.Second})
        io.str(*f, ';');
    walkFields(io, r, macedonian, isPriced(r.RecordType, pharmacy, extended));
    unsigned char check = PrinterXor(io.out);
    // XOR with a non-zero constant always changes the byte, so a forced bad check can never match
    // by chance.
    if (badCheck)
        check ^= 0x5A;
    // Classic ESC framing only. There is no taximeter form of this reply.
    return kFrameStart + io.out + HexByte(check) + kFrameEnd;
}

} // namespace velmor
