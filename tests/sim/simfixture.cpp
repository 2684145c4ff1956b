/*
 * Builds a printer data folder on disk for simulator tests and reads such a folder back, either as
 * raw files or as the fiscal-memory records a simulated printer serves. PrinterFixture's
 * constructor writes device.ini first, then the ID, history, cache and report files under ecopy/,
 * then fills records with MakeRecord and saves each as a numbered file under fm/. BinaryContent
 * supplies the file bodies, so every file mixes all byte values with text lines. ServedFMRecords
 * starts a PrinterSimulator on a folder, connects a TFPrinter to it over TCP and reads records
 * until the fiscal memory ends. FolderSnapshot captures a whole folder for byte-for-byte
 * comparisons.
 */
#include "simfixture.h"

#include "archive/archivelayout.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "document/printerconnection.h"
#include "printer/fprinter.h"
#include "printer/printersim.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>

namespace velmor::sim::test {

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    // QFile does not create parent folders, so they are made first; if the file cannot be opened,
    // nothing is written and no error is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

QByteArray n2(int v)
{
    // Pads with a leading zero, e.g. 7 gives "07"; rightJustified does not truncate by default, so
    // 123 stays "123".
    return QByteArray::number(v).rightJustified(2, '0');
}

} // namespace

QList<RFMRecord> ServedFMRecords(const QString &deviceDir, QStringList *shown)
{
    PrinterSimOptions simOptions;
    simOptions.dataDir = deviceDir;
    simOptions.seconds = 120;
    PrinterSimulator sim(simOptions);
    QString error;
    // EXPECT is used rather than ASSERT because gtest's ASSERT cannot return from a function with
    // a value; a failed start is recorded and the reads below still run.
    EXPECT_TRUE(sim.start(&error)) << error.toStdString();
    TLogger logger;
    ScriptedPrompt prompt;
    TFPrinterConfig cfg;
    cfg.PortTypeID = 1;
    cfg.TCPHost = QStringLiteral("127.0.0.1");
    cfg.TCPPort = sim.tcpPort();
    cfg.Timeout = 2000;
    TFPrinter p(logger, prompt, MakePrinterLinkFactory({}), cfg);
    p.OpenPort(QString());
    p.SetReadTimeouts(2000, 2000);
    p.SetProtocolVersion(TProtocolVersion::prCLASSIC);
    // Positions the reader at the first record; every FMReadRecord call below then refills the
    // same record object.
    p.FMSetFirstRecord(QStringLiteral("0"), 0);
    QList<RFMRecord> records;
    RFMRecord record;
    // The guard caps the loop at 1000 reads, so a server that never reports the end cannot hang
    // the test; the check after the loop then fails.
    for (int guard = 0; guard < 1000; ++guard) {
        p.FMReadRecord(record, false, false);
        // End of data is tested after the read, so the read that reaches the end adds no record.
        if (p.FMEOF())
            break;
        // The two-digit year is read as 2000 plus its value, e.g. "14" gives 2014.
        record.Date = *TDateTime::encode(2000 + record.Year.toInt(), record.Month.toInt(), record.Day.toInt(),
                                         record.Hour.toInt(), record.Minute.toInt(), record.Second.toInt());
        records << record;
    }
    EXPECT_TRUE(p.FMEOF());
    if (shown)
        *shown = prompt.texts();
    return records;
}

QMap<QString, QByteArray> FolderSnapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    // Hidden files and all subfolders are included; QMap keeps the keys sorted, so two snapshots
    // compare independently of iteration order.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Keys are relative paths with '/' separators, e.g. "ecopy/id.txt"; a file that cannot be
        // opened maps to empty contents instead of being left out.
        files.insert(QDir(dir).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return files;
}

QByteArray BinaryContent(int size, int seed)
{
    QByteArray out;
    out.reserve(size);
    // The seed offsets the starting state, so each seed gives different numbers in the text lines.
    quint32 x = 2463534242u + quint32(seed);
    while (out.size() < size) {
        // The branch is chosen from the current size: an even 256-byte block gets a run of byte
        // values 0..255, an odd block gets a text line. For size 300, bytes 0..255 come first,
        // then text lines are appended from size 256 until at least 300 bytes exist.
        if ((out.size() / 256) % 2 == 0) {
            for (int b = 0; b < 256 && out.size() < size; ++b)
                out += char(b);
        } else {
            out += QByteArray("Paragon fiskalny nr ") + QByteArray::number(int(x % 1000)) + "\r\n";
            // One xorshift step advances the state after each text line.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
        }
    }
    // The last text line can run past size, so the output is cut back to exactly size bytes.
    out.truncate(size);
    return out;
}

RFMRecord MakeRecord(TFMRecordType type, int reportNo, int day)
{
    RFMRecord r;
    r.RecordType = type;
    // The time stamp is 21:05:30 on the given day in year "14", which ServedFMRecords reads as
    // 2014.
    r.Year = "14";
    r.Month = "03";
    r.Day = n2(day);
    r.Hour = "21";
    r.Minute = "05";
    r.Second = "30";
    const QByteArray no = QByteArray::number(reportNo);
    r.ReportNumber = no;
    r.ReceiptCount = "12";
    r.CancelledReceiptCount = "1";
    r.CancelledReceiptTotal = "2.50";
    r.TotalSale = "1234.56";
    r.TotalTax = "231.10";
    r.PrintoutCount = "30";
    r.ResetNumber = "1";
    // These counters grow with the report number, 12 receipts and 30 printouts per report; report
    // 3, for example, gives "36" and "90".
    r.LastReceipt = QByteArray::number(reportNo * 12);
    r.LastPrintoutNo = QByteArray::number(reportNo * 30);
    r.ValuationCount = "4";
    r.TotalPayment = "99.00";
    r.ReceiptTotal = "1000.00";
    r.ReturnReceiptTotal = "5.00";
    r.MacedonianReturnReceiptTotal = "6.00";
    r.ReturnReceiptCount = "2";
    r.MacedonianReturnReceiptCount = "3";
    // Per-rate values depend on the index and the report, e.g. report 2 at index 1 gives Total
    // "112.00". Index 6 has an empty TotalPTU, and indices 4 and up get PTU "101" instead of a
    // percentage.
    for (int i = 0; i < TaxRateCount; ++i) {
        r.Total[i] = QByteArray::number(100 + 10 * i + reportNo) + ".00";
        r.TotalPTU[i] = i == 6 ? QByteArray() : QByteArray::number(23 - i) + ".10";
        r.TotalInvoice[i] = QByteArray::number(50 + i) + ".00";
        r.TotalInvoicePTU[i] = QByteArray::number(5 + i) + ".00";
        r.PTU[i] = i < 4 ? QByteArray::number(23 - i * 5) + ".00" : QByteArray("101");
    }
    r.TotalSaleFromBegin = "99999.99";
    r.TotalTaxFromBegin = "8888.88";
    r.TotalInvoiceSaleFromBegin = "777.77";
    r.TotalInvoiceTaxFromBegin = "66.66";
    r.InvoiceCount = "2";
    r.TotalInvoiceSale = "150.00";
    r.TotalInvoiceTax = "30.00";
    r.ResetReason = "3";
    r.ECopyCRC = "0123456789ABCDEF0123456789ABCDEF";
    r.ResetType = rtRAMFiscal;
    r.SaleAfterReset = true;
    r.Currency.Name = "PLN";
    // Each date built from day must exist in March; the constructor never passes more than 28.
    r.Currency.RecordDate = *TDateTime::encode(2014, 3, day, 21, 5, 0);
    r.Card.CardNo = 2;
    r.Card.CloseDate = *TDateTime::encode(2014, 3, day, 22, 0, 0);
    r.Card.ID = "KARTA0002";
    r.Card.FirstPrintoutDate = *TDateTime::encode(2014, 1, 2, 8, 0, 1);
    r.Card.LastPrintoutDate = *TDateTime::encode(2014, 3, day, 21, 0, 2);
    r.Card.FirstPrinoutNo = 1;
    r.Card.LastPrinoutNo = 900;
    r.Card.FirstReportDate = *TDateTime::encode(2014, 1, 2, 22, 0, 3);
    r.Card.LastReportDate = *TDateTime::encode(2014, 3, day, 21, 5, 4);
    r.Card.FirstReportNo = 1;
    r.Card.LastReportNo = reportNo;
    r.PricingCount = 7;
    r.CanceledPricingCount = 1;
    r.Charge = "3.20";
    r.FirstSale = *TDateTime::encode(2014, 3, day, 8, 1, 2);
    r.LastSale = *TDateTime::encode(2014, 3, day, 20, 3, 4);
    r.NormalTicketsCount = 5;
    r.DiscountTicketsWithRefoundCount = 6;
    r.DiscountTicketsWithoutRefoundCount = 7;
    r.ForeginTicketsCount = 8;
    r.SaleWithoutTax = "10.00";
    return r;
}

PrinterFixture::PrinterFixture(bool fiscal, int reportSize, bool everyKind)
{
    // The trailing '/' lets the paths below be built by plain concatenation.
    dir = tmp.path() + QLatin1Char('/');
    {
        // QSettings sits in its own scope, so its destructor writes device.ini before the rest of
        // the folder is built.
        QSettings s(dir + QStringLiteral("device.ini"), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("device"));
        s.setValue(QStringLiteral("UniqueNo"), QString::fromLatin1(uniqueNo));
        s.setValue(QStringLiteral("VersionText"), QString::fromLatin1(versionText));
        s.setValue(QStringLiteral("Fiscal"), fiscal);
        s.setValue(QStringLiteral("LineLen"), 44);
        s.endGroup();
    }
    writeFile(ecopyPath(QStringLiteral("id.txt")), "id file of the current card\r\n" + BinaryContent(300, 1));
    writeFile(ecopyPath(QStringLiteral("idhist.txt")), BinaryContent(1500, 2));
    writeFile(ecopyPath(QStringLiteral("cache.txt")), BinaryContent(2200, 3));
    // The list mixes one-, two- and three-digit numbers with gaps. Each file is reportSize plus
    // its number bytes long and uses the number as its seed; report 99 is 3099 bytes with the
    // default size.
    reports = {1, 2, 3, 99, 100, 123};
    for (int no : reports)
        writeFile(ecopyPath(reportPath(no)), BinaryContent(reportSize + no, no));

    // Fiscal memory: every kind a printer sends, daily reports numbered in order.
    const TFMRecordType kinds[] = {
        fmrtSaleInit, fmrtFirstCurrencySet, fmrtPTUChange, fmrtNewDailyReport, fmrtRAMReset,
        fmrtNewDailyReportWithTotals, fmrtNewPhmDailyReportWithTotals, fmrtCurrencyDeclaration,
        fmrtCurrencyChange, fmrtStdDailyReport, fmrtPhmDailyReport, fmrtNewDailyReport2013,
        fmrtNewPhmDailyReport2013, fmrtRAMReset2013, fmrtCloseCard, fmrtCloseCard2013, fmrtNewDailyReport2014,
        fmrtNewPhmDailyReport2014, fmrtCloseCard2014_, fmrtNewDailyReport2017, fmrtNewPhmDailyReport2017,
    };
    // report counts only numbered kinds, so daily reports get 1, 2, 3 in list order; day advances
    // once per written record.
    int report = 0;
    int day = 1;
    for (TFMRecordType k : kinds) {
        const bool numbered = k == fmrtNewDailyReport || k == fmrtNewDailyReportWithTotals
            || k == fmrtNewPhmDailyReportWithTotals || k == fmrtNewDailyReport2013 || k == fmrtNewPhmDailyReport2013
            || k == fmrtNewDailyReport2014 || k == fmrtNewPhmDailyReport2014 || k == fmrtNewDailyReport2017
            || k == fmrtNewPhmDailyReport2017;
        // Without everyKind, only the nine numbered daily-report kinds are written.
        if (!everyKind && !numbered)
            continue;
        // ++report runs only for numbered kinds; every other kind gets 0.
        RFMRecord r = MakeRecord(k, numbered ? ++report : 0, day);
        if (k == fmrtFirstCurrencySet) {
            // The first-currency record has an all-zero time stamp and a default-constructed
            // currency date.
            r.Year = r.Month = r.Day = r.Hour = r.Minute = "0";
            r.Currency.RecordDate = TDateTime();
        }
        if (!numbered)
            r.ReportNumber.clear();
        records << r;
        // With all 21 kinds the last record gets day 21, so this list never reaches the cap.
        day = std::min(28, day + 1);
    }
    QDir().mkpath(dir + QStringLiteral("fm"));
    // File names are the 1-based position padded to five digits, e.g. fm/00001.fmr, so name order
    // is record order.
    for (int i = 0; i < records.size(); ++i)
        SaveFMRecToFile(dir + QStringLiteral("fm/%1.fmr").arg(i + 1, 5, 10, QLatin1Char('0')), records[i]);
}

QByteArray PrinterFixture::ecopyFile(const QString &relative) const
{
    QFile f(ecopyPath(relative));
    // A missing or unreadable file yields an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString PrinterFixture::reportPath(int no)
{
    return ReportRelativePath(no);
}

} // namespace velmor::sim::test
