/*
 * Maps cash register packet types to the task codes that request them, and reads typed fields out
 * of received answer packets. A request body is built from a type's task code: its first character
 * is the task, and a trailing two-character subtype after "#" becomes the start packet's subtype.
 * To read a field, R5PacketField picks a 1-based position and length from the per-type layout
 * tables, cuts the raw text from the packet data, and converts it by field class. The day and
 * periodic report records use one of three layouts, A, B or C. Conversion yields numbers, amounts,
 * dates or Latin II text formatted with the caller's TFormatSettings, and throws EConvertError on
 * short numbers and dates that do not parse.
 */
#include "cashregister/r5packets.h"

#include "cashregister/r5frame.h"
#include "common/codepage.h"
#include "common/currency.h"
#include "common/errors.h"
#include "common/sequtils.h"
#include "common/valuehelpers.h"

#include <QDate>
#include <QDateTime>
#include <array>
#include <optional>

namespace velmor {

namespace {

// Indexed by TR5PacketType, so the entries must stay in enum order and number exactly
// R5PacketTypeCount. An empty entry means the type cannot be requested by itself. A "#xx" suffix
// carries the subtype that R5SubType reads.
const std::array<const char *, R5PacketTypeCount> kTaskCodes = {
    "", // kptNone
    "", // kptStart
    "j", // kptDiscountCardDef
    "D", // kptCashier
    "E", // kptHALO
    "H", // kptDepartament
    "I", // kptPLU
    "h", // kptLinkedPLU
    "h#00", // kptLinkedPLUEx
    "J", // kptShortcuts
    "G", // kptDiscounts
    "L", // kptClock
    "K", // kptPTU
    "B", // kptHeader
    "C", // kptFootter
    "B#00", // kptNewHeader
    "A", // kptFlags
    "N", // kptNIP
    "M", // kptFiscalID
    "R", // kptCashRep
    "o", // kptSCashRep
    "n", // kptSCashierRep
    "f", // kptCashRepExtended
    "S", // kptCashierRep
    "g", // kptCashierRepExtended
    "n#00", // kptCashierRepEx0
    "n#01", // kptCashierRepEx1
    "o#00", // kptCashRepEx0
    "o#01", // kptCashRepEx1
    "T", // kptDeptRep
    "U", // kptPLURep
    "W", // kptDayRep
    "X", // kptLastDayRep
    "", // kptTermRep
    "Y", // kptDateTermRep
    "Z", // kptNoTermRep
    "", // kptTermRepEx
    "", // kptSumTermRep
    "a", // kptSumDateTermRep
    "b", // kptSumNoTermRep
    "", // kptSumTermRepEx
    "u", // kptSumDateTermRepEx
    "v", // kptSumNoTermRepEx
    "&#00", // kptSellersRep
    "", // kptSaleData
    "", // kptDataReset
    "", // kptPLUReset
    "", // kptPTUData
    "", // kptDeadCodeRep
    "d", // kptContainerRep
    "l", // kptHourlySaleRep
    "e", // kptVersionInfo
    "p", // kptSVersionInfo
    "O", // kptOnlineSales
    "k", // kptSOnlineSales
    "k#00", // kptOnlineSalesEx0
    "k#01", // kptOnlineSalesEx1
    "P", // kptECRID
    "w", // kptDayRepEx
    "x", // kptLastDayRepEx
    "y", // kptDateTermRepEx
    "z", // kptNoTermRepEx
    "0", // kptPTUEx
    "1", // kptFiscalIDEx
    "s", // kptFlagsEx
    "A#00", // kptFlagsEx2
    "A#08", // kptFlagsEx3
    "J#00", // kptShortcutsEx
    "J#01", // kptShortcutsEx1
    "A#01", // kptAlert
    "2", // kptEURRate
    "I#00", // kptPLUEx
    "I#01", // kptQuantityUnit
    "D#00", // kptCashierEx
    "D#01", // kptRole
    "D#02", // kptRoleEx
    "G#00", // kptRebateTable
    "G#01", // kptRebateTableEx
    "H#00", // kptListsTable
    "I#02", // kptListItems
    "A#02", // kptMenu
    "A#03", // kptNetworkSettings
    "A#04", // kptNetworkServices
    "A#05", // kptManager
    "A#06", // kptManagerSettings
    "A#07", // kptMessage
    "$#00", // kptOrder
    "$#01", // kptOrderNew
    "q#00", // kptPaymet
    "%#00", // kptSeller
    "I#03", // kptPLUEx03
    "2#00", // kptCurrencyChange
    "", // kptCurrencyChanged
    "", // kptCurrencyDeclaration
    "", // kptCurrencyChangeEX00
    "", // kptCurrencyChangedEX00
    "", // kptCurrencyDeclarationEX00
    "@#02", // kptECopyByNo
    "@#01", // kptECopyByDate
    "@#05", // kptECopyByFile
    "y#00", // kptDateTermRepEx00
    "z#00", // kptNoTermRepEx00
    "@#27", // kptECopyFromCache
    "", // kptCloseCard
    "y#01", // kptDateTermRepEx01
    "z#01", // kptNoTermRepEx01
    "", // kptCloseCardEX01
    "N#00", // kptNIPEx
    "y#02", // kptDateTermRepEx02
    "z#02", // kptNoTermRepEx02
    "1#00", // kptFiscalIDEx00
    "", // kptCloseCardEX02
    "y#03", // kptDateTermRepEx03
    "z#03", // kptNoTermRepEx03
    "y#04", // kptDateTermRepEx04
    "z#04", // kptNoTermRepEx04
    "N#02", // kptTaximeters
    "N#03", // kptTaxiECRs
};

// A field's place in the packet data as PacketData returns it, STX included, so position 1 is STX
// and position 4 is the first character after the task.
struct Pos
{
    int pos; // 1-based
    int len; // -1: up to the end of the data
};

// Both bounds are inclusive.
bool in(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// ---- field classes ----

bool isAmountField(int f)
{
    // In convert the first matching class decides, so a field listed here is scaled by 100 even if
    // a later class also names it. In the payment block, the field at every fifth offset from
    // kbfPayment1Type is left out and the four after it count as amounts.
    return f == kbfPrice || f == kbfValueTableItem || in(f, 19, 26) || in(f, 29, 40) || f == kbfAvePrice ||
           in(f, 44, 49) || f == kbfXXValue || in(f, 72, 79) || f == kbfDCDiscount || f == kbfContSale ||
           in(f, 105, 107) || f == kbfCorrections || f == kbfEURO || f == kbfEuroToPLN || f == kbfTransfer ||
           f == kbfEURORest || f == kbfPaymetsValue1 || f == kbfPaymetsValue2 || f == kbfPaymetsValue3 ||
           f == kbfPaymetsValue4 || in(f, 206, 210) || f == kbfMarkupPerPossition || f == kbfMarkupPerRcp ||
           (in(f, kbfPayment1Type, kbfPayment12PayOut) && (f - kbfPayment1Type) % 5 != 0) ||
           f == kbfLevelAmount || f == kbfLevelXAmount || f == kbfCreditReceiptValue;
}

bool isDateTimeField(int f)
{
    return f == kbfStart || f == kbfStop || f == kbfTimeStamp || f == kbfStartDateTime || f == kbfEndDateTime ||
           f == kbfExecuteDate || f == kbfDateTimeOfFirstSale || f == kbfDateTimeOfLastSale;
}

bool isNameField(int f)
{
    // These are trimmed before Latin II decoding; kbfText is decoded untrimmed.
    return f == kbfName || f == kbfPassword || f == kbfContainer;
}

bool keepsUntrimmed(TR5PacketType t, TR5DBField f)
{
    // For header, footer and electronic copy file or cache answers, and for these fields,
    // R5PacketField keeps leading and trailing spaces in its result.
    return t == kptHeader || t == kptFootter || t == kptECopyByFile || t == kptECopyFromCache ||
           f == kbfNoTrimName || f == kbfPLUChgFlg || f == kbfData;
}

bool isECopyKind(TR5PacketType t)
{
    return t == kptECopyByNo || t == kptECopyByDate || t == kptECopyByFile || t == kptECopyFromCache;
}

// A whole decimal number of at most 18 digits (with an optional sign); nullopt otherwise.
// Zero-filled fields are wider than the digits a 64-bit value holds (the totals since the
// start have 20), so leading zeros do not count against the length.
std::optional<qint64> wholeNumber(const QByteArray &text)
{
    QByteArray t = text.trimmed();
    const qsizetype sign = t.startsWith('-') || t.startsWith('+') ? 1 : 0;
    qsizetype zeros = sign;
    // Leading zeros after the sign are stripped, but the last character always stays, so "000123"
    // becomes "123" and "-000" becomes "-0".
    while (zeros < t.size() - 1 && t.at(zeros) == '0')
        ++zeros;
    t.remove(sign, zeros - sign);
    // Only a sign left, or more than 18 digits, fails; 18 digits always fit in qint64.
    if (t.size() <= sign || t.size() > 18 + sign)
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// value / divisor written as the system writes money (no trailing zeros).
QByteArray scaledText(qint64 value, qint64 divisor, const TFormatSettings &fs)
{
    // Rescales to Currency's raw units, so with divisor 100 the field value 12345 is the amount
    // 123.45.
    const Currency c = Currency::fromRaw(value * (Currency::Scale / divisor));
    return CurrToStr(c, fs).toLatin1();
}

QByteArray amountText(const QByteArray &raw, qint64 divisor, const TFormatSettings &fs)
{
    // A blank amount field reads as zero.
    if (raw.trimmed().isEmpty())
        return "0";
    const std::optional<qint64> v = wholeNumber(raw);
    // Non-numeric text such as "----", and magnitudes above 9·10^14, come back as trimmed text
    // rather than an amount.
    if (!v || *v > 900000000000000LL || *v < -900000000000000LL)
        return raw.trimmed(); // not an amount: left for the caller to judge ("----" = no total)
    return scaledText(*v, divisor, fs);
}

int digitsOr(const QByteArray &s, int def)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v : def;
}

QByteArray dateTimeText(const QByteArray &raw, bool withTime, const TFormatSettings &fs)
{
    // raw is YYYYMMDD, followed by hhmm when withTime. An unparsable date part becomes 0, which
    // QDate rejects, so the result is then empty.
    const int y = digitsOr(raw.mid(0, 4), 0);
    const int mo = digitsOr(raw.mid(4, 2), 0);
    const int d = digitsOr(raw.mid(6, 2), 0);
    const QDate date(y, mo, d);
    if (!date.isValid())
        return QByteArray();
    if (!withTime)
        return date.toString(fs.ShortDateFormat).toLatin1();
    // Missing hours or minutes count as 0, so only out-of-range digits make the time invalid.
    const QTime time(digitsOr(raw.mid(8, 2), 0), digitsOr(raw.mid(10, 2), 0));
    if (!time.isValid())
        return QByteArray();
    // The QTime holds only hours and minutes, so the seconds in the format always print as 00.
    return QDateTime(date, time).toString(R5DateTimeFormat(fs)).toLatin1();
}

QByteArray textField(QByteArray raw)
{
    // Everything from the first 0xFF byte on is dropped before Latin II decoding.
    const qsizetype ff = raw.indexOf('\xFF');
    if (ff >= 0)
        raw.truncate(ff);
    return qlx::StrFromLatinII(raw);
}

// ---- layouts ----

std::optional<Pos> statusField(TR5DBField f)
{
    // Layout of the status answer. kbfName and kbfNoTrimName read the same ten characters and
    // differ only in the trimming chosen by keepsUntrimmed.
    switch (f) {
    case kbfFiscalFlag: return Pos{4, 1};
    case kbfOBufferFree: return Pos{5, 10};
    case kbfOFirstNo: return Pos{15, 10};
    case kbfOLastNo: return Pos{25, 10};
    case kbfName:
    case kbfNoTrimName: return Pos{35, 10};
    case kbfApplVersion: return Pos{45, 4};
    case kbfFiscVersion: return Pos{49, 4};
    case kbfPrnVersion: return Pos{53, 5};
    case kbfFlags: return Pos{58, 3};
    default: return std::nullopt;
    }
}

std::optional<Pos> versionField(TR5DBField f)
{
    switch (f) {
    // The same three versions as in the status answer, placed earlier in the packet.
    case kbfApplVersion: return Pos{4, 4};
    case kbfFiscVersion: return Pos{8, 4};
    case kbfPrnVersion: return Pos{12, 5};
    default: return std::nullopt;
    }
}

std::optional<Pos> nipExField(TR5DBField f, const QByteArray &data)
{
    // When the data contains "N#00" anywhere, every field sits three characters later.
    const int o = data.contains("N#00") ? 3 : 0;
    switch (f) {
    case kbfNo: return Pos{o + 4, 13};
    case kbfUniqueNumber: return Pos{o + 17, 11};
    case kbfType: return Pos{o + 28, 1};
    case kbfStartDateTime: return Pos{o + 29, 12};
    case kbfEndDateTime: return Pos{o + 41, 12};
    default: return std::nullopt;
    }
}

std::optional<Pos> recordField(TR5PacketType t, TR5RecordLayout layout, TR5DBField f, int i, char kind)
{
    // Layouts B and C carry a three-character "#xx" subtype after the task character, which moves
    // the shared fields by o = 3. The kind character ('1', '2'/'3', '4', '5') selects different
    // places for kbfNo, kbfReset and kbfTime.
    const bool a = layout == TR5RecordLayout::A;
    const bool b = layout == TR5RecordLayout::B;
    const int o = a ? 0 : 3;
    const bool daily = kind == '1';
    const bool reset = kind == '2' || kind == '3';
    switch (f) {
    case kbfType: return Pos{4 + o, 1};
    case kbfDate: return Pos{5 + o, 6};
    case kbfPLUChgFlg: return Pos{11 + o, 1};
    case kbfNo:
        if (daily)
            return Pos{12 + o, 10};
        if (reset)
            return Pos{17 + o, 3};
        return std::nullopt;
    case kbfTime:
        if (a)
            return Pos{12, 4};
        if (daily || kind == '5')
            return Pos{b ? 413 : 193, 4};
        if (kind == '4')
            return Pos{43, 4};
        return Pos{15, 4};
    case kbfReset:
        if (daily)
            return Pos{122 + o, 1};
        if (reset)
            return Pos{16 + o, 1};
        return std::nullopt;
    case kbfResetType: return Pos{20 + o, 2};
    case kbfResetKind: return a ? std::nullopt : std::optional<Pos>(Pos{25, 4});
    case kbfSaleAfterReset: return a ? std::nullopt : std::optional<Pos>(Pos{29, 4});
    case kbfTotalSale: return Pos{22 + o, 10};
    // Per-item fields step by their width, so kbfSale item 2 in layout B starts at 32 + 3 + 2*10 =
    // 55.
    case kbfTAXRate: return Pos{12 + o + 4 * i, 4};
    case kbfSale: return Pos{32 + o + 10 * i, 10};
    case kbfPtuAttribute: return b ? std::optional<Pos>(Pos{47 + 4 * i, 4}) : std::nullopt;
    case kbfTotalVAT: return Pos{102 + o, 10};
    case kbfBillCount: return Pos{112 + o, 5};
    case kbfDocCount: return Pos{117 + o, 5};
    case kbfLastBill: return Pos{123 + o, 10};
    case kbfLastDoc: return Pos{133 + o, 10};
    case kbfRcpCancels:
        // In layout A these exist only for packet types that lie between kptDayRepEx and
        // kptNoTermRepEx in enum order.
        if (a && !in(t, kptDayRepEx, kptNoTermRepEx))
            return std::nullopt;
        return Pos{143 + o, 10};
    case kbfCancRcpV:
        if (a && !in(t, kptDayRepEx, kptNoTermRepEx))
            return std::nullopt;
        return Pos{153 + o, 10};
    case kbfCurrencyName:
        return a ? std::nullopt : std::optional<Pos>(Pos{b ? 346 : 166, 3});
    case kbfDateTimeOfFirstSale:
        return a ? std::nullopt : std::optional<Pos>(Pos{b ? 389 : 169, 12});
    case kbfDateTimeOfLastSale:
        return a ? std::nullopt : std::optional<Pos>(Pos{b ? 401 : 181, 12});
    case kbfPLUChgCount:
        return a ? std::nullopt : std::optional<Pos>(Pos{b ? 417 : 197, 10});
    default: break;
    }
    // The remaining fields exist only in layout B.
    if (!b)
        return std::nullopt;
    switch (f) {
    case kbfSaleFromBegin: return Pos{166 + 20 * i, 20};
    case kbfSaleFromBeginTax: return Pos{306, 20};
    case kbfSaleFromBeginTotal: return Pos{326, 20};
    case kbfCRC: return Pos{349, 40};
    case kbfFlatPTU: return Pos{427 + 15 * i, 15};
    case kbfFlatPTUTotal: return Pos{532, 15};
    case kbfFlatRateTotal: return Pos{547, 15};
    case kbfFlatTotal: return Pos{562, 15};
    case kbfPtuSign: return Pos{577, 2};
    case kbfFlatPtuSign: return Pos{579, 2};
    default: return std::nullopt;
    }
}

std::optional<Pos> currencyField(TR5PacketType t, TR5DBField f)
{
    // The EX00 answer has its date and name three characters later, and it is the only one with a
    // time.
    const bool ex = t == kptCurrencyChangedEX00;
    switch (f) {
    case kbfDate: return Pos{ex ? 8 : 5, 6};
    case kbfName: return Pos{ex ? 15 : 12, 6};
    case kbfTime: return ex ? std::optional<Pos>(Pos{53, 4}) : std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<Pos> closeCardField(TR5PacketType t, TR5DBField f)
{
    switch (f) {
    case kbfDate: return Pos{8, 6};
    case kbfTime: return Pos{15, 4};
    case kbfNo: return Pos{19, 3};
    default: break;
    }
    // The plain close-card answer has only date, time and number. EX02 has a card ID two
    // characters longer, which moves every later field by 2.
    if (t == kptCloseCard)
        return std::nullopt;
    const int o = t == kptCloseCardEX02 ? 2 : 0;
    switch (f) {
    case kbfCardID: return Pos{22, t == kptCloseCardEX02 ? 18 : 16};
    case kbfCRC: return Pos{38 + o, 40};
    case kbfFirstPrintoutDate: return Pos{78 + o, 12};
    case kbfLastPrintoutDate: return Pos{90 + o, 12};
    case kbfFirstPrintout: return Pos{102 + o, 10};
    case kbfLastPrintout: return Pos{112 + o, 10};
    case kbfFirstReportDate: return Pos{122 + o, 12};
    case kbfLastReportDate: return Pos{134 + o, 12};
    case kbfFirstReport: return Pos{146 + o, 10};
    case kbfLastReport: return Pos{156 + o, 10};
    default: return std::nullopt;
    }
}

std::optional<Pos> eCopyField(TR5DBField f, const QByteArray &data)
{
    switch (f) {
    case kbfIndex: return Pos{4, 6};
    case kbfEndSign: return Pos{10, 1};
    case kbfName: return Pos{11, 40};
    case kbfCount: return Pos{52, 6};
    case kbfData: {
        // data.mid(51, 6) is the kbfCount field (1-based 52). Its value, capped at
        // R5MaxECopyCount, is the data length, so "000120" reads 120 characters from 58. A
        // missing, zero or negative count gives length 0.
        const std::optional<qint64> n = wholeNumber(data.mid(51, 6));
        return Pos{58, n && *n > 0 ? int(qMin<qint64>(*n, R5MaxECopyCount)) : 0};
    }
    default: return std::nullopt;
    }
}

std::optional<Pos> fieldPosition(TR5PacketType t, TR5DBField f, int item, const QByteArray &data)
{
    const TR5RecordLayout layout = R5RecordLayout(t);
    if (layout != TR5RecordLayout::None) {
        const int o = layout == TR5RecordLayout::A ? 0 : 3;
        // The kind is the character right after the task, or after its "#xx" subtype in B and C.
        // Data too short to hold it gives ' ', which matches no kind in recordField.
        const char kind = data.size() >= 4 + o ? data.at(3 + o) : ' ';
        return recordField(t, layout, f, item, kind);
    }
    switch (t) {
    case kptSVersionInfo: return statusField(f);
    case kptVersionInfo: return versionField(f);
    case kptNIP: return f == kbfNo ? std::optional<Pos>(Pos{4, 13}) : std::nullopt;
    case kptNIPEx: return nipExField(f, data);
    case kptFiscalIDEx: return f == kbfFiscalID ? std::optional<Pos>(Pos{4, 11}) : std::nullopt;
    case kptFiscalIDEx00: return f == kbfFiscalID ? std::optional<Pos>(Pos{7, 13}) : std::nullopt;
    case kptCurrencyChanged:
    case kptCurrencyChangedEX00: return currencyField(t, f);
    case kptCloseCard:
    case kptCloseCardEX01:
    case kptCloseCardEX02: return closeCardField(t, f);
    default: break;
    }
    if (isECopyKind(t))
        return eCopyField(f, data);
    return std::nullopt;
}

// Whether the layout's dates and times are converted (record layouts) or stay raw.
bool convertsDateAndTime(TR5PacketType t, TR5DBField f)
{
    // Record layouts convert kbfDate and kbfTime; elsewhere only the EX00 currency answer converts
    // its time, and all other layouts leave them raw.
    if (R5RecordLayout(t) != TR5RecordLayout::None)
        return f == kbfDate || f == kbfTime;
    return t == kptCurrencyChangedEX00 && f == kbfTime;
}

QByteArray convert(const QByteArray &raw, TR5PacketType t, TR5DBField f, const TFormatSettings &fs)
{
    // Numbers and codes of up to five characters lose their leading zeros, so "007" gives "7".
    // Empty or longer text comes back trimmed, and short text that is not an integer throws
    // EConvertError.
    if (f == kbfNo || f == kbfCode) {
        const QByteArray v = raw.trimmed();
        if (v.isEmpty() || v.size() > 5)
            return v;
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(v)));
        return QByteArray::number(n);
    }
    if (isNameField(f))
        return textField(raw.trimmed());
    if (f == kbfText)
        return textField(raw);
    if (isAmountField(f))
        return amountText(raw, 100, fs);
    // Quantities are in thousandths, except in the container report, where they are whole units.
    if (f == kbfAmount || f == kbfPosCount)
        return amountText(raw, t == kptContainerRep ? 1 : 1000, fs);
    // "FFFF" in a rate field gives "100"; other rates are in hundredths.
    if (f == kbfTAXRate)
        return raw.trimmed().toUpper() == "FFFF" ? QByteArray("100") : amountText(raw, 100, fs);
    if (isDateTimeField(f))
        return dateTimeText(raw, true, fs);
    if (f == kbfStartDate || f == kbfEndDate)
        return dateTimeText(raw, false, fs);
    if (convertsDateAndTime(t, f)) {
        // Blank text stays empty instead of becoming the default date that R5DateToSysDate builds
        // from missing digits.
        if (raw.trimmed().isEmpty())
            return QByteArray();
        return (f == kbfDate ? R5DateToSysDate(raw, fs) : R5TimeToSysTime(raw, fs)).toLatin1();
    }
    // Any field not in a class above is returned exactly as cut.
    return raw;
}

} // namespace

QByteArray R5TaskCode(TR5PacketType type)
{
    // Out-of-range types give an empty code, which R5RequestBody rejects.
    if (type < 0 || type >= R5PacketTypeCount)
        return QByteArray();
    return QByteArray(kTaskCodes[type]);
}

QString R5ProcessName(TR5PacketType type)
{
    switch (type) {
    case kptNIP:
    case kptNIPEx: return QStringLiteral("Pobieranie numeru NIP do PC");
    case kptVersionInfo: return QStringLiteral("Pobieranie wersji oprogramowania");
    case kptSVersionInfo: return QStringLiteral("Pobieranie statusu kasy");
    case kptFiscalIDEx:
    case kptFiscalIDEx00: return QStringLiteral("Pobieranie numeru unikatowego (1)");
    default: break;
    }
    if (isECopyKind(type))
        return QStringLiteral("Pobieranie danych kopii elektronicznej");
    const QByteArray code = R5TaskCode(type);
    // Every type whose task code starts with 'y' or 'z' shares one of these two titles; other
    // unlisted types get an empty name.
    if (code.startsWith('y'))
        return QStringLiteral("Pobieranie danych raportu okresowego (y) wg dat");
    if (code.startsWith('z'))
        return QStringLiteral("Pobieranie danych raportu okresowego (y) wg numerów");
    return QString();
}

int R5SubType(TR5PacketType type)
{
    const QByteArray code = R5TaskCode(type);
    // The last two code characters are read as hexadecimal, so "A#08" gives 8 and "k#01" gives 1.
    // Codes shorter than two characters give -1, so StartPacketBody writes no "#" part for them.
    if (code.size() < 2)
        return -1;
    bool ok = false;
    const int v = code.right(2).toInt(&ok, 16);
    return ok ? v : -1;
}

QByteArray R5RequestBody(TR5PacketType type, const QByteArray &first, const QByteArray &last, bool reset)
{
    const QByteArray code = R5TaskCode(type);
    // Types with an empty task code cannot be requested.
    if (code.isEmpty())
        throw Exception(QStringLiteral("Nieznany bądź nieobsługiwany typ pakietu"));
    // The first code character is the task, and reset selects transfer type 2 instead of 0.
    return r5::StartPacketBody(code.at(0), reset ? 2 : 0, first, last, R5SubType(type));
}

TR5PacketType R5ResultPacketsType(TR5PacketType requested)
{
    // Maps a request to the type whose layout its answer packets use. For example, both sum
    // reports by date and by number answer in the kptTermRep layout.
    switch (requested) {
    case kptLastDayRep: return kptDayRep;
    case kptDateTermRep:
    case kptNoTermRep:
    case kptSumDateTermRep:
    case kptSumNoTermRep: return kptTermRep;
    case kptSumDateTermRepEx:
    case kptSumNoTermRepEx: return kptTermRepEx;
    default: return requested;
    }
}

TR5RecordLayout R5RecordLayout(TR5PacketType t)
{
    // Layout A has no subtype. Layouts B and C have a "#xx" subtype after the task, and only B has
    // the from-start totals and flat-rate fields.
    switch (t) {
    case kptDayRep:
    case kptLastDayRep:
    case kptTermRep:
    case kptDateTermRep:
    case kptNoTermRep:
    case kptTermRepEx:
    case kptDayRepEx:
    case kptLastDayRepEx:
    case kptDateTermRepEx:
    case kptNoTermRepEx: return TR5RecordLayout::A;
    case kptDateTermRepEx00:
    case kptDateTermRepEx02:
    case kptNoTermRepEx02:
    case kptDateTermRepEx04:
    case kptNoTermRepEx04: return TR5RecordLayout::B;
    case kptNoTermRepEx00:
    case kptDateTermRepEx01:
    case kptNoTermRepEx01:
    case kptDateTermRepEx03:
    case kptNoTermRepEx03: return TR5RecordLayout::C;
    default: return TR5RecordLayout::None;
    }
}

QByteArray R5PacketField(QByteArray &packet, TR5PacketType type, TR5DBField field, int item, const TFormatSettings &fs)
{
    // The record type is read from the packet as given, before any "#00" is inserted.
    if (field == _kbfRecType)
        return packet.mid(3, 1);
    const TR5RecordLayout layout = R5RecordLayout(type);
    // B and C answers without a "#" after the task get "#00" inserted, so their fields line up
    // with the offset-3 tables. The packet is changed in place, so later calls find the "#" and
    // insert nothing.
    if ((layout == TR5RecordLayout::B || layout == TR5RecordLayout::C) && packet.size() >= 3 &&
        (packet.size() < 4 || packet.at(3) != '#'))
        packet.insert(3, "#00");
    const QByteArray data = r5::PacketData(packet);
    QByteArray raw;
    // Items outside 0..63, or fields the type's layout lacks, give empty raw text. convert turns
    // that into "0" for amounts and into empty text for numbers, names and dates.
    if (const std::optional<Pos> p = fieldPosition(type, field, item, data); p && item >= 0 && item < 64)
        raw = data.mid(p->pos - 1, p->len);
    QByteArray value = convert(raw, type, field, fs);
    // Trimming happens after conversion, so a decoded name also loses padding that came from the
    // Latin II text.
    if (!keepsUntrimmed(type, field))
        value = value.trimmed();
    return value;
}

QString R5DateToSysDate(const QByteArray &r5Date, const TFormatSettings &fs)
{
    // Fewer than seven characters is read as YYMMDD, otherwise as YYYYMMDD. Unparsable parts
    // default to year 1950, month 1 and day 1.
    const bool shortForm = r5Date.size() < 7;
    const int yl = shortForm ? 2 : 4;
    int y = digitsOr(r5Date.mid(0, yl), 1950);
    const int m = digitsOr(r5Date.mid(yl, 2), 1);
    const int d = digitsOr(r5Date.mid(yl + 2, 2), 1);
    // Years 0..48 become 20xx and 49..99 become 19xx, so "48" gives 2048 and "49" gives 1949. This
    // also applies to a four-digit field holding a year below 100.
    if (y <= 48)
        y += 2000;
    else if (y <= 99)
        y += 1900;
    const QDate date(y, m, d);
    // Out-of-range parts, such as month 13, throw EConvertError.
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(QString::fromLatin1(r5Date)));
    return date.toString(fs.ShortDateFormat);
}

QString R5TimeToSysTime(const QByteArray &r5Time, const TFormatSettings &fs)
{
    // Takes hhmm unchecked, so "1230" gives "12", the separator, then "30".
    return QString::fromLatin1(r5Time.mid(0, 2)) + fs.TimeSeparator + QString::fromLatin1(r5Time.mid(2, 2));
}

QString R5DateTimeFormat(const TFormatSettings &fs)
{
    // Seconds are always appended to the caller's short date format.
    return fs.ShortDateFormat + QStringLiteral(" HH:mm:ss");
}

} // namespace velmor
