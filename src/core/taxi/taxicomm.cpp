/*
 * Builds the taximeter's request texts, runs one framed exchange over a printer link, and decodes
 * the answers into NIP, unique ID, fiscal dates and archive records. Process frames a request with
 * BuildPacket and waits for ACK or NAK. It then reads the answer up to ETX, acknowledges it and
 * strips any leading fragment with Resynchronised. The Decode methods find the STX-code-CR marker
 * and read CR-ended fields in order; DecodeFMPacket picks a record decoder by the kind field. Each
 * decoder must read fields in the device's exact order, because every next() or skip() advances
 * the same reader.
 */
#include "taxi/taxicomm.h"

#include "common/errors.h"
#include "common/valuehelpers.h"
#include "printer/fieldreader.h"
#include "printer/fprinter.h"
#include "printer/frame.h"

#include <QDate>

namespace velmor {

namespace {

constexpr char SYN = 0x16;

const QString kNoData = QStringLiteral("Brak danych w podanym zakresie.");
const QString kRefused = QStringLiteral("Urządzenie nie zaakceptowało przesłanych danych.");
const QString kBadAnswer = QStringLiteral("Błędna odpowiedź z kasy");

// Record kinds of the record answer.
enum TTaxiRecordKind : int {
    trkDailyReport = 10,
    trkRateChange = 11,
    trkReset = 12,
    trkCurrencyDeclaration = 14,
    trkCurrencyChange = 15,
    trkEndOfData = 25,
};

constexpr int kDBChangedFlag = 8192;  // bit 13 of a daily report's flags
constexpr int kClosingFlag = 32768;   // bit 15: the report closed the fiscal mode
constexpr int kFiscalStatusBit = 64;  // bit 6 of the status answer

// The request text: "100", the function code, then the given fields, each ended by CR.
QByteArray request(const QByteArray &function, const QList<QByteArray> &fields)
{
    // Every request starts with the field "100"; e.g. function "113" with four "0" fields gives
    // "100\r113\r0\r0\r0\r0\r".
    QByteArray text = "100\r" + function + '\r';
    for (const QByteArray &f : fields)
        text += f + '\r';
    return text;
}

// The fields after STX + code + CR; nullopt when the answer does not carry that marker.
std::optional<TFieldReader> fieldsAfter(const QByteArray &packet, const QByteArray &code)
{
    // The marker is searched for anywhere in the packet, so bytes before the STX do not stop the
    // decode.
    const QByteArray marker = QByteArray(1, ctl::STX) + code + '\r';
    const int at = packet.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    return TFieldReader(packet.mid(at + marker.size()));
}

QByteArray firstField(const QByteArray &packet, const QByteArray &code)
{
    std::optional<TFieldReader> f = fieldsAfter(packet, code);
    // An absent marker gives an empty field rather than an error, and spaces around the value are
    // trimmed.
    return f ? f->next('\r').trimmed() : QByteArray();
}

// Hundredths to a Currency, halves away from zero.
Currency hundredths(Currency value)
{
    const std::int64_t raw = value.raw();
    // Integer division truncates toward zero, so adding or subtracting 50 first rounds halves
    // outward: raw 250 gives 3, raw 249 gives 2 and raw -250 gives -3.
    return Currency::fromRaw(raw >= 0 ? (raw + 50) / 100 : (raw - 50) / 100);
}

TDateTime dateTimeDef(const QByteArray &field)
{
    // An empty field gives a null date instead of a parse attempt.
    return field.isEmpty() ? TDateTime() : MyStrToDateTimeDef(QString::fromLatin1(field));
}

TDateTime withoutYear100(TDateTime d)
{
    // A date whose year is 100 is read as no date, so an unset first or last sale stays null.
    return !d.isNull() && d.date().year() == 100 ? TDateTime() : d;
}

void decodeDailyReport(TFieldReader &f, int aVersion, RFMRecord &r)
{
    r.RecordType = fmrtNewDailyReport;
    r.Date = MyStrToDateTime(QString::fromLatin1(f.next('\r')));
    r.ReceiptCount = f.next('\r');
    r.CancelledReceiptCount = f.next('\r');
    // Flags that are not a number count as 0, which leaves both the database and the closing marks
    // unset.
    const int flags = TFieldReader::toIntDef(f.next('\r'), 0);
    // For version 2 and above this mark is replaced below by the count the device sends.
    r.DBChangeCount = (flags & kDBChangedFlag) ? QByteArray("TAK") : QByteArray();
    r.CancelledReceiptTotal = TCorvaTaxiComm::ConvertValue(f.next('\r'));
    // One amount is read per slot of r.Total, in slot order, so the slot count decides how many
    // fields are consumed.
    for (QByteArray &total : r.Total)
        total = TCorvaTaxiComm::ConvertValue(f.next('\r'));
    r.ReportNumber = f.next('\r');
    r.PrintoutCount = f.next('\r');
    r.LastPrintoutNo = f.next('\r');
    r.TotalTax = TCorvaTaxiComm::ConvertValue(f.next('\r'));
    r.TotalSale = TCorvaTaxiComm::ConvertValue(f.next('\r'));
    // Only version 2 and later send a usable database change count here; older versions still send
    // the field, so it is skipped to keep the following fields aligned.
    if (aVersion >= 2)
        r.DBChangeCount = f.next('\r');
    else
        f.skip('\r');
    // One more field is not used.
    f.skip('\r');
    r.FirstSale = withoutYear100(dateTimeDef(f.next('\r')));
    r.LastSale = withoutYear100(dateTimeDef(f.next('\r')));
    // Report 1 from a device before version 2 also sets the fiscalization date.
    if (TFieldReader::toIntDef(r.ReportNumber, 0) == 1 && aVersion < 2)
        r.FiscalizationDate = r.Date;
    r.CloseFiscalDate = (flags & kClosingFlag) ? r.Date : TDateTime();
}

void decodeRateChange(TFieldReader &f, RFMRecord &r)
{
    r.RecordType = fmrtPTUChange;
    r.Date = MyStrToDateTime(QString::fromLatin1(f.next('\r')));
    // The four fields between the date and the rates are not used.
    f.skip('\r', 4);
    for (QByteArray &ptu : r.PTU)
        ptu = TCorvaTaxiComm::ConvertTaxFormat(f.next('\r'));
    for (std::int32_t &type : r.TaxType)
        type = TCorvaTaxiComm::ConvertToTaxType(f.next('\r')) & 127;
}

void decodeReset(TFieldReader &f, RFMRecord &r)
{
    const QByteArray date = f.next('\r');
    // A date-only text is shorter than 16 characters, e.g. ten; a date with hours and minutes
    // reaches 16 characters and selects the newer reset record.
    if (date.size() < 16) {
        r.RecordType = fmrtRAMReset;
        r.Date = MyStrToDate(QString::fromLatin1(date));
    } else {
        r.RecordType = fmrtRAMReset2013;
        r.Date = MyStrToDateTime(QString::fromLatin1(date));
    }
    r.ResetReason = f.next('\r');
    r.ResetNumber = f.next('\r');
    const int flag = TFieldReader::toIntDef(f.next('\r'), 0);
    // Flag 2 sets a database reset count of one and flag 1 marks a receipt reset; any other value
    // is a RAM fiscal reset with no database count.
    r.ResetDBCount = flag == 2 ? QByteArray("1") : QByteArray();
    r.ResetType = flag == 1 ? rtReceipt : rtRAMFiscal;
    r.SaleAfterReset = TFieldReader::toIntDef(f.next('\r'), 0) != 0;
}

void decodeCurrencyChange(TFieldReader &f, RFMRecord &r)
{
    r.RecordType = fmrtCurrencyChange;
    f.skip('\r');
    r.Currency.Name = f.next('\r');
    int parts[5];
    for (int &p : parts)
        p = f.nextInt('\r');
    // Five zero parts mean there is no change date: the record is the first currency setting and
    // keeps no date.
    if (parts[0] == 0 && parts[1] == 0 && parts[2] == 0 && parts[3] == 0 && parts[4] == 0) {
        r.RecordType = fmrtFirstCurrencySet;
        return;
    }
    // The first part is the year after 2000, followed by month, day, hour and minute; a
    // combination that is not a real date raises EConvertError.
    const std::optional<TDateTime> when = TDateTime::encode(parts[0] + 2000, parts[1], parts[2], parts[3], parts[4]);
    if (!when)
        throw EConvertError(QStringLiteral("Nieprawidłowa data"));
    r.Currency.RecordDate = *when;
}

} // namespace

QByteArray TCorvaTaxiComm::CRC(const QByteArray &buffer)
{
    // The check starts from STX, so an empty text gives the check of STX alone.
    unsigned char x = static_cast<unsigned char>(ctl::STX);
    for (char c : buffer)
        x ^= static_cast<unsigned char>(c);
    return HexByte(x);
}

QByteArray TCorvaTaxiComm::BuildPacket(const QByteArray &aData)
{
    return QByteArray(1, ctl::STX) + aData + CRC(aData) + QByteArray(1, ctl::ETX);
}

QByteArray TCorvaTaxiComm::BuildAnswer(const QByteArray &code, const QList<QByteArray> &fields)
{
    QByteArray text = code + '\r';
    for (const QByteArray &f : fields)
        text += f + '\r';
    return BuildPacket(text);
}

QByteArray TCorvaTaxiComm::CreateReadNipPacket()
{
    return request("113", {"0", "0", "0", "0"});
}

QByteArray TCorvaTaxiComm::CreateReadUniqueIDPacket()
{
    return request("131", {"0", "0", "0", "0"});
}

QByteArray TCorvaTaxiComm::CreateReadFiscalInfoPacket()
{
    return request("132", {"0", "0", "0", "0"});
}

QByteArray TCorvaTaxiComm::CreateReadFMPacket(int aFromNo)
{
    // A negative starting number is sent as 0.
    return request("129", {"0", QByteArray::number(qMax(0, aFromNo)), "0", "0"});
}

QByteArray TCorvaTaxiComm::CreateReadFMPacket(TDateTime aFrom, TDateTime aTo)
{
    // Only the date of aFrom and the time of aTo are combined; nothing else of aTo is sent.
    const QDateTime from(aFrom.date(), aTo.time());
    return request("129", {"1", from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1(), "0", "0"});
}

QByteArray TCorvaTaxiComm::Process(TFPrinter &link, const QByteArray &aPacket)
{
    // Clears the link before writing, so leftovers of an earlier exchange are not read as this
    // answer.
    link.ResetCommunication();
    link.Write(BuildPacket(aPacket), 0);
    QByteArray first;
    // The first answer byte only confirms the request: ACK goes on, NAK raises, and silence or any
    // other byte gives an empty answer.
    if (!link.ReadTimeOut(first, 1, kAnswerTimeout))
        return QByteArray();
    switch (first.at(0)) {
    case ctl::ACK:
        break;
    case ctl::NAK:
        throw Exception(kRefused);
    default:
        return QByteArray();
    }
    QByteArray lead;
    if (!link.ReadTimeOut(lead, 1, kAnswerTimeout))
        return QByteArray();
    // EOT in place of the answer's lead byte means the device has nothing in the requested range.
    if (lead.at(0) == ctl::EOT)
        throw Exception(kNoData);
    QByteArray rest;
    if (!link.ReadTimeOutEx(rest, kMaxAnswer, kAnswerTimeout, ctl::ETX))
        return QByteArray();
    // The answer is acknowledged only after it has been read through ETX.
    link.Write(QByteArray(1, ctl::ACK), 0);
    // The lead byte is kept so that Resynchronised can find it as the start of the packet.
    return Resynchronised(lead + rest);
}

QByteArray TCorvaTaxiComm::Resynchronised(const QByteArray &packet)
{
    const int at = packet.lastIndexOf(ctl::STX);
    // No STX, or an STX already at the front, leaves the packet unchanged; e.g. "zz" followed by
    // STX and "129..." drops the two leading bytes.
    return at > 0 ? packet.mid(at) : packet;
}

QByteArray TCorvaTaxiComm::DecodeNIPPacket(const QByteArray &aPacket)
{
    return firstField(aPacket, "113");
}

QByteArray TCorvaTaxiComm::DecodeReadUniquePacket(const QByteArray &aPacket)
{
    return firstField(aPacket, "131");
}

TFiscalInfo TCorvaTaxiComm::DecodeFiscalInfoPacket(const QByteArray &aPacket)
{
    TFiscalInfo info;
    std::optional<TFieldReader> f = fieldsAfter(aPacket, "132");
    if (!f)
        return info;
    // Unparsable dates become the default of MyStrToDateTimeDef instead of raising.
    info.StartFiscalDate = MyStrToDateTimeDef(QString::fromLatin1(f->next('\r').trimmed()));
    info.StopFiscalDate = MyStrToDateTimeDef(QString::fromLatin1(f->next('\r').trimmed()));
    return info;
}

void TCorvaTaxiComm::DecodeFMPacket(const QByteArray &aPacket, int aVersion, RFMRecord &Result)
{
    // The code is the three bytes after the leading STX, and the fields start after the CR at
    // index 4; this relies on Resynchronised having put STX first.
    const QByteArray code = aPacket.mid(1, 3);
    if (code != "129" && code != "130")
        throw Exception(kBadAnswer);
    TFieldReader f(aPacket.mid(5));
    // The first field is the record kind; an unknown kind leaves Result untouched.
    switch (TFieldReader::toIntDef(f.next('\r'), 0)) {
    case trkDailyReport:
        decodeDailyReport(f, aVersion, Result);
        break;
    case trkRateChange:
        decodeRateChange(f, Result);
        break;
    case trkReset:
        decodeReset(f, Result);
        break;
    case trkCurrencyDeclaration:
        Result.RecordType = fmrtCurrencyDeclaration;
        // A declaration record carries seven fields, which are only skipped.
        f.skip('\r', 7);
        break;
    case trkCurrencyChange:
        decodeCurrencyChange(f, Result);
        break;
    case trkEndOfData:
        Result.RecordType = fmrtEndOfData;
        break;
    default:
        break;
    }
}

bool TCorvaTaxiComm::IsFiscal(TFPrinter &link)
{
    // The status query is a single SYN byte with no framing, and the link is not reset first.
    link.Write(QByteArray(1, SYN), 0);
    QByteArray answer;
    if (!link.ReadTimeOutEx(answer, kMaxAnswer, kAnswerTimeout, ctl::ETX))
        return false;
    const QByteArray status = firstField(answer, "01");
    bool ok = false;
    // The status field is hexadecimal; e.g. "41" is 65, which has bit 6 (64) set, so the device is
    // fiscal.
    const int value = status.toInt(&ok, 16);
    return ok && (value & kFiscalStatusBit) != 0;
}

QByteArray TCorvaTaxiComm::ReadVersion(TFPrinter &link)
{
    try {
        link.ResetCommunication();
        // The version request is a fixed frame with no check value.
        link.Write(QByteArray(1, ctl::STX) + "80\r07" + QByteArray(1, ctl::ETX), 0);
        QByteArray answer;
        if (!link.ReadTimeOutEx(answer, kMaxAnswer, kVersionTimeout, ctl::ETX))
            return QByteArray();
        return firstField(answer, "81");
    } catch (const std::exception &) {
        return QByteArray();
    }
}

QByteArray TCorvaTaxiComm::ConvertValue(const QByteArray &aValue)
{
    // "12345" read as hundredths gives "123.45"; the division by 100 rounds halves away from zero.
    return MyCurrToStr(hundredths(MyStrToCurr(QString::fromLatin1(aValue)))).toLatin1();
}

QByteArray TCorvaTaxiComm::ConvertTaxFormat(const QByteArray &aTax)
{
    // An empty rate stays empty and marks an unused slot instead of becoming 0.00.
    return aTax.isEmpty() ? QByteArray() : ConvertValue(aTax);
}

int TCorvaTaxiComm::ConvertToTaxType(const QByteArray &aTaxType)
{
    return TFieldReader::toInt(aTaxType);
}

} // namespace velmor
