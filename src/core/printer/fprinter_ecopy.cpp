// TFPrinter electronic-copy transfer: the "@EP" block engine and the file operations on it.
#include "printer/fprinter.h"

#include "common/atomicfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace velmor {

// Sends one "@EP" request and does not wait for the reply; the caller's read loop handles repeats
// and failures. A failed write is swallowed unless the user cancelled, so the following read fails
// and is counted there.
void TFPrinter::ECopyRead(int requestCode, int source, const QByteArray &location, const QByteArray &from,
                          const QByteArray &to, int encoding, bool cache)
{
    TEPRequest r;
    r.bigPackets = m_config.BigPackets;
    r.cache = cache;
    r.code = requestCode;
    r.source = source;
    r.location = location;
    r.from = from;
    r.to = to;
    r.encoding = encoding;
    // A failed send shows no box of its own: the transfer that cannot go on says why, once.
    const auto reattach = qScopeGuard([this, attached = m_onErrorAttached] { m_onErrorAttached = attached; });
    m_onErrorAttached = false;
    try {
        Write(BuildECopyRequest(r), wmCheckSum | wmFrame);
    } catch (const Exception &) {
        if (FUserCancel)
            throw;
    }
}

// Runs the block-by-block download. Each good block is acknowledged with epNext and each bad reply
// with epRepeat, and the blocks are joined into files for onFileDownloaded. The result is true
// only when the transfer ended after at least one block carried data. Otherwise the reason is left
// in m_ecopyFailure, while ETransferLimit and a user cancel are thrown.
bool TFPrinter::ECopyGetFiles(const QByteArray &aFrom, const QByteArray &aTo, const TOnFileDownloaded &onFileDownloaded,
                              bool aOneFileMode, const QString &aUniqueID, bool aReadCache)
{
    const int source = aReadCache ? epsCache : epsECopy;
    const QByteArray location = aUniqueID.toLatin1();
    QList<QByteArray> blocks; // an empty item is a block still missing
    bool result = false;
    m_ecopyFailure.clear();
    try {
        ECopyRead(epStart, source, location, aFrom, aTo, 1, aReadCache);
        int failures = 0;
        int blocksGivenUp = 0; // in a row, with no good reply between them
        bool secondPass = false;
        bool missing = false;
        int position = -1;
        int encoding = 1;
        int blocksWithData = 0;
        int blocksReceived = 0;
        qint64 fileSize = 0;
        QString lastFailure;
        // Cache reads repeat and advance with the current encoding, while electronic-copy reads
        // always ask for encoding 1; the second pass passes 2 only in its restart request.
        const auto requestEncoding = [&] { return aReadCache ? encoding : 1; };
        const auto tooLarge = [this](const QString &message) {
            m_log.Log(QStringLiteral("ECopyGetFiles"), message);
            return ETransferLimit(message);
        };

        for (;;) {
            QByteArray reply = QByteArrayLiteral("\\");
            const bool ok = ReadTimeOut(reply, 81920, m_config.Timeout);
            if (!ok || reply.isEmpty() || !CheckPacketCRC(reply)) {
                ++failures;
                // A reply that arrived but failed the CRC counts as damaged; a missing one counts
                // as a broken link or a silent printer, depending on m_readBroken.
                lastFailure = ok && !reply.isEmpty() ? DamagedRepliesText()
                              : m_readBroken          ? BrokenLinkText()
                                                      : SilentPrinterText();
                // The same block is asked for again up to MaxRepeatRequests times before it is
                // given up.
                if (failures <= MaxRepeatRequests) {
                    ECopyRead(epRepeat, source, QByteArray(), QByteArray(), QByteArray(), requestEncoding(), aReadCache);
                    continue;
                }
                if (!secondPass && !aReadCache && blocksGivenUp < MaxBlocksGivenUp) {
                    // Give this block up for now; the second pass asks for it again.
                    ++blocksGivenUp;
                    missing = true;
                    blocks.append(QByteArray());
                    ++position;
                    ECopyRead(epNext, source, QByteArray(), QByteArray(), QByteArray(), 1, aReadCache);
                    failures = 0;
                    continue;
                }
                // Cache blocks are not asked for again; the second pass gives up after as
                // many failures in a row as the first pass allows for one block; and a first
                // pass that loses block after block is talking to a dead device. Either way
                // the engine must not wait for ever.
                m_ecopyFailure = lastFailure;
                return false;
            }

            // One good reply resets both the repeat count and the run of blocks given up.
            failures = 0;
            blocksGivenUp = 0;
            // The count covers the whole call (both passes and every file), so it bounds the
            // transfer even when each file stays small.
            if (++blocksReceived > m_config.ECopyMaxBlocks)
                throw tooLarge(QStringLiteral("Urządzenie przesłało więcej bloków danych (%1), niż liczy największy "
                                              "plik kopii elektronicznej - transmisja przerwana")
                                   .arg(m_config.ECopyMaxBlocks));
            const TEPBlock block = ParseEPBlock(reply);
            const QByteArray data = ExtractData(block.data, encoding);
            ++position;
            // The first pass appends every block. The second pass only fills the gaps and appends
            // blocks past the first-pass list. For example, with first-pass blocks [A, empty, C],
            // the repeat stores only B at index 1, and fileSize grows only by newly stored data.
            if (!secondPass || position >= blocks.size()) {
                blocks.append(data);
                fileSize += data.size();
            } else if (blocks[position].isEmpty()) {
                blocks[position] = data;
                fileSize += data.size();
            }
            if (fileSize > m_config.ECopyMaxFileSize)
                throw tooLarge(QStringLiteral("Plik z urządzenia jest większy niż %1 kB - transmisja przerwana")
                                   .arg(m_config.ECopyMaxFileSize / 1024));
            if (!data.isEmpty())
                ++blocksWithData;

            // Either end status closes the current file.
            if (block.status == epsFileEnd || block.status == epsTransferEnd) {
                // Blocks are missing, so the whole file is asked for again from the start, this
                // time hex-encoded (encoding 2).
                if (missing && !secondPass) {
                    secondPass = true;
                    encoding = 2;
                    position = -1;
                    ECopyRead(epStart, source, location, aFrom, aTo, 2, aReadCache);
                    continue;
                }
                // After the second pass, any gap still empty means the file cannot be rebuilt.
                if (secondPass && std::any_of(blocks.cbegin(), blocks.cend(), [](const QByteArray &b) { return b.isEmpty(); })) {
                    m_ecopyFailure = IncompleteFileText();
                    return false;
                }
                if (onFileDownloaded) {
                    QByteArray file;
                    qsizetype total = 0;
                    for (const QByteArray &b : blocks)
                        total += b.size();
                    file.reserve(total);
                    for (const QByteArray &b : blocks)
                        file += b;
                    onFileDownloaded(file, block.fileName);
                }
                // blocksWithData is not reset between files, so in a multi-file transfer one
                // earlier file with data makes the result true.
                if (block.status == epsTransferEnd || aOneFileMode) {
                    result = blocksWithData > 0;
                    return result;
                }
                // The next file starts with a fresh list.
                blocks.clear();
                fileSize = 0;
                position = -1;
                missing = false;
                secondPass = false;
                encoding = 1;
            }

            // FDataTransfered counts decoded bytes, repeats included. The speed is bytes per whole
            // second since FStartTime and stays 0 during the first second or when the timer was
            // never started.
            ECopyRead(epNext, source, QByteArray(), QByteArray(), QByteArray(), requestEncoding(), aReadCache);
            if (FOnProgressCallback) {
                FDataTransfered += data.size();
                const qint64 seconds = FStartTime.isValid() ? FStartTime.elapsed() / 1000 : 0;
                FTransferSpeed = seconds > 0 ? FDataTransfered / seconds : 0;
                FOnProgressCallback(FDataTransfered, FTransferSpeed);
            }
        }
    } catch (const ETransferLimit &) {
        // Size limits always reach the caller. Any other Exception becomes a false return carrying
        // its message, unless the user cancelled.
        throw;
    } catch (const Exception &e) {
        if (FUserCancel)
            throw;
        m_ecopyFailure = e.message();
        return false;
    }
}

void TFPrinter::onFileFinish(const QByteArray &data, const QByteArray &)
{
    // Only the last delivered file is kept, and the file name is ignored; m_fileDelivered tells
    // callers that FLastFileData holds fresh data.
    FLastFileData = data;
    m_fileDelivered = true;
}

bool TFPrinter::ECopyGetFile(const QByteArray &aFileName, const QString &aSaveFile, const QString &aUniqueID,
                             bool aReadCache)
{
    // Progress counters and the timer are reset here because ECopyGetFiles reports progress from
    // them.
    FDataTransfered = 0;
    FTransferSpeed = 0;
    FStartTime.start();
    m_fileDelivered = false;
    const auto finish = [this](const QByteArray &d, const QByteArray &n) { onFileFinish(d, n); };
    bool ok;
    // A cache read asks for the number range "0" to "99999999" but stops after the first file
    // (one-file mode); an electronic-copy read asks for the named file.
    if (aReadCache)
        ok = ECopyGetFiles(QByteArrayLiteral("0"), QByteArrayLiteral("99999999"), finish, true, aUniqueID, true);
    else
        ok = ECopyGetFiles(aFileName, QByteArray(), finish, true, aUniqueID, false);
    const QString label = QStringLiteral("ECopyGetFile");
    m_log.Log(label, QStringLiteral("empty exit"));
    // The file is written only when the transfer succeeded and a file was actually handed over;
    // write errors are logged and rethrown, not turned into false.
    if (ok && m_fileDelivered) {
        m_log.Log(label, QStringLiteral("create file: ") + aSaveFile);
        try {
            WriteFileWhole(aSaveFile, FLastFileData, TFolders::Create);
            m_log.Log(label, QStringLiteral("after write"));
        } catch (const Exception &e) {
            m_log.Log(QStringLiteral("exception"), e.message());
            throw;
        }
        m_log.Log(label, QStringLiteral("end"));
    }
    return ok;
}

bool TFPrinter::ECopyGetFileByNo(int aReportNo, const QString &aSavePath, bool aFiscal, QString &aFileName,
                                 const QString &aUniqueID, bool aInternal)
{
    QString unique = aUniqueID.trimmed();
    // A non-fiscal copy is addressed with the first character of the ID replaced by '-'.
    if (!aFiscal && !unique.isEmpty())
        unique[0] = QLatin1Char('-');
    // Example: report 1234 gives file "1234.txt" in folder "1200", and report 57 gives "0057.txt"
    // in folder "0001". Reports below 100 all share folder "0001".
    const QString fileName = QString::asprintf(aInternal ? "%4.4d.bz" : "%4.4d.txt", aReportNo);
    const QString folder = QString::asprintf("%4.4d", aReportNo < 100 ? 1 : aReportNo / 100 * 100);
    // The location is "1:" (or "2:" for internal .bz files), the first 8 ID characters, a dot, the
    // next 3, a backslash and the folder. For example, non-fiscal ID "XY123456789" with report
    // 1234 gives "1:-Y123456.789\1200".
    const QString location = (aInternal ? QStringLiteral("2:") : QStringLiteral("1:")) + unique.left(8) +
                             QLatin1Char('.') + unique.mid(8, 3) + QLatin1Char('\\') + folder;

    m_fileDelivered = false;
    const auto finish = [this](const QByteArray &d, const QByteArray &n) { onFileFinish(d, n); };
    const bool ok = ECopyGetFiles(fileName.toLatin1(), QByteArray(), finish, true, location, false);
    if (!ok || !m_fileDelivered)
        return false;
    // The copy is saved under aSavePath in the same hundred-folder as on the device; aFileName is
    // set only on success.
    const QString target = QDir(QDir(aSavePath).filePath(folder)).filePath(fileName);
    WriteFileWhole(target, FLastFileData, TFolders::Create);
    aFileName = target;
    return true;
}

bool TFPrinter::ECopyGetReportRange(TDateTime aFromDate, TDateTime aToDate, int &aFromNo, int &aToNo)
{
    aFromNo = 0;
    aToNo = 0;
    m_ecopyFailure.clear();
    // Positions the fiscal memory at the start date (year as years since 2000, versionEx 2) and
    // scans at most 30 records for a daily report.
    SetErrorMode(1);
    const QDateTime from = aFromDate.toQDateTime();
    const QDateTime to = aToDate.toQDateTime();
    FMSetFirstRecord(QString::number(from.date().year() - 2000), QString::number(from.date().month()),
                     QString::number(from.date().day()), QString::number(from.time().hour()),
                     QString::number(from.time().minute()), QString::number(from.time().second()), 2);
    for (int i = 0; i < 30 && !FFMEOF; ++i) {
        RFMRecord r;
        FMReadRecord(r, false, false);
        // Records that are not daily reports are skipped. The first daily report found decides:
        // its number is returned when its day lies in the range by day number (times are ignored),
        // otherwise the result is false with no fallback.
        if (r.RecordType != fmrtNewDailyReport && r.RecordType != fmrtNewDailyReportWithTotals &&
            r.RecordType != fmrtNewPhmDailyReportWithTotals)
            continue;
        const auto num = [](const QByteArray &s) { return s.trimmed().toInt(); };
        const auto date = TDateTime::encode(num(r.Year) + 2000, num(r.Month), num(r.Day), num(r.Hour),
                                            num(r.Minute), num(r.Second));
        const int day = date ? date->dayNumber() : 0;
        if (date && day >= aFromDate.dayNumber() && day <= aToDate.dayNumber()) {
            bool isNum = false;
            aFromNo = r.ReportNumber.trimmed().toInt(&isNum);
            if (!isNum)
                aFromNo = 0;
            return true;
        }
        return false;
    }

    // No daily report of those kinds nearby: the electronic copy knows the number.
    const auto dmy = [](const QDateTime &d) {
        // Each date is sent as day and month in two digits followed by the four-digit year, for
        // example day 5 of month 3 gives "0503" and then the year.
        return QByteArray(QString::asprintf("%2.2d%2.2d%4.4d", d.date().day(), d.date().month(), d.date().year())
                              .toLatin1());
    };
    ECopyRead(epStart, epsReportRange, QByteArray(), dmy(from), dmy(to), 1, false);
    QByteArray reply;
    Read(reply, 1, true, false);
    if (!ReadTimeOut(reply, 40960, m_config.Timeout)) {
        m_ecopyFailure = SilentPrinterText();
        return false;
    }
    // aFromNo is -1 when the reply carries no readable number, and the result is then false.
    aFromNo = ParseReportRangeReply(reply);
    return aFromNo != -1;
}

} // namespace velmor
