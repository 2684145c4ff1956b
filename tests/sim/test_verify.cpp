// Verification against the simulated printer over TCP and a pseudo-terminal: files and
// documents of a generated device confirmed, changed ones refused, a printer that falls
// silent mid-check never confirming, and velmor-cli verify / check-receipt end to end.
#include "generator/generator.h"
#include "printer/printersim.h"
#include "programrun.h"

#include "common/logger.h"
#include "common/prompt.h"
#include "document/printerconnection.h"
#include "printer/fprinter.h"
#include "verify/documentcheck.h"
#include "verify/filecheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::sim;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads as no bytes
// rather than failing here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content of the file; the failed assertion only returns from this helper, and
// the calling test goes on.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// One generated device for every test: generating is the slow part.
struct Device
{
    QTemporaryDir tmp;
    GeneratedDevice dev;
    // Three reports with four receipts a day, the first of them in the older version, so both
    // daily-report check modes have a file to work on.
    Device()
    {
        GeneratorOptions o;
        o.reports = 3;
        o.receiptsPerDay = 4;
        o.olderVersionReports = 1; // report 1 in 1.00.300: daily report checked by its record
        dev = generateDevice(o, tmp.filePath(QStringLiteral("device")));
    }
    // Reports count from 1, so report n is element n - 1; the path is the electronic-copy folder
    // under the generated device's directory.
    QString file(int report) const { return dev.dir + QStringLiteral("ecopy/") + dev.reports[report - 1].relativePath; }
};

// The static is built on first use and then shared by every test in the process, so the tests only
// read the generated files and never change them in place.
const Device &device()
{
    static Device d;
    return d;
}

// The parameter chooses the link: false for TCP, true for the pseudo-terminal, named Tcp and Pty
// in the instantiation below.
class VerifyLink : public ::testing::TestWithParam<bool>
{
protected:
    // Each test starts its own simulator on the shared device data; the pseudo-terminal's link
    // file goes into this test's own temporary directory.
    void start(const PrinterFaults &faults = {})
    {
        PrinterSimOptions opt;
        opt.dataDir = device().dev.dir;
        opt.usePty = GetParam();
        opt.ptyLink = out.filePath(QStringLiteral("printer-link"));
        opt.seconds = 120;
        opt.device.faults = faults;
        sim = std::make_unique<PrinterSimulator>(opt);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
    }

    // For TCP the config carries port type 1 with the simulator's host and port, and the port name
    // stays empty; for the pseudo-terminal the simulator's port path is the name. The open handler
    // ignores its arguments, opens that name and sets both read timeouts to timeoutMs. It holds a
    // raw pointer to the printer that owns it.
    std::unique_ptr<TFPrinter> driver(int timeoutMs = 1500)
    {
        TFPrinterConfig cfg;
        cfg.Timeout = timeoutMs;
        if (!GetParam()) {
            cfg.PortTypeID = 1;
            cfg.TCPHost = QStringLiteral("127.0.0.1");
            cfg.TCPPort = sim->tcpPort();
        }
        auto p = std::make_unique<TFPrinter>(logger, prompt, MakePrinterLinkFactory({}), cfg);
        const QString port = GetParam() ? sim->portPath() : QString();
        p->SetOpenPortHandler([raw = p.get(), port, timeoutMs](const QString &, bool) {
            const bool ok = raw->OpenPort(port);
            raw->SetReadTimeouts(timeoutMs, timeoutMs);
            return ok;
        });
        return p;
    }

    // Members are destroyed in reverse order, so the simulator stops before the directory holding
    // its link file is removed.
    QTemporaryDir out;
    TLogger logger;
    ScriptedPrompt prompt;
    std::unique_ptr<PrinterSimulator> sim;
};

} // namespace

// File 2 holds more than two chunks, so the check spans several exchanges. Flipping the lowest bit
// of the middle byte must be refused, and a wrong control code makes the plain check return false.
TEST_P(VerifyLink, GeneratedFileConfirmedAndOneChangedByteRefused)
{
    start();
    auto p = driver();
    const TFileCheckData d = ReadFileCheckData(device().file(2));
    ASSERT_GT(d.data.size(), 2 * FileCheckChunk);
    EXPECT_EQ(p->CheckFileResult(d.data, d.controlCode, ckFile, d.header.UniqueNo).verdict,
              TCheckVerdict::cvConfirmed);
    QByteArray changed = d.data;
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);
    EXPECT_EQ(p->CheckFileResult(changed, d.controlCode, ckFile, d.header.UniqueNo).verdict,
              TCheckVerdict::cvRefused);
    EXPECT_FALSE(p->CheckFile(d.data, "0123", ckFile, d.header.UniqueNo));
}

// Report 1, in the older version, is checked by its record and report 3 as text. Appending one
// character to the receipt count and to the text changes the request, so the printer must refuse
// it.
TEST_P(VerifyLink, DailyReportsAndDocumentsAsTheWindowsSendThem)
{
    start();
    auto p = driver();
    const TFormatSettings fs = TFormatSettings::polish();
    for (int report : {1, 3}) { // record mode (older file) and text mode
        const TFileCheckData d = ReadFileCheckData(device().file(report));
        const bool textMode = DailyReportCheckedAsText(d.header.ECopyVersion);
        EXPECT_EQ(textMode, report != 1);
        TReportCheckInput in = DailyReportCheck(device().file(report), textMode, fs);
        TCheckRequest r = BuildReportCheck(in, fs);
        EXPECT_TRUE(p->CheckText(r.text, r.controlCode, r.id, r.identity).confirmed()) << report;
        in.receiptCount += QLatin1Char('1');
        in.text += QLatin1Char('X');
        r = BuildReportCheck(in, fs);
        EXPECT_EQ(p->CheckText(r.text, r.controlCode, r.id, r.identity).verdict, TCheckVerdict::cvRefused) << report;
    }
    // Only the documents of report 3 are checked, cancelled receipts are skipped, and at most
    // three are taken; the count afterwards proves that three were found.
    int checked = 0;
    for (const GeneratedDocument &doc : device().dev.documents) {
        if (doc.report != 3 || doc.kind == DocumentKind::CancelledReceipt || checked == 3)
            continue; // each check asks the pseudo-terminal for K17 first, a second's wait
        const std::optional<TReceiptCheckInput> in = FoundDocumentCheck(device().file(3), doc.printoutNo, fs);
        ASSERT_TRUE(in) << doc.printoutNo;
        const TCheckRequest r = BuildReceiptCheck(*in, fs);
        EXPECT_TRUE(p->CheckText(r.text, r.controlCode, r.id, r.identity).confirmed()) << doc.printoutNo;
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

// The shorter timeout keeps the wait after the silence brief. A check that loses its printer must
// end as not verified with a message, never as confirmed.
TEST_P(VerifyLink, PrinterFallingSilentMidCheckIsNotVerified)
{
    PrinterFaults faults;
    faults.silentAfter = 4; // DLE, ENQ, the first chunk, its status read
    start(faults);
    auto p = driver(800);
    const TFileCheckData d = ReadFileCheckData(device().file(2));
    const TCheckResult r = p->CheckFileResult(d.data, d.controlCode, ckFile, d.header.UniqueNo);
    EXPECT_EQ(r.verdict, TCheckVerdict::cvNotVerified);
    EXPECT_FALSE(r.message.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Links, VerifyLink, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return std::string(i.param ? "Pty" : "Tcp"); });

// Four damaged copies of file 2: cut inside the data, cut where the signature begins, signature
// without its first colon, and the first 200 bytes removed.
TEST(VerifyBadFiles, RefusedBeforeAnyExchange)
{
    QTemporaryDir tmp;
    const QByteArray good = readAll(device().file(2));
    const TFileCheckData d = ReadFileCheckData(device().file(2));
    // The signature starts right after the printout data, at this offset.
    const qsizetype sign = d.header.PrintoutDataPos + d.header.TotalDataSize;
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    QByteArray noColon = good;
    // Replaces the first colon at or after the signature's start.
    noColon[good.indexOf(':', sign)] = ' ';
    const std::vector<Case> cases = {
        {"cut-in-data", good.left(d.header.PrintoutDataPos + d.data.size() / 2)},
        {"no-signature", good.left(sign)},
        {"damaged-signature", noColon},
        {"no-header", good.mid(200)},
    };
    PrinterSimOptions opt;
    opt.dataDir = device().dev.dir;
    opt.seconds = 60;
    PrinterSimulator sim(opt);
    ASSERT_TRUE(sim.start());
    const QString tcp = QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort());
    for (const Case &c : cases) {
        const QString path = tmp.filePath(QLatin1String(c.name) + QStringLiteral(".txt"));
        writeAll(path, c.bytes);
        const CliRun run = Cli({QStringLiteral("verify"), path, QStringLiteral("--tcp"), tcp});
        // Each file must fail with exit code 1, the bad-file error and an unverified mark in the
        // output.
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.err.contains(QStringLiteral("Błędny plik lub brak dostępu"))) << c.name << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("(niezweryfikowany)"))) << c.name;
    }
    // No exchange reached the simulator, so every file was refused before the link was used.
    EXPECT_EQ(sim.exchanges(), 0u);
}

TEST(VerifyCli, FilesDailyReportsAndFoundDocumentsEndToEnd)
{
    QTemporaryDir tmp;
    PrinterSimOptions opt;
    opt.dataDir = device().dev.dir;
    opt.seconds = 60;
    PrinterSimulator sim(opt);
    ASSERT_TRUE(sim.start());
    const QStringList link{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort())};
    const QString changed = tmp.filePath(QStringLiteral("changed.txt"));
    QByteArray bytes = readAll(device().file(3));
    const TFileCheckData d = ReadFileCheckData(device().file(3));
    // Flipping bit 5 of a byte ten bytes into the printout data changes the file's content.
    const qsizetype at = d.header.PrintoutDataPos + 10;
    bytes[at] = char(bytes[at] ^ 0x20);
    writeAll(changed, bytes);

    CliRun run = Cli(QStringList{QStringLiteral("verify"), device().file(1), device().file(3)} + link);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outLines(), (QStringList{device().file(1) + QStringLiteral(": Weryfikacja pozytywna!"),
                                           device().file(3) + QStringLiteral(": Weryfikacja pozytywna!")}));

    // With the daily-report option only that report is checked, and it lies outside the changed
    // byte, so the run still succeeds.
    run = Cli(QStringList{QStringLiteral("--json"), QStringLiteral("verify"), device().file(1), changed,
                          QStringLiteral("--daily-report")} + link);
    EXPECT_EQ(run.exitCode, 0) << "the daily report of the changed file is untouched";
    // The check of the whole file refuses the changed copy: exit code 1, one JSON line per file,
    // and the negative message on the error stream.
    run = Cli(QStringList{QStringLiteral("--json"), QStringLiteral("verify"), device().file(1), changed} + link);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.outLines(),
              (QStringList{QStringLiteral("{\"file\":\"%1\",\"kind\":\"file\",\"verdict\":\"confirmed\"}").arg(device().file(1)),
                           QStringLiteral("{\"file\":\"%1\",\"kind\":\"file\",\"verdict\":\"refused\"}").arg(changed)}));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Weryfikacja negatywna!")));

    const GeneratedDocument *invoice = nullptr;
    // The loop keeps the last invoice that belongs to a report, so the check uses a document that
    // a report file holds.
    for (const GeneratedDocument &doc : device().dev.documents)
        if (doc.report > 0 && doc.kind == DocumentKind::Invoice)
            invoice = &doc;
    ASSERT_TRUE(invoice);
    run = Cli(QStringList{QStringLiteral("--json"), QStringLiteral("check-receipt"), device().file(invoice->report),
                          QStringLiteral("--printout"), QString::number(invoice->printoutNo)} + link);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\"kind\":\"invoice\",\"printout\":%1,\"verdict\":\"confirmed\"")
                                     .arg(invoice->printoutNo))) << run.out.toStdString();
    // A printout number that report 3 does not hold ends with exit code 1 and the not-found
    // message.
    run = Cli(QStringList{QStringLiteral("check-receipt"), device().file(3), QStringLiteral("--printout"),
                          QStringLiteral("99999")} + link);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Nie znaleziono paragonu spełniającego zadane kryteria")));
}
