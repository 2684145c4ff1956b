// TFPrinter verification: file data and document texts checked by the printer ("@EV").
#include "printer/fprinter.h"

namespace velmor {

namespace {

const QString kFileNotPrinter = QStringLiteral("Weryfikacja możliwa tylko na protokole drukarki / PC2");
const QString kTextNotPrinter =
    QStringLiteral("Weryfikacja możliwa tylko po protokole drukarki oraz w przypadku kas protokole PC2");
const QString kNoReply = QStringLiteral("Przekroczony został maksymalny czas transferu danych.");

} // namespace

// CheckIfPrinter runs first, and its exceptions and the notPrinter exception reach the caller.
// Errors during the exchange itself are turned into a cvNotVerified result with the error text.
// Each command is sent framed with a checksum, and one reply decides the verdict.
TCheckResult TFPrinter::runCheck(const QList<QByteArray> &commands, bool statusBetweenChunks,
                                 const QString &notPrinter)
{
    if (!CheckIfPrinter())
        throw Exception(notPrinter);
    TCheckResult result;
    try {
        // The extra closing command of a single chunk is not a chunk: no status before it.
        const bool single = commands.size() == 2 && commands.last().startsWith("99@EV");
        for (int i = 0; i < commands.size(); ++i) {
            Write(commands[i], wmCheckSum | wmFrame);
            // With statusBetweenChunks set, an ENQ status byte is read between commands but never
            // after the last one; its value is not checked.
            if (statusBetweenChunks && !single && i + 1 < commands.size()) {
                unsigned char status = 0;
                ReadStatusByte(ctl::ENQ, status);
            }
        }
        QByteArray reply = QByteArrayLiteral("\\");
        Read(reply, 128, true, false);
        // An empty or failed read returns at once with only the message set, so this case is not
        // logged.
        if (m_readFailed || reply.isEmpty()) {
            result.message = kNoReply;
            return result;
        }
        result.verdict = ParseCheckReply(reply);
        // A reply that parses as not verified gets the same no-reply message as silence.
        if (result.verdict == TCheckVerdict::cvNotVerified)
            result.message = kNoReply;
    } catch (const Exception &e) {
        result.verdict = TCheckVerdict::cvNotVerified;
        result.message = e.message();
    }
    m_log.Log(QStringLiteral("Verify"), VerdictText(result.verdict) + QLatin1Char(' ') + result.message);
    return result;
}

TCheckResult TFPrinter::CheckFileResult(const QByteArray &aData, const QByteArray &aHashCode, int aID,
                                        const QString &aUniqueID)
{
    return runCheck(FileCheckCommands(aData, aHashCode, aID, aUniqueID.toLatin1()), true, kFileNotPrinter);
}

TCheckResult TFPrinter::CheckReceiptResult(const QByteArray &aData, const QByteArray &aHashCode, int aID,
                                           const QString &aUniqueID)
{
    // Receipt text is converted to the printer's character set first, and no status is read
    // between its chunks.
    return runCheck(TextCheckCommands(StrKX240(aData), aHashCode, aID, aUniqueID.toLatin1()), false,
                    kTextNotPrinter);
}

bool TFPrinter::CheckFile(const QByteArray &aData, const QByteArray &aHashCode, int aID, const QString &aUniqueID)
{
    return CheckFileResult(aData, aHashCode, aID, aUniqueID).confirmed();
}

bool TFPrinter::CheckReceipt(const QByteArray &aData, const QByteArray &aHashCode, int aID, const QString &aUniqueID)
{
    return CheckReceiptResult(aData, aHashCode, aID, aUniqueID).confirmed();
}

TCheckResult TFPrinter::CheckText(const QByteArray &text, const QByteArray &controlCode, int id,
                                  const QByteArray &identity)
{
    QString uniqueNo = QString::fromLatin1(identity);
    if (uniqueNo.isEmpty()) {
        // With no identity given, the printer's own unique number is read with spaces removed.
        // Only 11 or 13 characters are accepted, and any other length is treated as a
        // communication failure.
        uniqueNo = ReadPrinterUniqueNo().trimmed().remove(QLatin1Char(' '));
        if (uniqueNo.size() != 11 && uniqueNo.size() != 13)
            throw Exception(QStringLiteral("Brak komunikacji z drukarką"));
    }
    return CheckReceiptResult(text, controlCode, id, uniqueNo);
}

} // namespace velmor
