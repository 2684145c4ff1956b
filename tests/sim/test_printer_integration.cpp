// The printer driver against the simulated printer, over TCP and over a pseudo-terminal,
// in the classic and the K17 protocol.
#include "simfixture.h"

#include "generator/generator.h"
#include "printer/printersim.h"

#include "common/logger.h"
#include "common/prompt.h"
#include "document/printerconnection.h"
#include "document/printermodels.h"
#include "printer/fprinter.h"
#include "printer/replies.h"
#include "reports/dailyreportformatter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace velmor;
using namespace velmor::sim;
using velmor::sim::test::PrinterFixture;

namespace {

// One combination of line kind (pseudo-terminal or TCP) and protocol (K17 or classic). The suite
// runs every PrinterLink test for all four.
struct LinkCase
{
    bool pty;
    bool k17;
};

std::string caseName(const ::testing::TestParamInfo<LinkCase> &info)
{
    // Gives the instantiated tests names such as TcpClassic or PtyK17.
    return std::string(info.param.pty ? "Pty" : "Tcp") + (info.param.k17 ? "K17" : "Classic");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty array, so comparisons fail instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PrinterLink : public ::testing::TestWithParam<LinkCase>
{
protected:
    // Each call builds a new simulator over the fixture's data and replaces the previous one. An
    // ASSERT here returns only from this helper, so a failed start is recorded and the calling
    // test goes on.
    void start(const PrinterFixture &fx, const PrinterFaults &faults = {}, int seconds = 120)
    {
        PrinterSimOptions opt;
        opt.dataDir = fx.dir;
        opt.usePty = GetParam().pty;
        // The pseudo-terminal link lives in the test's temporary folder and disappears with it.
        opt.ptyLink = out.filePath(QStringLiteral("printer-link"));
        opt.seconds = seconds;
        opt.device.k17 = GetParam().k17;
        opt.device.faults = faults;
        sim = std::make_unique<PrinterSimulator>(opt);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
    }

    // A driver on the simulator's line, talking the simulator's protocol.
    std::unique_ptr<TFPrinter> driver(int timeoutMs = 2000, bool bigPackets = false)
    {
        TFPrinterConfig cfg;
        cfg.K17Mode = GetParam().k17;
        cfg.Timeout = timeoutMs;
        cfg.BigPackets = bigPackets;
        // For TCP the driver is given the simulator's bound port and OpenPort gets an empty path.
        // For the pseudo-terminal, OpenPort gets the simulator's port path instead.
        if (!GetParam().pty) {
            cfg.PortTypeID = 1;
            cfg.TCPHost = QStringLiteral("127.0.0.1");
            cfg.TCPPort = sim->tcpPort();
        }
        auto p = std::make_unique<TFPrinter>(logger, prompt, MakePrinterLinkFactory({}), cfg);
        p->OpenPort(GetParam().pty ? sim->portPath() : QString());
        p->SetReadTimeouts(timeoutMs, timeoutMs);
        // The protocol is set from the parameter, and IsK17 is later checked against that same
        // parameter.
        p->SetProtocolVersion(GetParam().k17 ? TProtocolVersion::prTALVERO_K17 : TProtocolVersion::prCLASSIC);
        return p;
    }

    // Runs a download that must end by itself; a hung one is cancelled after `limitMs`.
    template <typename F>
    bool endsWithin(TFPrinter &p, int limitMs, F &&work, bool *result)
    {
        // The work runs on its own thread so a hang cannot block the test. When it finishes, an
        // Exception counts as false; any other exception propagates from get().
        auto done = std::async(std::launch::async, std::forward<F>(work));
        if (done.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready) {
            try {
                *result = done.get();
            } catch (const Exception &) {
                *result = false;
            }
            return true;
        }
        *result = false;
        // On timeout the cancel token stops the driver, and get() then waits for the thread to
        // end, so the work never outlives the driver. Whatever the cancelled run throws is
        // swallowed.
        p.cancelToken().cancel();
        try {
            done.get();
        } catch (...) {
        }
        // Returns false only on timeout, and *result is false then too.
        return false;
    }

    QTemporaryDir out;
    TLogger logger;
    ScriptedPrompt prompt;
    std::unique_ptr<PrinterSimulator> sim;
};

} // namespace

TEST_P(PrinterLink, IdentityAndProtocolDetection)
{
    PrinterFixture fx;
    start(fx);
    auto p = driver();
    // Every identity query must match the fixture's values, and the driver must show no prompt
    // along the way.
    EXPECT_EQ(p->IsK17(), GetParam().k17);
    EXPECT_EQ(p->ReadPrinterUniqueNo().trimmed(), QString::fromLatin1(fx.uniqueNo));
    unsigned char status = 0;
    p->ReadStatusByte(ctl::ENQ, status);
    EXPECT_TRUE(status & 8);
    QString version;
    qint64 ms = 0;
    p->ReadVersion(true, version, ms);
    EXPECT_EQ(version, QString::fromLatin1(fx.versionText));
    p->SetErrorMode(1);
    const TFiscalMemoryInfo info = p->ReadFiscalMemoryInfo();
    EXPECT_EQ(info.FiscalState, fsFiscal);
    EXPECT_EQ(info.DailyReportCount, 9);
    EXPECT_EQ(info.RecordsCount, fx.records.size());
    // Any text raised through the scripted prompt means the driver reported a problem, so the list
    // must stay empty.
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(PrinterLink, EveryFileByteForByte)
{
    PrinterFixture fx;
    start(fx);
    for (bool big : {false, true}) {
        // A fresh driver for each packet size. Files land in separate small and big folders, so
        // the second pass cannot mask a failure of the first.
        auto p = driver(2000, big);
        const QString dir = out.filePath(big ? QStringLiteral("big") : QStringLiteral("small"));
        QDir().mkpath(dir);
        for (const char *name : {"id.txt", "idhist.txt"}) {
            const QString target = dir + QLatin1Char('/') + QLatin1String(name);
            ASSERT_TRUE(p->ECopyGetFile(name, target, QString::fromLatin1(fx.uniqueNo), false)) << name;
            EXPECT_EQ(readAll(target), fx.ecopyFile(QLatin1String(name))) << name;
        }
        const QString cache = dir + QStringLiteral("/cache.txt");
        // The cache is fetched with an empty name and the last flag true, and must equal the
        // fixture's cache.txt.
        ASSERT_TRUE(p->ECopyGetFile(QByteArray(), cache, QString::fromLatin1(fx.uniqueNo), true));
        EXPECT_EQ(readAll(cache), fx.ecopyFile(QStringLiteral("cache.txt")));
        for (int no : fx.reports) {
            QString written;
            ASSERT_TRUE(p->ECopyGetFileByNo(no, dir, true, written, QString::fromLatin1(fx.uniqueNo), false)) << no;
            // The driver chooses the written path itself; it must end with the fixture's relative
            // report path.
            EXPECT_TRUE(written.endsWith(PrinterFixture::reportPath(no))) << written.toStdString();
            EXPECT_EQ(readAll(written), fx.ecopyFile(PrinterFixture::reportPath(no))) << no;
        }
        // A report the card does not hold: false and no file.
        QString none;
        EXPECT_FALSE(p->ECopyGetFileByNo(4, dir, true, none, QString::fromLatin1(fx.uniqueNo), false));
        EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/0001/0004.txt")));
    }
}

TEST_P(PrinterLink, EveryRecordKindDecoded)
{
    PrinterFixture fx;
    start(fx);
    auto p = driver();
    p->FMSetFirstRecord(QStringLiteral("0"), 0);
    QList<RFMRecord> got;
    // At most 100 reads. FMEOF is checked right after each read, so the end mark is never appended
    // to got.
    for (int guard = 0; guard < 100; ++guard) {
        RFMRecord r;
        p->FMReadRecord(r, false, false);
        if (p->FMEOF())
            break;
        got << r;
    }
    ASSERT_TRUE(p->FMEOF());
    ASSERT_EQ(got.size(), fx.records.size());
    for (int i = 0; i < got.size(); ++i) {
        const RFMRecord &stored = fx.records[i];
        EXPECT_EQ(got[i].RecordType, stored.RecordType) << i;
        EXPECT_EQ(got[i].Year, stored.Year) << i;
        EXPECT_EQ(got[i].Day, stored.Day) << i;
        // Report number and total are compared only for daily-report kinds; every record is
        // checked on type, year and day.
        if (IsDailyReportType(stored.RecordType)) {
            EXPECT_EQ(got[i].ReportNumber, stored.ReportNumber) << i;
            EXPECT_EQ(got[i].Total, stored.Total) << i;
        }
    }
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();

    // Read again repeats the last record; positioning after report 8 gives the last two.
    RFMRecord again;
    p->FMSetFirstRecord(QStringLiteral("8"), 4);
    EXPECT_FALSE(p->FMEOF());
    p->FMReadRecord(again, false, false);
    EXPECT_EQ(again.RecordType, fmrtNewPhmDailyReport2017);
    RFMRecord repeated;
    // The last argument true asks for the previous record again; it must equal the one just read.
    p->FMReadRecord(repeated, false, true);
    EXPECT_EQ(repeated, again);
}

TEST_P(PrinterLink, ReportRangeByFiscalMemoryAndByElectronicCopy)
{
    PrinterFixture fx;
    start(fx);
    auto p = driver();
    const auto day = [](int d) { return *TDateTime::encode(2014, 3, d); };
    struct Case
    {
        int from, to;
        bool found;
        int fromNo;
    } cases[] = {
        {5, 31, true, 2},   // the fiscal memory names report 2 (6 March)
        {12, 31, true, 4},  // only 2013-2017 kinds follow: the electronic copy answers
        {5, 5, false, 0},   // the first report lies after the range
    };
    for (const Case &c : cases) {
        // -5 marks "not written": the checks prove the driver set both outputs. toNo is 0 in every
        // case, and fromNo is 0 when nothing is found.
        int fromNo = -5, toNo = -5;
        EXPECT_EQ(p->ECopyGetReportRange(day(c.from), day(c.to), fromNo, toNo), c.found) << c.from;
        EXPECT_EQ(fromNo, c.fromNo) << c.from;
        EXPECT_EQ(toNo, 0);
    }
}

TEST_P(PrinterLink, RecoverableFaultsStillGiveTheFile)
{
    PrinterFixture fx(true, 5000);
    PrinterFaults faults;
    faults.badCrcBlock = 2;
    faults.missingBlock = 4;
    faults.badRecordCheck = 4;
    // The block faults are tied to 0003.txt, the report downloaded below.
    faults.faultFile = "0003.txt";
    start(fx, faults);
    auto p = driver(1000);
    QString written;
    ASSERT_TRUE(p->ECopyGetFileByNo(3, out.path(), true, written, QString::fromLatin1(fx.uniqueNo), false));
    EXPECT_EQ(readAll(written), fx.ecopyFile(PrinterFixture::reportPath(3)));

    // A wrong record check byte is shown and the record still returned.
    p->FMSetFirstRecord(QStringLiteral("0"), 0);
    RFMRecord r;
    // Four reads leave r at the fourth record, index 3, the one served with a wrong check byte.
    // That is why exactly one prompt is expected.
    for (int i = 0; i < 4; ++i)
        p->FMReadRecord(r, false, false);
    EXPECT_EQ(r.RecordType, fx.records[3].RecordType);
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_TRUE(prompt.texts().first().startsWith(QStringLiteral("Błędna suma kontrolna (jest ")));
}

TEST_P(PrinterLink, FatalFaultsEndWithoutAFile)
{
    struct Case
    {
        const char *what;
        PrinterFaults faults;
    };
    PrinterFaults drop;
    drop.dropAtBlock = 3;
    PrinterFaults silent;
    silent.silentAfter = 4;
    // Each case gets its own fixture and simulator. The 300 ms driver timeout is far below the 8 s
    // and 30 s limits given to the download.
    for (const Case &c : {Case{"dropped mid-file", drop}, Case{"silent mid-file", silent}}) {
        PrinterFixture fx(true, 5000, false);
        start(fx, c.faults);
        auto p = driver(300);
        const QString target = out.filePath(QStringLiteral("0100/0123.txt"));
        bool ok = true;
        QString written;
        // A TCP reply waits 5 s before it counts as missing, so giving up takes longer there.
        const bool ended = endsWithin(*p, GetParam().pty ? 8000 : 30000, [&] {
            return p->ECopyGetFileByNo(123, out.path(), true, written, QString::fromLatin1(fx.uniqueNo), false);
        }, &ok);
        // A false here means the download only stopped when the cancel token fired.
        EXPECT_TRUE(ended) << c.what << ": the download never gave up";
        EXPECT_FALSE(ok) << c.what;
        // A failed download must leave no partial file at the report's path.
        EXPECT_FALSE(QFile::exists(target)) << c.what;
        // Stopping and waiting before the next case ensures no old simulator is still serving when
        // start() replaces sim.
        sim->stop();
        sim->wait();
    }
}

// Four instantiations: TCP and pseudo-terminal, each in classic and K17.
INSTANTIATE_TEST_SUITE_P(Links, PrinterLink,
                         ::testing::Values(LinkCase{false, false}, LinkCase{false, true}, LinkCase{true, false},
                                           LinkCase{true, true}),
                         caseName);

namespace {

// The figures of one daily report text by upper-cased label: per rate ("SP.OP.A", "SP.ZW.E",
// "KWOTA PTU A", with "FV" after the letter for invoices), "SUMA PTU", "NALEŻNOŚĆ", the counts
// of receipts and invoices and the cancelled receipts; the cumulative block's tax and totals
// with "NARASTAJĄCO " in front. Read from the line holding `from` up to the one holding `until`.
std::map<std::string, std::string> reportFigures(const QStringList &lines, const QString &from, const QString &until)
{
    // Group 1 is the label; group 2 is the number that ends the line, optionally signed, with two
    // decimals after a dot or comma. The lookahead needs a space or colon after the label, so a
    // longer word starting with it does not match.
    static const QRegularExpression figureLine(
        QStringLiteral("^\\s*(SP\\.(?:OP|ZW)\\.[A-G](?:FV)?|Kwota PTU [A-G](?:FV)?|SUMA PTU|Należność"
                       "|Ilość paragonów|Ilość faktur|Wart\\. anul\\. paragonów|Ilość anul\\. paragonów)(?=[\\s:])"
                       ".*?(-?\\d+(?:[.,]\\d\\d)?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cumulativeLabel(QStringLiteral("^(KWOTA PTU|SUMA PTU|NALEŻNOŚĆ)"));
    std::map<std::string, std::string> figures;
    // Lines before `from` are skipped and the `from` line itself is read. The scan stops at the
    // first later line holding `until`, without reading that line.
    bool reading = false;
    QString block;
    for (const QString &line : lines) {
        if (line.contains(from))
            reading = true;
        else if (reading && line.contains(until))
            break;
        // Any line containing NARASTAJĄCO sets the prefix, even before reading starts, and it
        // stays for the rest of the scan. Only KWOTA PTU, SUMA PTU and NALEŻNOŚĆ labels take it.
        if (line.contains(QStringLiteral("NARASTAJĄCO")))
            block = QStringLiteral("NARASTAJĄCO ");
        const QRegularExpressionMatch m = figureLine.match(line);
        if (!reading || !m.hasMatch())
            continue;
        const QString label = m.captured(1).toUpper();
        const QString key = cumulativeLabel.match(label).hasMatch() ? block + label : label;
        // The comma becomes a dot so both sources compare equal. For example, "Suma PTU 12,34"
        // after the cumulative heading stores "NARASTAJĄCO SUMA PTU" → "12.34". A repeated label
        // keeps its last value.
        figures[key.toStdString()] = m.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
    }
    return figures;
}

QStringList cp1250Lines(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1250");
    const QString text = decoder.decode(bytes);
    // Lines are split on CRLF; a trailing CRLF leaves one final empty entry.
    return text.split(QStringLiteral("\r\n"));
}

// The printed text of a daily file's lines: without the 8-digit attribute of newer files.
QStringList withoutAttributes(QStringList lines)
{
    // The first eight characters are removed only when all eight are digits; lines starting with a
    // shorter digit run stay whole.
    static const QRegularExpression attribute(QStringLiteral("^\\d{8}"));
    for (QString &l : lines)
        l.remove(attribute);
    return lines;
}

} // namespace

// The generator's fiscal memory, read from the simulator and formatted as the download formats
// it, gives daily reports with the figures of the electronic copy's daily report of the same
// day: sale and tax per rate for receipts and invoices, totals, counts, cancelled receipts and
// the cumulative block, across a tax-rate change and a currency change.
TEST(SimulatedDevice, DailyReportsAgreeWithTheElectronicCopy)
{
    QTemporaryDir tmp;
    GeneratorOptions o;
    o.reports = 6;
    o.receiptsPerDay = 8;
    o.rateChanges = 1;
    o.currencyChanges = 1;
    o.resets = 2;
    o.seed = 11;
    const GeneratedDevice dev = generateDevice(o, tmp.filePath(QStringLiteral("device")));

    // The formatter is set up from the generated device's line length and version text, so tax
    // calculation and invoice support follow that version.
    TDailyReportFormatter f;
    f.LineLen = o.lineLen;
    f.NewTaxCalc = GetUseNewTaxCalculation(QString::fromLatin1(o.versionText));
    f.AddInvoice = GetInvoicesSupport(QString::fromLatin1(o.versionText));
    f.AddTotals = true;
    f.IsFiscal = true;
    f.Init();
    f.AddHeader(QStringLiteral("0"), QString::asprintf("%11d", 2143), true);
    QStringList shown;
    for (RFMRecord record : test::ServedFMRecords(dev.dir, &shown)) {
        // A tax-rate change record goes to AddTaxChange first, then is added like every other
        // record.
        if (record.RecordType == fmrtPTUChange)
            f.AddTaxChange(record);
        f.Add(record);
    }
    const QString outDir = tmp.filePath(QStringLiteral("fm")) + QLatin1Char('/');
    QDir().mkpath(outDir);
    f.SetReportFileName(outDir + QStringLiteral("range.txt"));
    // SaveAll writes one file per daily report, named by its four-digit number; for example,
    // report 7 becomes 0007.txt, read back below.
    f.SaveAll(outDir, true);

    ASSERT_EQ(dev.reports.size(), 6);
    bool cancelledSeen = false;
    for (const GeneratedReport &rep : dev.reports) {
        const QStringList formatted = cp1250Lines(readAll(outDir + QString::asprintf("%4.4d.txt", rep.number)));
        const auto fromMemory =
            reportFigures(formatted, QStringLiteral("Nr raportu:"), QStringLiteral("Ilość pozycji:"));
        // These labels must exist, so two empty maps cannot pass the equality check below.
        for (const char *label : {"SP.OP.A", "KWOTA PTU A", "SP.ZW.E", "SUMA PTU", "NARASTAJĄCO SUMA PTU"})
            EXPECT_TRUE(fromMemory.count(label)) << rep.number << " " << label;

        const QStringList eCopy =
            withoutAttributes(cp1250Lines(readAll(dev.dir + QStringLiteral("ecopy/") + rep.relativePath)));
        // The electronic copy is read from its report heading up to the line holding the closing
        // marker.
        const auto printed = reportFigures(eCopy, QStringLiteral("Raport dobowy nr"), QStringLiteral("Ô"));
        EXPECT_EQ(fromMemory, printed) << rep.number;
        // The total due must also equal the generator's own sale total written with two decimals.
        EXPECT_EQ(printed.at("NALEŻNOŚĆ"), rep.totalSale.toString(2).toStdString()) << rep.number;
        cancelledSeen = cancelledSeen || printed.count("ILOŚĆ ANUL. PARAGONÓW");
    }
    // At least one report must carry cancelled receipts, so that figure is compared somewhere.
    EXPECT_TRUE(cancelledSeen);
    // shown collects texts raised while serving the records; none are allowed.
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
}
