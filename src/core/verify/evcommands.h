#pragma once
// The "@EV" verification exchange as bytes: the commands that carry data and its control
// code to the printer in chunks, and the printer's verdict in its reply. Shared by the
// driver (host side) and the simulated printer (device side).

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// What is being verified; the number goes out as the command's id.
enum TCheckKind : int { ckReceipt = 1, ckInvoice = 2, ckDailyReport = 3, ckFile = 4 };

inline constexpr int FileCheckChunk = 128;   // bytes of file data per command
inline constexpr int TextCheckChunk = 200;   // characters of a document's text per command

// The command texts (before check sum and frame), in sending order. Files go as upper-case
// hexadecimal with the data marker "2/", texts (already in the printer's coding) as they
// are with "3/". Every chunk but the last is marked "2", the last "99" with the control
// code; the first is always marked "1". A single chunk is followed by a "99@EV" command
// without data. Empty data make one empty chunk.
QList<QByteArray> FileCheckCommands(const QByteArray &data, const QByteArray &controlCode, int id,
                                    const QByteArray &uniqueId);
QList<QByteArray> TextCheckCommands(const QByteArray &text, const QByteArray &controlCode, int id,
                                    const QByteArray &uniqueId);

// The printer's verdict: the field after "@EV" up to the next "/". "1" confirms; any other
// field refuses; no "@EV" in the reply at all is no verdict.
enum class TCheckVerdict { cvConfirmed, cvRefused, cvNotVerified };
TCheckVerdict ParseCheckReply(const QByteArray &reply);

// What the device side learns from one "@EV" command.
struct TEVCommand
{
    int mark = 0;          // 1, 2 or 99
    int id = 0;            // 0 for the extra "99@EV" command
    QByteArray uniqueId;
    QByteArray controlCode;
    int dataKind = 0;      // 2 hexadecimal file data, 3 text
    QByteArray data;       // decoded
};
// Nothing when the text is no "@EV" command or its length or data do not agree.
std::optional<TEVCommand> ParseEVCommand(const QByteArray &text);

// "Weryfikacja pozytywna!", "Weryfikacja negatywna!", or "(niezweryfikowany)" while no
// answer of the printer decided it.
QString VerdictText(TCheckVerdict verdict);

// The outcome of one check with the printer; `message` tells why it was not verified.
struct TCheckResult
{
    TCheckVerdict verdict = TCheckVerdict::cvNotVerified;
    QString message;

    bool confirmed() const { return verdict == TCheckVerdict::cvConfirmed; }
};

} // namespace velmor
