/*
 * Encodes and decodes the ".fmr" byte layout of RFMRecord and classifies record kinds. Writer
 * appends typed values. Reader consumes them with a cursor that raises EReadError when it runs
 * past the data or meets an unexpected type byte. EncodeFMRecord and DecodeFMRecord walk the same
 * field order, partly through shared member-pointer lists, so the two must change together. The
 * trailing groups are always written but are read only while data remains. SaveFMRecToFile and
 * LoadFromFMRecFromFile join the codec to whole-file writing and size-limited reading.
 */
#include "fmrecord.h"

#include "common/atomicfiles.h"
#include "common/filereading.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace velmor {

// IsDailyReportType builds on this list, so a kind added here also counts as a daily report.
bool IsTotalsDailyReportType(TFMRecordType type)
{
    switch (type) {
    case fmrtNewDailyReportWithTotals:
    case fmrtNewPhmDailyReportWithTotals:
    case fmrtNewDailyReport2013:
    case fmrtNewPhmDailyReport2013:
    case fmrtNewDailyReport2014:
    case fmrtNewPhmDailyReport2014:
    case fmrtNewDailyReport2017:
    case fmrtNewPhmDailyReport2017:
        return true;
    default:
        return false;
    }
}

bool IsDailyReportType(TFMRecordType type)
{
    return type == fmrtNewDailyReport || IsTotalsDailyReportType(type);
}

bool IsPharmacyDailyReportType(TFMRecordType type)
{
    return type == fmrtNewPhmDailyReportWithTotals || type == fmrtNewPhmDailyReport2013 ||
           type == fmrtNewPhmDailyReport2014 || type == fmrtNewPhmDailyReport2017;
}

bool IsResetType(TFMRecordType type)
{
    return type == fmrtRAMReset || type == fmrtRAMReset2013;
}

bool IsCloseCardType(TFMRecordType type)
{
    return type == fmrtCloseCard || type == fmrtCloseCard2013 || type == fmrtCloseCard2014_;
}

namespace {

// The type byte written before each value. These numbers are part of the file format and must not
// change.
enum : std::uint8_t {
    vaInt8 = 0x02,
    vaInt16 = 0x03,
    vaInt32 = 0x04,
    vaFalse = 0x08,
    vaTrue = 0x09,
    vaDate = 0x11,
};

// A string's length is a single byte, so no stored string can exceed this.
constexpr int MaxStoredString = 255;

class Writer
{
public:
    void integer(std::int32_t v)
    {
        // The smallest form is chosen. 100 is written as 02 64, -2 as 02 FE, 200 as 03 C8 00, and
        // 40000 as 04 followed by four bytes, lowest first.
        if (v >= -128 && v <= 127) {
            m_out.append(char(vaInt8));
            m_out.append(char(std::int8_t(v)));
        } else if (v >= -32768 && v <= 32767) {
            m_out.append(char(vaInt16));
            raw(std::uint32_t(v), 2);
        } else {
            m_out.append(char(vaInt32));
            raw(std::uint32_t(v), 4);
        }
    }
    void date(TDateTime d)
    {
        m_out.append(char(vaDate));
        std::uint64_t bits;
        const double v = d.value();
        // The double's bit pattern is copied unchanged and written lowest byte first, which
        // Reader::date reassembles in the same order.
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            m_out.append(char((bits >> (8 * i)) & 0xFF));
    }
    void boolean(bool b) { m_out.append(char(b ? vaTrue : vaFalse)); }
    // The reader takes strings as UTF-8, so 8-bit device text goes out as UTF-8 as well;
    // cut to 255 bytes without splitting a character.
    void string(const QByteArray &s)
    {
        // Decoding from Windows-1250 can lengthen the text, since each Polish letter becomes two
        // UTF-8 bytes. A 200-byte field can therefore pass 255 and need cutting.
        QByteArray utf8 = QString(QStringDecoder("windows-1250").decode(s)).toUtf8();
        if (utf8.size() > MaxStoredString) {
            qsizetype cut = MaxStoredString;
            // Bytes of the form 10xxxxxx continue a character. Stepping back to the lead byte and
            // truncating there drops the whole character instead of leaving half of it.
            while (cut > 0 && (std::uint8_t(utf8[cut]) & 0xC0) == 0x80)
                --cut;
            utf8.truncate(cut);
        }
        // The size is now at most 255, so it fits the length byte.
        m_out.append(char(utf8.size()));
        m_out.append(utf8);
    }
    template <std::size_t N> void strings(const std::array<QByteArray, N> &a)
    {
        for (const auto &s : a)
            string(s);
    }
    QByteArray result() const { return m_out; }

private:
    void raw(std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_out.append(char((v >> (8 * i)) & 0xFF));
    }
    QByteArray m_out;
};

[[noreturn]] void truncated()
{
    throw EReadError(QStringLiteral("Błąd odczytu strumienia"));
}

[[noreturn]] void invalidValue()
{
    throw EReadError(QStringLiteral("Invalid property value"));
}

class Reader
{
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    // DecodeFMRecord relies on this to tell whether an optional trailing group is present.
    bool atEnd() const { return m_pos >= m_data.size(); }

    std::int32_t integer()
    {
        switch (byte()) {
        case vaInt8:
            // The int8 cast sign-extends, so byte FF reads back as -1, matching what the writer's
            // cast produced.
            return std::int8_t(byte());
        case vaInt16:
            // Example: bytes 00 80 become 0x8000, which the int16 cast turns into -32768.
            return std::int16_t(raw(2));
        case vaInt32:
            return std::int32_t(raw(4));
        default:
            invalidValue();
        }
    }
    TDateTime date()
    {
        const std::uint8_t type = byte();
        switch (type) {
        case vaDate: {
            // The low half comes first, matching Writer::date's byte order.
            const std::uint64_t lo = raw(4), hi = raw(4);
            const std::uint64_t bits = lo | (hi << 32);
            double v;
            std::memcpy(&v, &bits, sizeof v);
            // NaN and infinities are rejected as damaged data rather than passed on as dates.
            if (!std::isfinite(v))
                invalidValue();
            return TDateTime(v);
        }
        // Integer forms are also accepted as dates. Example: 02 05 reads as TDateTime(5.0).
        case vaInt8:
            return TDateTime(double(std::int8_t(byte())));
        case vaInt16:
            return TDateTime(double(std::int16_t(raw(2))));
        case vaInt32:
            return TDateTime(double(std::int32_t(raw(4))));
        default:
            invalidValue();
        }
    }
    bool boolean()
    {
        switch (byte()) {
        case vaFalse:
            return false;
        case vaTrue:
            return true;
        default:
            invalidValue();
        }
    }
    QByteArray string()
    {
        // len is 0 to 255. The bounds check comes before mid, so a length pointing past the data
        // raises "Błąd odczytu strumienia".
        const int len = byte();
        if (m_pos + len > m_data.size())
            truncated();
        const QByteArray bytes = m_data.mid(m_pos, len);
        m_pos += len;
        // Plain ASCII, nearly every field, reads the same in both encodings.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return bytes;
        // Stored as UTF-8; older writers may have put the 8-bit text itself, which is
        // kept as it is rather than turned into replacement characters.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // A stateless decoder reports invalid UTF-8 through hasError. Such bytes are taken to be
        // old 8-bit text and returned unchanged.
        const QString text = utf8.decode(bytes);
        if (utf8.hasError())
            return bytes;
        // Valid UTF-8 is turned back into the device's 8-bit text, so callers get the bytes the
        // writer was given. A character Windows-1250 cannot hold makes the encoder fail, and the
        // stored bytes are returned instead.
        QStringEncoder cp("windows-1250");
        const QByteArray out = cp.encode(text);
        return cp.hasError() ? bytes : out;
    }
    template <std::size_t N> void strings(std::array<QByteArray, N> &a)
    {
        for (auto &s : a)
            s = string();
    }

private:
    std::uint8_t byte()
    {
        // Every read goes through here, so running off the end anywhere, even partway through a
        // group, raises the truncation error.
        if (m_pos >= m_data.size())
            truncated();
        return std::uint8_t(m_data[m_pos++]);
    }
    std::uint32_t raw(int bytes)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint32_t(byte()) << (8 * i);
        return v;
    }
    // Holds a reference, not a copy, so a Reader must not outlive the array it was built on.
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// Plain string fields in file order, one list for the writer and the reader alike.
using StringField = QByteArray RFMRecord::*;
// The order here is the order in the file. Adding, removing or moving an entry changes the layout
// for both the writer and the reader.
constexpr StringField kCountStrings[] = {
    &RFMRecord::Year, &RFMRecord::Month, &RFMRecord::Day, &RFMRecord::Hour, &RFMRecord::Minute,
    &RFMRecord::Second, &RFMRecord::ReceiptCount, &RFMRecord::InvoiceCount, &RFMRecord::CancelledReceiptCount,
    &RFMRecord::ValuationCount, &RFMRecord::CancelledReceiptTotal, &RFMRecord::TotalPayment};
constexpr StringField kTotalStrings[] = {
    &RFMRecord::TotalInvoiceTax, &RFMRecord::TotalInvoiceSale, &RFMRecord::ResetReason, &RFMRecord::ResetNumber,
    &RFMRecord::ResetCount, &RFMRecord::ResetDBCount, &RFMRecord::ResetDBCtrlCount, &RFMRecord::DBMemChangeCount,
    &RFMRecord::DBChangeCount, &RFMRecord::ReportNumber, &RFMRecord::ReportPrintoutNo, &RFMRecord::ReceiptTotal,
    &RFMRecord::ReturnReceiptTotal, &RFMRecord::MacedonianReturnReceiptTotal, &RFMRecord::PrintoutCount,
    &RFMRecord::LastReceipt, &RFMRecord::LastPrintoutNo, &RFMRecord::ReturnReceiptCount,
    &RFMRecord::MacedonianReturnReceiptCount, &RFMRecord::TotalTax, &RFMRecord::TotalSale,
    &RFMRecord::TotalSaleFromBegin, &RFMRecord::TotalTaxFromBegin, &RFMRecord::TotalInvoiceSaleFromBegin,
    &RFMRecord::TotalInvoiceTaxFromBegin};
constexpr StringField kFreeStrings[] = {&RFMRecord::TotalFree, &RFMRecord::TotalInvoiceFree, &RFMRecord::SaleFree,
                                        &RFMRecord::FreeRatesNames};
using TaxField = TTaxStrings RFMRecord::*;
// Each entry is a 7-element per-rate array, so this list covers 35 strings.
constexpr TaxField kRateStrings[] = {&RFMRecord::Total, &RFMRecord::TotalInvoice, &RFMRecord::InvoiceSale,
                                     &RFMRecord::Sale, &RFMRecord::PTU};

} // namespace

QByteArray EncodeFMRecord(const RFMRecord &r)
{
    Writer w;
    // The fixed part comes first, and DecodeFMRecord reads it in exactly this order. Any field
    // moved here must move there too.
    w.integer(r.RecordType);
    w.date(r.Status.BeginDate);
    w.date(r.Status.EndDate);
    w.integer(r.Status.BeginNo);
    w.integer(r.Status.EndNo);
    w.strings(r.Status.PTUStat);

    w.string(r.Currency.Name);
    w.date(r.Currency.ChangeDate);
    w.date(r.Currency.RecordDate);

    for (StringField f : kCountStrings)
        w.string(r.*f);

    for (TaxField f : kRateStrings)
        w.strings(r.*f);
    w.string(r.PTUTotal);
    w.strings(r.TotalPTU);
    w.strings(r.TotalInvoicePTU);

    for (StringField f : kTotalStrings)
        w.string(r.*f);

    w.date(r.Date);
    for (StringField f : kFreeStrings)
        w.string(r.*f);
    w.integer(r.Card.CardNo);
    w.date(r.Card.CloseDate);

    // optional groups (a) to (g)
    for (std::int32_t t : r.TaxType)
        w.integer(t);
    w.integer(r.PricingCount);
    w.integer(r.CanceledPricingCount);
    w.string(r.Charge);
    w.date(r.FiscalizationDate);
    w.string(r.ECopyCRC);
    // Example: rtALL, 65535, does not fit 16 signed bits, so it is written in the 4-byte form. The
    // reader's uint16 cast restores it.
    w.integer(r.ResetType);
    w.boolean(r.SaleAfterReset);
    // Each rate's state is written as a one-byte integer.
    for (TTaxState s : r.Status.FlatPTUUsed)
        w.integer(s);
    w.strings(r.Status.FlatPTUStat);
    w.date(r.FirstSale);
    w.date(r.LastSale);
    w.integer(r.NormalTicketsCount);
    w.integer(r.DiscountTicketsWithRefoundCount);
    w.integer(r.DiscountTicketsWithoutRefoundCount);
    w.integer(r.ForeginTicketsCount);
    w.string(r.SaleWithoutTax);
    return w.result();
}

void DecodeFMRecord(const QByteArray &data, RFMRecord &record)
{
    // Decoding works on a copy, so an exception thrown partway leaves the caller's record as it
    // was.
    RFMRecord r = record;
    Reader in(data);
    // The range is checked before the cast, so no out-of-range kind is ever stored.
    const std::int32_t type = in.integer();
    // Every consumer indexes tables by the kind: an unknown one is a damaged file.
    if (type < 0 || type >= FMRecordTypeCount)
        invalidValue();
    r.RecordType = TFMRecordType(type);
    r.Status.BeginDate = in.date();
    r.Status.EndDate = in.date();
    r.Status.BeginNo = in.integer();
    r.Status.EndNo = in.integer();
    in.strings(r.Status.PTUStat);

    r.Currency.Name = in.string();
    r.Currency.ChangeDate = in.date();
    r.Currency.RecordDate = in.date();

    for (StringField f : kCountStrings)
        r.*f = in.string();

    for (TaxField f : kRateStrings)
        in.strings(r.*f);
    r.PTUTotal = in.string();
    in.strings(r.TotalPTU);
    in.strings(r.TotalInvoicePTU);

    for (StringField f : kTotalStrings)
        r.*f = in.string();

    r.Date = in.date();
    for (StringField f : kFreeStrings)
        r.*f = in.string();
    r.Card.CardNo = in.integer();
    r.Card.CloseDate = in.date();

    // Each group is read only if bytes remain, and whole groups must follow one another as the
    // writer put them. A group cut partway raises EReadError.
    if (!in.atEnd())
        for (std::int32_t &t : r.TaxType)
            t = in.integer();
    if (!in.atEnd()) {
        r.PricingCount = in.integer();
        r.CanceledPricingCount = in.integer();
        r.Charge = in.string();
    }
    if (!in.atEnd())
        r.FiscalizationDate = in.date();
    if (!in.atEnd()) {
        r.ECopyCRC = in.string();
        r.ResetType = std::uint16_t(in.integer());
        r.SaleAfterReset = in.boolean();
    }
    if (!in.atEnd()) {
        for (TTaxState &s : r.Status.FlatPTUUsed)
            s = TTaxState(std::uint8_t(in.integer()));
        in.strings(r.Status.FlatPTUStat);
    }
    if (!in.atEnd()) {
        r.FirstSale = in.date();
        r.LastSale = in.date();
    }
    if (!in.atEnd()) {
        r.NormalTicketsCount = in.integer();
        r.DiscountTicketsWithRefoundCount = in.integer();
        r.DiscountTicketsWithoutRefoundCount = in.integer();
        r.ForeginTicketsCount = in.integer();
        r.SaleWithoutTax = in.string();
    }
    // Reached only when every read succeeded. The moved copy replaces the caller's record.
    record = std::move(r);
}

void SaveFMRecToFile(const QString &fileName, const RFMRecord &record)
{
    WriteFileWhole(fileName, EncodeFMRecord(record), TFolders::Create);
}

void LoadFromFMRecFromFile(const QString &fileName, RFMRecord &record)
{
    // The size limit is applied while reading, before any decoding starts.
    DecodeFMRecord(ReadWholeFile(fileName, MaxRecordFileSize), record);
}

QString FMRecordFileName(int position)
{
    // The number is padded to at least four digits: 1 gives "0001.fmr", while 12345 gives
    // "12345.fmr".
    return QStringLiteral("%1.fmr").arg(position, 4, 10, QLatin1Char('0'));
}

} // namespace velmor
