// Generator -> readers: what make-data writes must read back as it was generated.
#include "archive/archivelayout.h"
#include "archive/fileheader.h"
#include "archive/idfile.h"
#include "common/valuehelpers.h"
#include "generator/generator.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

using namespace velmor;
using namespace velmor::sim;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file look
// the same to every caller below.
QByteArray slurp(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds one byte string from every file under dir, hidden ones included, so two generated trees
// compare equal only when they hold the same relative paths with the same contents; device.ini is
// left out of the comparison.
QByteArray treeBytes(const QString &dir)
{
    QByteArray all;
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting is needed because QDirIterator gives no fixed order; without it two equal trees
    // could produce different byte strings.
    files.sort();
    for (const QString &f : files)
        if (!f.endsWith(QLatin1String("device.ini")))
            all += f.mid(dir.size()).toUtf8() + slurp(f);
    return all;
}

// Checks one device folder against the readers; returns the number of daily files.
int checkDevice(const QString &dir, const GeneratedDevice *expected)
{
    int files = 0;
    // The pattern matches names of exactly four characters plus ".txt", so id.txt, idhist.txt and
    // cache.txt under ecopy are not taken as daily reports.
    QDirIterator it(dir + QStringLiteral("/ecopy"), {QStringLiteral("????.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        TReportFileHeader h;
        EXPECT_TRUE(ReadHeaderFromFile(path, h, true)) << path.toStdString();
        // The file must sit where its own header's report number puts it; the first test expects
        // report 130 at ecopy/0100/0130.txt.
        EXPECT_TRUE(path.endsWith(QStringLiteral("/") + ReportRelativePath(h.ReportNo))) << path.toStdString();
        EXPECT_EQ(h.UniqueNo, QStringLiteral("ABC12345678"));
        const QByteArray bytes = slurp(path);
        // The printout data must begin directly after the header, with no gap.
        EXPECT_EQ(h.PrintoutDataPos, h.FileHeaderSize);
        const QByteArray data = bytes.mid(h.PrintoutDataPos, h.DataSize);
        // The signature line is read at TotalDataSize rather than DataSize: the two differ when a
        // report carries a total-size line, and the digest covers only the first DataSize bytes.
        const QByteArray sigLine = bytes.mid(h.PrintoutDataPos + h.TotalDataSize, 100);
        EXPECT_TRUE(sigLine.startsWith("Kod kontrolny: ")) << path.toStdString();
        // Takes the text between the first ':' and the first CR; the leading space is removed by
        // trimmed() below.
        const QByteArray code = sigLine.mid(sigLine.indexOf(':') + 1, sigLine.indexOf('\r') - sigLine.indexOf(':') - 1);
        EXPECT_EQ(code.trimmed(), QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper());
        // The table of contents must hold at least one CR LF line.
        EXPECT_EQ(bytes.mid(h.TableOfContentsPos, h.TableOfContentsSize).count("\r\n") > 0, true);
        // Passing nullptr checks the files alone, as for the command-line run, where no generated
        // description is in memory.
        if (expected) {
            // Reports are numbered from 1, so report n is at index n - 1.
            const GeneratedReport &rep = expected->reports.at(h.ReportNo - 1);
            EXPECT_EQ(h.ReportDate, rep.date);
            EXPECT_EQ(h.FirstPrintout, rep.firstPrintout);
            EXPECT_EQ(h.LastReceipt, rep.lastReceipt);
            EXPECT_EQ(h.LastReset, rep.lastReset);
            EXPECT_EQ(h.TotalDataSize != h.DataSize, rep.totalSizeLine);
        }
        ++files;
    }
    return files;
}

} // namespace

TEST(Generator, WritesADeviceTheReadersAccept)
{
    QTemporaryDir tmp;
    GeneratorOptions o;
    o.reports = 130;
    o.cards = 3;
    o.resets = 2;
    o.rateChanges = 1;
    o.seed = 7;
    // Options ask for 130 reports spread over 3 cards, with 2 RAM resets, 1 rate change and seed
    // 7.
    const GeneratedDevice dev = generateDevice(o, tmp.path());
    ASSERT_EQ(dev.reports.size(), 130);
    EXPECT_EQ(checkDevice(tmp.path(), &dev), 130);
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("ecopy/0100/0130.txt"))));

    // the body lines carry the 8-character attribute
    TReportFileHeader h;
    const QString first = tmp.filePath(QStringLiteral("ecopy/0001/0001.txt"));
    ASSERT_TRUE(ReadHeaderFromFile(first, h, true));
    // The first eight bytes of the body must be the zero attribute.
    EXPECT_TRUE(slurp(first).mid(h.PrintoutDataPos, 9).startsWith("00000000"));

    TIDFileReader hist;
    ASSERT_TRUE(hist.LoadFromFile(tmp.filePath(QStringLiteral("ecopy/idhist.txt")), false));
    // The history holds the 3 cards plus one extra entry for what comes after the last card; it
    // starts at report 131, one past the last generated report.
    ASSERT_EQ(hist.Count(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hist.GetItem(i)->CardNo, i + 1);
        EXPECT_EQ(hist.GetItem(i)->FirstReportNo, dev.cards[i].firstReport);
        EXPECT_EQ(hist.GetItem(i)->LastReportNo, dev.cards[i].lastReport);
        EXPECT_EQ(hist.GetItem(i)->PTUs, dev.cards[i].ptus);
        EXPECT_EQ(hist.GetItem(i)->Totals, dev.cards[i].totals);
        EXPECT_EQ(hist.GetItem(i)->CloseSign.isEmpty(), i == 0); // version 1.00.019 has no "Z:"
    }
    EXPECT_EQ(hist.GetItem(3)->FirstReportNo, 131);
    TIDFileReader id;
    ASSERT_TRUE(id.LoadFromFile(tmp.filePath(QStringLiteral("ecopy/id.txt")), true));
    // id.txt holds only the current card, number 3, plus its extra entry; the card is still open,
    // so its close date is empty.
    ASSERT_EQ(id.Count(), 2);
    EXPECT_EQ(id.GetItem(0)->CardNo, 3);
    EXPECT_EQ(id.GetItem(0)->LastReportNo, 130);
    EXPECT_EQ(id.GetItem(0)->CloseDate, TDateTime());

    // fiscal memory: first rates, 1 rate change, 2 resets, 130 daily reports, in order
    QStringList fmr = QDir(tmp.filePath(QStringLiteral("fm"))).entryList({QStringLiteral("*.fmr")}, QDir::Files, QDir::Name);
    // Worked count: 1 first-rates record + 1 rate change + 2 resets + 130 daily reports = 134
    // files.
    ASSERT_EQ(fmr.size(), 1 + 1 + 2 + 130);
    EXPECT_EQ(fmr.first(), QStringLiteral("00001.fmr"));
    int report = 0, resets = 0, changes = 0;
    for (int i = 0; i < fmr.size(); ++i) {
        RFMRecord r;
        LoadFromFMRecFromFile(tmp.filePath(QStringLiteral("fm/") + fmr[i]), r);
        // dev.records is matched by position, which relies on the zero-padded names sorting by
        // name into record order.
        EXPECT_EQ(r.RecordType, dev.records[i].RecordType);
        EXPECT_EQ(r.Date, dev.records[i].Date);
        if (r.RecordType == fmrtNewDailyReport2017) {
            ++report;
            const GeneratedReport &rep = dev.reports[report - 1];
            // The report number is stored as decimal text.
            EXPECT_EQ(r.ReportNumber, QByteArray::number(report));
            EXPECT_EQ(r.Date, rep.date);
            // "Należność:" prints receipts and invoices together
            EXPECT_EQ(MyStrToCurr(QString::fromLatin1(r.TotalSale)) +
                          MyStrToCurr(QString::fromLatin1(r.TotalInvoiceSale)),
                      rep.totalSale);
        } else if (r.RecordType == fmrtRAMReset2013) {
            ++resets;
        } else if (r.RecordType == fmrtPTUChange) {
            ++changes;
        }
    }
    EXPECT_EQ(report, 130);
    EXPECT_EQ(resets, 2);
    // Two rate records are expected because both the first rates and the one change are
    // fmrtPTUChange records.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(IsCacheMemory(tmp.filePath(QStringLiteral("ecopy/cache.txt"))));
    EXPECT_TRUE(slurp(tmp.filePath(QStringLiteral("ecopy/cache.txt"))).startsWith("00000000"));
}

TEST(Generator, DeterministicPerSeedAndOlderVersionsHaveNoAttributes)
{
    QTemporaryDir a, b, c;
    GeneratorOptions o;
    o.reports = 5;
    // The same default options, run twice, must give byte-identical trees.
    generateDevice(o, a.path());
    generateDevice(o, b.path());
    EXPECT_EQ(treeBytes(a.path()), treeBytes(b.path()));
    o.seed = 2;
    o.eCopyVersion = "1.00.300";
    // With no total-size lines, TotalDataSize must equal DataSize, as checked below.
    o.totalSizeLineEvery = 0;
    generateDevice(o, c.path());
    EXPECT_NE(treeBytes(a.path()), treeBytes(c.path()));
    EXPECT_EQ(checkDevice(c.path(), nullptr), 5);
    TReportFileHeader h;
    const QString f = c.filePath(QStringLiteral("ecopy/0001/0001.txt"));
    ASSERT_TRUE(ReadHeaderFromFile(f, h, true));
    EXPECT_EQ(h.TotalDataSize, h.DataSize);
    // Checking only four zeros is the stricter test: a body without attributes must not even begin
    // with "0000".
    EXPECT_FALSE(slurp(f).mid(h.PrintoutDataPos, 8).startsWith("0000"));
}

// A small device holds every document kind and feature the analysis reads, numbered as the
// file headers say; the older files carry no line attributes, the newer their copy-only lines.
TEST(Generator, EveryDocumentKindNumberedAsTheHeadersSay)
{
    QTemporaryDir tmp;
    GeneratorOptions o;
    o.reports = 5;
    // The first 2 of the 5 reports are written in the older e-copy version, so both kinds of body
    // appear in one device.
    o.olderVersionReports = 2;
    const GeneratedDevice dev = generateDevice(o, tmp.path());

    std::set<DocumentKind> kinds;
    bool storno = false, discount = false, buyer = false, picture = false;
    int receipts = 0, invoices = 0;
    for (const GeneratedDocument &d : dev.documents) {
        kinds.insert(d.kind);
        storno = storno || d.storno;
        discount = discount || d.discount;
        buyer = buyer || !d.buyerNip.isEmpty();
        picture = picture || d.picture;
        const bool invoice = d.kind == DocumentKind::Invoice || d.kind == DocumentKind::PharmacyInvoice;
        // Cancelled receipts carry number 0 and take no number from either sequence.
        if (d.kind == DocumentKind::CancelledReceipt)
            EXPECT_EQ(d.number, 0);
        else
            EXPECT_EQ(d.number, invoice ? ++invoices : ++receipts); // one sequence each, no gaps
    }
    EXPECT_EQ(kinds.size(), 6u);
    EXPECT_TRUE(storno && discount && buyer && picture);

    for (const GeneratedReport &rep : dev.reports) {
        const QString path = tmp.filePath(QStringLiteral("ecopy/") + rep.relativePath);
        TReportFileHeader h;
        ASSERT_TRUE(ReadHeaderFromFile(path, h, true));
        int firstReceipt = 0, lastReceipt = 0, firstInvoice = 0, lastInvoice = 0, firstPrintout = 0;
        for (const GeneratedDocument &d : dev.documents) {
            // Documents of other reports and cancelled receipts do not count toward a header's
            // ranges.
            if (d.report != rep.number || d.number == 0)
                continue;
            const bool invoice = d.kind == DocumentKind::Invoice || d.kind == DocumentKind::PharmacyInvoice;
            (invoice ? lastInvoice : lastReceipt) = d.number;
            int &first = invoice ? firstInvoice : firstReceipt;
            // Zero means not set yet, which works because both sequences start at 1; the last
            // number is simply overwritten in document order.
            first = first ? first : d.number;
            firstPrintout = firstPrintout ? firstPrintout : d.printoutNo;
        }
        EXPECT_EQ(h.FirstReceipt, firstReceipt) << rep.number;
        EXPECT_EQ(h.LastReceipt, lastReceipt) << rep.number;
        EXPECT_EQ(h.FirstInvoiceNo, firstInvoice) << rep.number;
        EXPECT_EQ(h.LastInvoiceNo, lastInvoice) << rep.number;
        EXPECT_EQ(h.FirstPrintout, firstPrintout) << rep.number;

        const QByteArray data = slurp(path).mid(h.PrintoutDataPos, h.DataSize);
        const bool older = rep.number <= 2;
        EXPECT_EQ(h.ECopyVersion, QString::fromLatin1(older ? "1.00.300" : "1.00.400"));
        EXPECT_EQ(data.startsWith("00000000"), !older) << rep.number;
        // Newer reports must contain body lines with both attribute values; older ones must not
        // contain both.
        EXPECT_EQ(data.contains("\r\n40000000") && data.contains("\r\n42000000"), !older) << rep.number;
        EXPECT_TRUE(data.contains("ul. \x8Fr\xF3" "dlana")) << rep.number; // "Źródlana" in Windows-1250
    }
}

TEST(Generator, MakeDataCommandWritesAReadableFolder)
{
    // VELMOR_BIN_DIR is set at build time; the test skips itself when the simulator binary is
    // absent.
    const QString sim = QStringLiteral(VELMOR_BIN_DIR "/velmor-sim");
    if (!QFile::exists(sim))
        GTEST_SKIP() << "velmor-sim not built";
    QTemporaryDir tmp;
    QProcess p;
    // Asks for 12 reports with 6 receipts a day, 1 currency change and the first 4 reports in the
    // older version.
    p.start(sim, {QStringLiteral("make-data"), QStringLiteral("--out"), tmp.path(), QStringLiteral("--unique-no"),
                  QStringLiteral("ABC12345678"), QStringLiteral("--reports"), QStringLiteral("12"),
                  QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--receipts"), QStringLiteral("6"),
                  QStringLiteral("--currency-changes"), QStringLiteral("1"), QStringLiteral("--older-reports"),
                  QStringLiteral("4")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(checkDevice(tmp.path(), nullptr), 12);
    EXPECT_TRUE(slurp(tmp.filePath(QStringLiteral("device.ini"))).contains("UniqueNo=ABC12345678"));
    TReportFileHeader older, newer;
    // With 4 older reports, report 4 is the last in the older version and report 5 the first in
    // the newer.
    ASSERT_TRUE(ReadHeaderFromFile(tmp.filePath(QStringLiteral("ecopy/0001/0004.txt")), older, true));
    ASSERT_TRUE(ReadHeaderFromFile(tmp.filePath(QStringLiteral("ecopy/0001/0005.txt")), newer, true));
    EXPECT_EQ(older.ECopyVersion, QStringLiteral("1.00.300"));
    EXPECT_EQ(newer.ECopyVersion, QStringLiteral("1.00.400"));
    EXPECT_GE(newer.LastPrintout - newer.FirstPrintout, 6); // six documents a day and the report

    QProcess bad;
    // A non-numeric --reports value must end with exit code 2, not 0.
    bad.start(sim, {QStringLiteral("make-data"), QStringLiteral("--reports"), QStringLiteral("x")});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_EQ(bad.exitCode(), 2);
}
