#pragma once
// TCorvaTaxiComm: the taximeter's requests and answers, carried unframed over the printer
// driver's link (whichever link it has open: serial, TCP or hub). A request is text of
// fields each ended by CR, framed STX text check ETX; an answer is STX, a code, CR, fields
// ended by CR, then ETX. The class holds no state.

#include "archive/fmrecord.h"
#include "common/currency.h"
#include "common/datetime.h"
#include "reports/reportrange.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmor {

class TFPrinter;

struct TFiscalInfo
{
    TDateTime StartFiscalDate;
    TDateTime StopFiscalDate;
};

class TCorvaTaxiComm
{
public:
    TCorvaTaxiComm() = delete;

    // Waits of one exchange, in ms.
    static constexpr int kAnswerTimeout = 6000;
    static constexpr int kVersionTimeout = 3000;
    static constexpr int kMaxAnswer = 1024;

    // STX, the text, the check value, ETX.
    static QByteArray BuildPacket(const QByteArray &aData);
    // An answer as the device frames it: STX, the code, CR, each field ended by CR, the
    // check value of that text, ETX. The reading side does not check the value.
    static QByteArray BuildAnswer(const QByteArray &code, const QList<QByteArray> &fields);
    // XOR of STX and every byte of the text, two upper-case hexadecimal digits.
    static QByteArray CRC(const QByteArray &buffer);

    static QByteArray CreateReadNipPacket();
    static QByteArray CreateReadUniqueIDPacket();
    static QByteArray CreateReadFiscalInfoPacket();
    // By numbers: from report aFromNo. By dates: the date of aFrom with the time of day of
    // aTo. The upper bound is not sent; the reader ends the transfer itself.
    static QByteArray CreateReadFMPacket(int aFromNo);
    static QByteArray CreateReadFMPacket(TDateTime aFrom, TDateTime aTo);

    // One request and its answer: empty when the device stays silent or answers with an
    // unexpected byte. Raises "Brak danych w podanym zakresie." (EOT) and "Urządzenie nie
    // zaakceptowało przesłanych danych." (NAK).
    static QByteArray Process(TFPrinter &link, const QByteArray &aPacket);

    static QByteArray DecodeNIPPacket(const QByteArray &aPacket);
    static QByteArray DecodeReadUniquePacket(const QByteArray &aPacket);
    static TFiscalInfo DecodeFiscalInfoPacket(const QByteArray &aPacket);
    // One record answer (code 129 or 130) into Result; fields the kind does not carry keep
    // their values. Raises "Błędna odpowiedź z kasy" for another code and EConvertError for
    // a field that must be a number and is not.
    static void DecodeFMPacket(const QByteArray &aPacket, int aVersion, RFMRecord &Result);

    // Bit 6 of the status answer; false when the device does not answer.
    static bool IsFiscal(TFPrinter &link);
    // The firmware version text; empty on any failure (never raises).
    static QByteArray ReadVersion(TFPrinter &link);

    // Hundredths to "123.45".
    static QByteArray ConvertValue(const QByteArray &aValue);
    // Empty stays empty; hundredths of a percent to "23.00".
    static QByteArray ConvertTaxFormat(const QByteArray &aTax);
    // EConvertError when not a number.
    static int ConvertToTaxType(const QByteArray &aTaxType);

    // The packet from its last STX on: a fragment of an earlier, broken packet in front of
    // a complete one is dropped.
    static QByteArray Resynchronised(const QByteArray &packet);
};

} // namespace velmor
