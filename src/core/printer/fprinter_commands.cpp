// TFPrinter information commands and fiscal-memory reading.
#include "printer/fprinter.h"

#include "common/codepage.h"
#include "common/messages.h"
#include "common/sequtils.h"

namespace velmor {

void TFPrinter::ReadStatusByte(unsigned char command, unsigned char &statusByte)
{
    Write(QByteArray(1, static_cast<char>(command)), 0);
    QByteArray reply;
    Read(reply, 1, true, false);
    // The command byte goes out unframed and one byte is awaited; when nothing arrives the status
    // reads as 0, so callers cannot tell silence from a real zero status.
    statusByte = reply.isEmpty() ? 0 : static_cast<unsigned char>(reply.at(0));
}

QString TFPrinter::ReadPrinterUniqueNo()
{
    ResetCommunication();
    Write(QByteArrayLiteral("#u"), wmFrame);
    QByteArray reply = QByteArrayLiteral("\\");
    Read(reply, 1024, true, false);
    return QString::fromLatin1(DecodeUniqueNoReply(reply));
}

// The classic query "#v" is framed without a checksum, and the other form "1$v" is framed with
// one. The timer starts only after Write, so timeMs measures the wait for the reply alone.
void TFPrinter::ReadVersion(bool classic, QString &versionText, qint64 &timeMs)
{
    ResetCommunication();
    if (classic)
        Write(QByteArrayLiteral("#v"), wmFrame);
    else
        Write(QByteArrayLiteral("1$v"), wmCheckSum | wmFrame);
    QElapsedTimer t;
    t.start();
    QByteArray reply = QByteArrayLiteral("\\");
    Read(reply, 256, true, false);
    timeMs = t.elapsed();
    const TVersionReply v = DecodeVersion(reply, classic, FProtocolVersion == TProtocolVersion::prTALVERO_TAXI);
    versionText = fromCp1250(v.text);
    // Only the non-classic reply fills the fiscal and application versions; a classic query leaves
    // their earlier values in place.
    if (!classic) {
        FFiscVersion = fromCp1250(v.fiscal);
        FApplVersion = fromCp1250(v.appl);
    }
}

void TFPrinter::SetPrinterErrorMode(int mode)
{
    // The mode is sent as decimal text before "#e"; for example, mode 2 is sent as "2#e" plus its
    // checksum.
    Write(QByteArray::number(mode) + "#e", wmCheckSum | wmFrame);
}

void TFPrinter::SetErrorMode(int mode)
{
    struct Row
    {
        int diagnostic, longStatus, autoAnswer, dleStatus; // -1: unchanged
        int printerMode;
    };
    // Each row is indexed by mode. For example, mode 3 sets diagnostic 0, leaves FLongStatus as it
    // is, sets auto-answer 1 and DLE status 0, and sends printer mode 2.
    static const Row rows[] = {
        {0, -1, 0, 0, 0}, {1, 1, 0, 0, 1}, {1, 0, 0, 0, 1}, {0, -1, 1, 0, 2}, {0, -1, 1, 0, 3}, {1, 0, 0, 1, 1},
    };
    // A mode outside 0..5 changes no field and sends nothing.
    if (mode < 0 || mode > 5)
        return;
    const Row &r = rows[mode];
    FDiagnostic = r.diagnostic;
    if (r.longStatus >= 0)
        FLongStatus = r.longStatus;
    FAutoAnswer = r.autoAnswer;
    FDLEStatus = r.dleStatus;
    int printerMode = r.printerMode;
    // On the K17 protocol, mode 2 sends printer mode 0 instead of the table's 1; the host-side
    // flags still follow the row.
    if (mode == 2 && FProtocolVersion == TProtocolVersion::prTALVERO_K17)
        printerMode = 0;
    SetPrinterErrorMode(printerMode);
}

TFiscalMemoryInfo TFPrinter::ReadFiscalMemoryInfo()
{
    TFiscalMemoryInfo info;
    Write(QByteArrayLiteral("1$i"), wmCheckSum | wmFrame);
    QByteArray reply = QByteArrayLiteral("\\");
    Read(reply, 2048, true, false);
    DecodeFiscalMemoryInfo1(reply, info);
    // Only the second query may fail. Errors from the first write or decode reach the caller,
    // while a failure here (unless the user cancelled) is decoded as an empty reply.
    try {
        Write(QByteArrayLiteral("8$i"), wmCheckSum | wmFrame);
        reply = QByteArrayLiteral("\\");
        Read(reply, 2048, true, false);
        DecodeFiscalMemoryInfo2(reply, info);
    } catch (const Exception &) {
        if (FUserCancel)
            throw;
        DecodeFiscalMemoryInfo2(QByteArray(), info); // all -1
    }
    return info;
}

// Probes for a K17 device by switching to the K17 protocol for a single DLE byte. Timeouts are
// shortened for the probe (TCP 100, serial read and hub 1000) and the next error is hidden. The
// answer counts as K17 only when it is exactly one byte in 0x70..0x77.
bool TFPrinter::IsK17()
{
    const bool tcp = FUseTCPConnection;
    const int oldTimeout = m_config.Timeout;
    const int oldRd = m_rdTimeout;
    const int oldHub = FHubTimeOut;
    const TProtocolVersion oldVersion = FProtocolVersion;
    if (tcp)
        m_config.Timeout = 100;
    else {
        m_rdTimeout = 1000;
        FHubTimeOut = 1000;
    }
    FHideNextError = true;
    // Puts back every timeout, the protocol version and error hiding on both exits.
    // FProtocolVersion is therefore unchanged after the probe, and SetProtocolAuto sets it itself.
    const auto restore = [&] {
        m_config.Timeout = oldTimeout;
        m_rdTimeout = oldRd;
        FHubTimeOut = oldHub;
        FProtocolVersion = oldVersion;
        FHideNextError = false;
    };
    bool result = false;
    try {
        ResetCommunication();
        FProtocolVersion = TProtocolVersion::prTALVERO_K17;
        // Cleared before probing so that the catch below rethrows only a cancel made during this
        // probe, not one left over from earlier.
        FUserCancel = false;
        Write(QByteArray(1, ctl::DLE), 0);
        QByteArray reply;
        Read(reply, 1, false, false);
        result = reply.size() == 1 && static_cast<unsigned char>(reply.at(0)) >= 0x70 &&
                 static_cast<unsigned char>(reply.at(0)) <= 0x77;
    } catch (const Exception &) {
        restore();
        // A silent or non-K17 device is simply not K17; only the operator's cancel goes on.
        if (FUserCancel)
            throw;
        ResetCommunication();
        return false;
    }
    restore();
    return result;
}

void TFPrinter::SetProtocolAuto()
{
    // Every exception is swallowed, a user cancel included; the protocol changes only when the
    // probe says K17.
    try {
        if (IsK17())
            FProtocolVersion = TProtocolVersion::prTALVERO_K17;
    } catch (...) {
    }
}

bool TFPrinter::CheckIfPrinter()
{
    // The injected open-port callback, when set, takes the place of OpenPort.
    if (m_openPort)
        m_openPort(FPortName, true);
    else
        OpenPort(FPortName);
    SetProtocolAuto();
    unsigned char status = 0;
    ReadStatusByte(ctl::ENQ, status);
    // The result is true when the ENQ status byte is anything other than ACK, which includes the 0
    // given when no byte came back.
    return status != static_cast<unsigned char>(ctl::ACK);
}

QByteArray TFPrinter::StrKX240(const QByteArray &str) const
{
    // Character sets other than these three pass through unchanged.
    switch (FCharacterSet) {
    case csIBM_LATIN2: return StrConvertPLChars(str, 0, 2, false);
    case csISO_LATIN: return StrConvertPLChars(str, 0, 7, false);
    case csMAZOVIA: return StrConvertPLChars(str, 0, 1, false);
    default: return str;
    }
}

// ---------------------------------------------------------------- fiscal memory

void TFPrinter::FMSetFirstRecord(const QString &year, const QString &month, const QString &day, const QString &hour,
                                 const QString &minute, const QString &second, int versionEx)
{
    ResetCommunication();
    // Cleared so that a reading loop guarded by FFMEOF starts again; FMReadRecord sets it when the
    // end-of-data record arrives.
    FFMEOF = false;
    Write(FMSetFirstRecordByDateCommand(year.toLatin1(), month.toLatin1(), day.toLatin1(), hour.toLatin1(),
                                        minute.toLatin1(), second.toLatin1(), versionEx),
          wmCheckSum | wmFrame);
}

void TFPrinter::FMSetFirstRecord(const QString &number, int versionEx)
{
    ResetCommunication();
    FFMEOF = false;
    Write(FMSetFirstRecordByNumberCommand(number.toLatin1(), versionEx), wmCheckSum | wmFrame);
}

void TFPrinter::FMReadRecord(RFMRecord &record, bool newMacedonianVersion, bool readAgain)
{
    // This command is framed without a checksum, unlike the positioning commands. readAgain asks
    // with "37#s" whatever the Macedonian flag says.
    Write(FMReadRecordCommand(newMacedonianVersion, readAgain), wmFrame);
    QByteArray reply = QByteArrayLiteral("\\");
    Read(reply, 512, true, false);
    // A silent or cut-off link is a communication failure, not a record with bad fields (and
    // no box has shown it yet).
    if (m_readFailed)
        throw EKX240CommError(SilentPrinterText());
    const TFMRecordDecode d =
        DecodeFMRecordReply(reply, record, m_macedonian, FProtocolVersion == TProtocolVersion::prTALVERO_TAXI);
    FFMEOF = record.RecordType == fmrtEndOfData;
    // A checksum mismatch only shows an error; the decoded record is still returned to the caller
    // and no exception is raised.
    if (d.checkTested && !d.checkOK)
        showError(FMCheckSumMessage(d));
}

} // namespace velmor
