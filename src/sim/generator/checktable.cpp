/*
 * Builds verify.txt, one CR LF ended line per check the program may request: for each generated
 * report it reads the daily file back from disk and derives the check of the file itself, of its
 * daily report in both text modes, and of each document of that report. Each line is id;unique
 * number;control code;digest of the checked data. The daily files must already be written, and any
 * check that throws is left out.
 */
#include "checktable.h"

#include "printer/devicedata.h"
#include "verify/documentcheck.h"
#include "verify/filecheck.h"

namespace velmor::sim::detail {

namespace {

QByteArray entry(int id, const QByteArray &uniqueNo, const QByteArray &code, const QByteArray &data)
{
    return QByteArray::number(id) + ';' + uniqueNo + ';' + code + ';' + PrinterDeviceData::checkDigest(data) + "\r\n";
}

QByteArray requestEntry(const TCheckRequest &r, const QByteArray &uniqueNo)
{
    // A request that carries its own identity keeps it; otherwise the device's unique number is
    // used.
    return entry(r.id, r.identity.isEmpty() ? uniqueNo : r.identity, r.controlCode, r.text);
}

// A document the program could not build a check of simply has no entry.
template <typename F>
void tryAdd(QByteArray &out, F &&make)
{
    try {
        out += make();
    } catch (const Exception &) {
    }
}

} // namespace

QByteArray CheckTable(const GeneratedDevice &dev)
{
    // Every check is built with the same Polish format settings, so the digests match only
    // requests formatted the same way.
    const TFormatSettings fs = TFormatSettings::polish();
    QByteArray out;
    for (const GeneratedReport &rep : dev.reports) {
        const QString file = dev.dir + QStringLiteral("ecopy/") + rep.relativePath;
        tryAdd(out, [&] {
            const TFileCheckData d = ReadFileCheckData(file);
            return entry(ckFile, dev.uniqueNo, d.controlCode, d.data);
        });
        // Both forms of the daily report check get an entry, so either one the program sends finds
        // a match.
        for (bool textMode : {true, false})
            tryAdd(out, [&] { return requestEntry(BuildReportCheck(DailyReportCheck(file, textMode, fs), fs), dev.uniqueNo); });
        for (const GeneratedDocument &doc : dev.documents) {
            // Only documents printed under this report are looked up in its file.
            if (doc.report != rep.number)
                continue;
            tryAdd(out, [&] {
                const std::optional<TReceiptCheckInput> in = FoundDocumentCheck(file, doc.printoutNo, fs);
                // A document not found in the file yields an empty array, which adds nothing to
                // the table.
                return in ? requestEntry(BuildReceiptCheck(*in, fs), dev.uniqueNo) : QByteArray();
            });
        }
    }
    return out;
}

} // namespace velmor::sim::detail
