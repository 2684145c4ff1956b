#pragma once
// Pure decoders of the printer's replies to the information and fiscal-memory commands,
// and the matching encoders the device side uses. Replies are untrusted: a short or
// garbled reply gives an empty text, or an EConvertError where a number is required.

#include "archive/fmrecord.h"
#include "common/datetime.h"
#include "printer/frame.h"

#include <QByteArray>
#include <QString>

namespace velmor {

enum TFiscalState : int { fsNonFiscal = 0, fsFiscal = 1, fsFiscalClose = 2 };

struct TFiscalMemoryInfo
{
    int MemorySize = 0;
    int RecordSize = 0;
    TFiscalState FiscalState = fsNonFiscal;
    QString UniqueNO;
    QString NIP;
    int MaxRecordsCount = 0, RecordsCount = 0;
    int MaxReportCount = 0, DailyReportCount = 0;
    int MaxRamResetCount = 0, RamResetCount = 0;
    int MaxPTUChangeCount = 0, PTUChangeCount = 0;
    int MaxCurrencyChangeCount = 0, CurrencyChangeCount = 0;
    TDateTime FiscalizationDate, FiscalCloseDate;
    QString CurrencyName;
    // Second group ("8$i"); all -1 when the printer does not answer it.
    int LogCount = 0, MaxLogCount = 0;
    int ConcessionCount = 0, ConcessionGroupCount = 0;
    int ServiceInspectionCount = 0, MaxServiceInspectionCount = 0;
    int RecordedDataSize = 0, MaxRecordedDataSize = 0;
    int ProducerOptions = 0;

    bool operator==(const TFiscalMemoryInfo &) const = default;
};

// Reply to "#u": up to 20 bytes after the last "/", less the closing two. Empty without "/".
QByteArray DecodeUniqueNoReply(const QByteArray &reply);

struct TVersionReply
{
    QByteArray text;     // the version text
    QByteArray fiscal;   // "1$v" only: before the first "/"
    QByteArray appl;     // "1$v" only: between the first and second "/"
};
// Classic ("#v"): the field between "#R" and ESC; otherwise ("1$v") between "#V" and ESC.
// Taximeter framing ends the field at ETX instead.
TVersionReply DecodeVersion(const QByteArray &reply, bool classic, bool taxiFraming = false);

// Fields 1..18 after "$I" of the "1$i" reply into the first group; EConvertError for a
// non-numeric number or an unknown fiscal state.
void DecodeFiscalMemoryInfo1(const QByteArray &reply, TFiscalMemoryInfo &info);
// Fields 1..9 of the "8$i" reply; false (and all nine set to -1) when any does not read.
bool DecodeFiscalMemoryInfo2(const QByteArray &reply, TFiscalMemoryInfo &info);
// Device side: the texts after "$I" (CR-ended fields) of both replies, framed.
QByteArray BuildFiscalMemoryInfo1Reply(const TFiscalMemoryInfo &info);
QByteArray BuildFiscalMemoryInfo2Reply(const TFiscalMemoryInfo &info);

// ---- fiscal-memory records ----

struct TFMRecordDecode
{
    bool checkTested = false; // the reply carried check digits after the last field
    bool checkOK = true;
    QByteArray received;      // the two received digits
    QByteArray computed;      // the computed check byte as two digits
    bool pharmacy = false;
    bool extended = false;
};

// Takes one record reply apart into `record` (fields not used by its kind stay as passed
// in). `macedonian` is the driver's Macedonian-version switch. Raises EConvertError for a
// non-numeric code or integer field, non-hex check digits, or an impossible currency or
// closing date.
TFMRecordDecode DecodeFMRecordReply(const QByteArray &reply, RFMRecord &record, bool macedonian = false,
                                    bool taxiFraming = false);

// The check-byte message shown for a record whose check digits do not match.
QString FMCheckSumMessage(const TFMRecordDecode &d);

// Device side: the reply a printer sends for a record. `code` is the device's record code
// (10..39, see DecodeFMRecordReply); `flags` the text between the code and "#X" (for
// example "1;1" for a priced pharmacy 2014 report; empty for none). The record's type
// selects the field layout. A bad check byte can be forced for fault tests.
QByteArray BuildFMRecordReply(const RFMRecord &record, int code, const QByteArray &flags = QByteArray(),
                              bool macedonian = false, bool badCheck = false);
// The record code a device uses for a record type (0 for kinds a printer never sends).
int FMRecordCode(TFMRecordType type);

} // namespace velmor
