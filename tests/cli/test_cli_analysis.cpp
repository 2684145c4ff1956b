// velmor-cli search, export, inventory, records and show, run as the real program on a small
// memory-card folder (two daily files: receipts with storno, a cancelled one, a buyer's tax
// number, Polish letters, the attribute prefix and a hidden line in the second), and on
// generated electronic copy checked against what the generator printed.
#include "generator/generator.h"

#include "programrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace {

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    // A failed open adds a non-fatal failure naming the path, and the empty result then makes any
    // byte comparison against an expected file fail as well.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

// Each non-empty output line is parsed as one JSON object. A line that is not JSON adds a failure
// and still adds an (empty) object, so the list length stays one per printed line, which the
// row-count checks depend on.
QList<QJsonObject> JsonLines(const QString &out)
{
    QList<QJsonObject> objects;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error;
        objects << QJsonDocument::fromJson(line.toUtf8(), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << qPrintable(line);
    }
    return objects;
}

// Each test gets a fresh temporary copy of the card folder, so tests that overwrite a daily file
// or write export files beside it do not affect the others.
class CliAnalysisTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString card;

    void SetUp() override
    {
        card = tmp.filePath(QStringLiteral("ABC12345.678"));
        const QString source = QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678");
        // Every file under the source tree is copied to the same relative place under the copy,
        // e.g. source + "/0001/0002.txt" becomes card + "/0001/0002.txt". The subfolder is made
        // first because QFile::copy does not create folders.
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = card + from.mid(source.size());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
            ASSERT_TRUE(QFile::copy(from, to));
        }
    }

    // The temporary card path differs on every run, so it is replaced by "<CARD>" before output is
    // compared with the fixed expected texts.
    QString Placeholders(QString text) const { return text.replace(card, QStringLiteral("<CARD>")); }

    // Returns the PrintoutNo of every JSON row in output order, repeats kept, because one document
    // gives a row per matching line. In the criteria table "--item woda" yields 2 twice for that
    // reason.
    QList<int> Printouts(const QStringList &criteria)
    {
        const CliRun r = Cli(QStringList{QStringLiteral("--json"), QStringLiteral("search"), card} + criteria);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
        QList<int> numbers;
        for (const QJsonObject &o : JsonLines(r.out))
            numbers << o.value(QStringLiteral("PrintoutNo")).toInt();
        return numbers;
    }
};

} // namespace

TEST_F(CliAnalysisTest, SearchRowsOfACardFolder)
{
    const CliRun r = Cli({QStringLiteral("search"), card});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // The plain text rows, with the path masked, must equal the stored expected file exactly, and
    // nothing may go to stderr.
    EXPECT_EQ(Placeholders(r.out).toStdString(), Expected(QStringLiteral("search_rows.txt")).toStdString());
    EXPECT_TRUE(r.err.isEmpty()) << qPrintable(r.err);
}

TEST_F(CliAnalysisTest, JsonRowsCarryTheTableFields)
{
    // The search text has a Polish letter, so this also checks that non-ASCII criteria reach the
    // program and match.
    const CliRun r = Cli({QStringLiteral("search"), card, QStringLiteral("--text"), QStringLiteral("Jabłka"),
                          QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QList<QJsonObject> rows = JsonLines(r.out);
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject &o = rows.first();
    EXPECT_EQ(o.value(QStringLiteral("PrintoutNo")).toInt(), 4);
    EXPECT_EQ(o.value(QStringLiteral("RCPNo")).toInt(), 3);
    EXPECT_EQ(o.value(QStringLiteral("DocumentType")).toInt(), 1);
    EXPECT_EQ(o.value(QStringLiteral("Type")).toString(), QStringLiteral("Paragon"));
    EXPECT_EQ(o.value(QStringLiteral("Date")).toString(), QStringLiteral("2014-01-03T10:00:00"));
    EXPECT_EQ(o.value(QStringLiteral("File")).toString(), card + QStringLiteral("/0001/0002.txt"));
    // Only the order of the three line numbers is fixed: StartLine below Line, and Line below
    // EndLine.
    EXPECT_LT(o.value(QStringLiteral("StartLine")).toInt(), o.value(QStringLiteral("Line")).toInt());
    EXPECT_LT(o.value(QStringLiteral("Line")).toInt(), o.value(QStringLiteral("EndLine")).toInt());
}

TEST_F(CliAnalysisTest, CriteriaOptions)
{
    // Each case lists the printout numbers expected in output order for the small card folder.
    // "4-" is open above and gives 4, 5, 6, while "-2" is open below and gives 1, 2. "woda:C"
    // matches nothing. With --all-items a document must hold both items, which leaves only 6.
    // "--hide-cancelled" drops 5, the one "--only-cancelled" finds.
    const struct
    {
        QStringList criteria;
        QList<int> printouts;
    } cases[] = {
        {{QStringLiteral("--printout"), QStringLiteral("4-")}, {4, 5, 6}},
        {{QStringLiteral("--printout"), QStringLiteral("-2")}, {1, 2}},
        {{QStringLiteral("--doc"), QStringLiteral("2-3")}, {2, 4}},
        {{QStringLiteral("--type"), QStringLiteral("13"), QStringLiteral("--ptu"), QStringLiteral("B")}, {2}},
        {{QStringLiteral("--from"), QStringLiteral("2014-01-03T10:15"), QStringLiteral("--to"),
          QStringLiteral("2014-01-03T11:00")},
         {5}},
        {{QStringLiteral("--to"), QStringLiteral("2014-01-02")}, {1, 2}},
        {{QStringLiteral("--item"), QStringLiteral("woda")}, {1, 2, 2, 6}},
        {{QStringLiteral("--item"), QStringLiteral("woda:a"), QStringLiteral("--item"), QStringLiteral("masło"),
          QStringLiteral("--all-items")},
         {6}},
        {{QStringLiteral("--item"), QStringLiteral("woda:C")}, {}},
        {{QStringLiteral("--storno")}, {2}},
        {{QStringLiteral("--nip")}, {4}},
        {{QStringLiteral("--hide-cancelled")}, {1, 2, 4, 6}},
        {{QStringLiteral("--only-cancelled")}, {5}},
    };
    // The failure message carries the criteria joined by spaces, so a failing case can be told
    // apart.
    for (const auto &c : cases)
        EXPECT_EQ(Printouts(c.criteria), c.printouts) << qPrintable(c.criteria.join(QLatin1Char(' ')));
}

TEST_F(CliAnalysisTest, ShowPrintsEachFoundDocumentOnce)
{
    // The item and the single-printout range select only printout 2. The name of the test and its
    // expected file hold that the document is shown once even though it gives two rows.
    const CliRun r = Cli({QStringLiteral("search"), card, QStringLiteral("--item"), QStringLiteral("woda"),
                          QStringLiteral("--printout"), QStringLiteral("2-2"), QStringLiteral("--show")});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(Placeholders(r.out).toStdString(), Expected(QStringLiteral("search_show.txt")).toStdString());

    // An empty result is not an error: exit code 0, nothing on stdout, and the "not found" message
    // on stderr.
    const CliRun none = Cli({QStringLiteral("search"), card, QStringLiteral("--type"), QStringLiteral("18")});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(none.err, QStringLiteral("Nie znaleziono faktur spełniających zadane kryteria\n"));
}

TEST_F(CliAnalysisTest, ExportFileAsWritten)
{
    const QString out = tmp.filePath(QStringLiteral("eksport.csv"));
    // With cancelled documents hidden, the export holds the four documents 1, 2, 4 and 6 seen in
    // the criteria table. The file is compared byte for byte, so its encoding, separators and line
    // endings all count.
    const CliRun r = Cli({QStringLiteral("export"), card, QStringLiteral("--hide-cancelled"), QStringLiteral("--output"), out});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, QStringLiteral("Zapisano plik %1 (dokumenty: 4)\n").arg(out));
    EXPECT_EQ(ReadBytes(out), ReadBytes(QStringLiteral(VELMOR_TEST_DATA "/export_expected.csv")));
}

TEST_F(CliAnalysisTest, InventoryListAndCsv)
{
    const CliRun list = Cli({QStringLiteral("inventory"), card});
    EXPECT_EQ(list.exitCode, 0) << qPrintable(list.err);
    EXPECT_EQ(list.out.toStdString(), Expected(QStringLiteral("inventory_list.txt")).toStdString());

    // The "towary" subfolder does not exist before the run, so exit code 0 here requires the
    // command to create it for the output file.
    const QString out = tmp.filePath(QStringLiteral("towary/inventory.csv"));
    const CliRun csv = Cli({QStringLiteral("--json"), QStringLiteral("inventory"), card, QStringLiteral("--output"), out});
    EXPECT_EQ(csv.exitCode, 0) << qPrintable(csv.err);
    // With --json and --output, stdout carries one summary line whose Goods count (5) is checked,
    // while the rows go to the CSV.
    const QList<QJsonObject> saved = JsonLines(csv.out);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(QStringLiteral("Goods")).toInt(), 5);
    EXPECT_EQ(ReadBytes(out), ReadBytes(QStringLiteral(VELMOR_TEST_DATA "/inventory_expected.csv")));

    // Only cancelled documents remain, so there are no goods, and this is reported on stderr with
    // exit code 0.
    const CliRun empty = Cli({QStringLiteral("inventory"), card, QStringLiteral("--only-cancelled")});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.err, QStringLiteral("Brak danych\n"));
}

TEST_F(CliAnalysisTest, ShowPreviewAndRawText)
{
    const QString file = card + QStringLiteral("/0001/0002.txt");
    // The preview drops the line prefixes, the hidden line and the "¤" mark that the raw text
    // carries. The raw run below shows that all three are in the file, so their absence in the
    // preview is not just missing data.
    const CliRun preview = Cli({QStringLiteral("show"), file});
    EXPECT_EQ(preview.exitCode, 0);
    EXPECT_FALSE(preview.out.contains(QStringLiteral("00000000")));
    EXPECT_FALSE(preview.out.contains(QStringLiteral("ukryta linia")));
    EXPECT_FALSE(preview.out.contains(QChar(0x00A4))); // "¤" cleaned
    EXPECT_TRUE(preview.out.contains(QStringLiteral("    P A R A G O N   F I S K A L N Y")));

    const CliRun raw = Cli({QStringLiteral("show"), file, QStringLiteral("--raw")});
    EXPECT_EQ(raw.exitCode, 0);
    EXPECT_TRUE(raw.out.contains(QStringLiteral("40000000ukryta linia")));
    EXPECT_TRUE(raw.out.contains(QStringLiteral("00000000\u00A4   P A R A G O N")));
}

TEST(CliRecords, RecordsOfOneDailyFile)
{
    const QString file = QStringLiteral(VELMOR_TEST_DATA "/records_input.txt");
    // The text output of one daily file must equal the stored expected records.
    const CliRun r = Cli({QStringLiteral("records"), file});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out.toStdString(), Expected(QStringLiteral("records_expected.txt")).toStdString());

    // The first file of a set also reports its rates as a rate change.
    const CliRun json = Cli({QStringLiteral("records"), file, QStringLiteral("--first"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 0) << qPrintable(json.err);
    const QList<QJsonObject> records = JsonLines(json.out);
    // With --first the file yields two records. The rate change comes first and is not flagged as
    // Returned, and the daily report numbered 0002 follows with Returned true.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).value(QStringLiteral("RecordType")).toString(), QStringLiteral("fmrtPTUChange"));
    EXPECT_EQ(records.at(0).value(QStringLiteral("Status.PTUStat")).toObject().value(QStringLiteral("G")).toString(),
              QStringLiteral("99,99"));
    EXPECT_FALSE(records.at(0).value(QStringLiteral("Returned")).toBool());
    EXPECT_EQ(records.at(1).value(QStringLiteral("RecordType")).toString(), QStringLiteral("fmrtNewDailyReport"));
    EXPECT_EQ(records.at(1).value(QStringLiteral("ReportNumber")).toString(), QStringLiteral("0002"));
    EXPECT_TRUE(records.at(1).value(QStringLiteral("Returned")).toBool());
}

TEST_F(CliAnalysisTest, ErrorsAndExitCodes)
{
    const QString missing = tmp.filePath(QStringLiteral("brak"));
    const QString search = QStringLiteral("search");
    // Argument and usage errors end with exit code 2. Failures found while working (missing
    // folder, unwritable output, wrong file format, unopenable file) end with 1. Only a part of
    // stderr is checked, so the rest of each message may change.
    const struct
    {
        QStringList args;
        int exitCode;
        QString message; // part of stderr
    } cases[] = {
        {{search}, 2, QStringLiteral("Brak katalogu.")},
        {{search, card, QStringLiteral("--type"), QStringLiteral("3")}, 2, QStringLiteral("Nieznany typ dokumentu: 3")},
        {{search, card, QStringLiteral("--printout"), QStringLiteral("a-b")}, 2, QStringLiteral("Zakres numerów")},
        {{search, card, QStringLiteral("--from"), QStringLiteral("2014-13-01")}, 2, QStringLiteral("Data ma postać")},
        {{search, card, QStringLiteral("--hide-cancelled"), QStringLiteral("--only-cancelled")}, 2,
         QStringLiteral("wykluczają się")},
        {{search, card, QStringLiteral("--text")}, 2, QStringLiteral("Brak wartości opcji --text")},
        {{search, card, QStringLiteral("--output"), QStringLiteral("x.csv")}, 2, QStringLiteral("Nieznana opcja: --output")},
        {{QStringLiteral("export"), card}, 2, QStringLiteral("Brak opcji --output")},
        {{QStringLiteral("export"), card, QStringLiteral("--show")}, 2, QStringLiteral("Nieznana opcja: --show")},
        {{QStringLiteral("records")}, 2, QStringLiteral("Użycie")},
        {{search, missing}, 1, QStringLiteral("nie istnieje")},
        {{QStringLiteral("export"), card, QStringLiteral("--output"), missing + QStringLiteral("/x.csv")}, 1,
         QStringLiteral("Błąd zapisu pliku")},
        {{QStringLiteral("records"), card + QStringLiteral("/0001/0001.txt")}, 1, QStringLiteral("Błędny format pliku")},
        {{QStringLiteral("records"), missing}, 1, QStringLiteral("Nie można otworzyć pliku")},
    };
    // The arguments are printed with a failing exit code, and stderr with a failing message.
    for (const auto &c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << qPrintable(c.args.join(QLatin1Char(' ')));
        EXPECT_TRUE(r.err.contains(c.message)) << qPrintable(r.err);
    }
}

TEST_F(CliAnalysisTest, UnreadableFileIsNamedAndTheOthersSearched)
{
    // A damaged daily file in the middle of the folder.
    ASSERT_TRUE(QFile::copy(card + QStringLiteral("/0001/0002.txt"), card + QStringLiteral("/0001/0003.txt")));
    // The good second daily file was first saved as 0003.txt, so its documents remain searchable.
    // The original is then overwritten with a header line and garbage.
    QFile damaged(card + QStringLiteral("/0001/0002.txt"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("Plik: 0002.txt\r\nbzdura\r\n");
    damaged.close();

    // Search goes on past the unreadable file and returns the 5 rows of the readable ones. The
    // exit code is still 1, the damaged file is named with native separators, and a count of
    // unreadable files is given.
    const CliRun r = Cli({QStringLiteral("--json"), QStringLiteral("search"), card});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(JsonLines(r.out).size(), 5); // the two good files
    EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(damaged.fileName()) + QStringLiteral(": "))) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nieodczytane pliki: 1"))) << qPrintable(r.err);
}

namespace {

// A week of generated electronic copy (every document kind, older files without attributes,
// a reset, a rate change and a currency change) as a memory card holds it.
class CliGeneratedTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    velmor::sim::GeneratedDevice device;
    QList<velmor::sim::GeneratedDocument> documents; // those of the daily files
    QString card;

    // Seven daily reports of nine receipts each, two of them in the older format, with one reset,
    // one rate change and one currency change. This gives more than fifty documents of every kind.
    void SetUp() override
    {
        velmor::sim::GeneratorOptions o;
        o.reports = 7;
        o.receiptsPerDay = 9;
        o.olderVersionReports = 2;
        o.resets = 1;
        o.rateChanges = 1;
        o.currencyChanges = 1;
        device = velmor::sim::generateDevice(o, tmp.filePath(QStringLiteral("gen")));
        card = tmp.filePath(QStringLiteral("ABC12345.678"));
        // The generated electronic copy is moved under the card name so the program sees a
        // memory-card folder. Only documents with a nonzero report are kept, since those are the
        // ones in daily files that search reads.
        ASSERT_TRUE(QDir().rename(device.dir + QStringLiteral("ecopy"), card));
        for (const auto &d : device.documents)
            if (d.report != 0)
                documents << d;
    }

    // Each listed kind maps to one bit (1, 2, 4, 8, 16), so a --type value acts as a mask. For
    // example 18 = 2 | 16 selects invoices and pharmacy invoices, and every other kind, cancelled
    // receipts included, counts as 1.
    static int TypeOf(velmor::sim::DocumentKind kind)
    {
        using K = velmor::sim::DocumentKind;
        switch (kind) {
        case K::Invoice:
            return 2;
        case K::PharmacyReceipt:
            return 4;
        case K::TicketReceipt:
            return 8;
        case K::PharmacyInvoice:
            return 16;
        default:
            return 1;
        }
    }

    // The printout numbers of the found rows, each once.
    QList<int> FoundPrintouts(const QStringList &criteria)
    {
        // Only consecutive repeats are dropped, e.g. rows 3, 3, 7 become 3, 7. This keeps one
        // number per document as long as the rows of one document come together.
        const CliRun r = Cli(QStringList{QStringLiteral("--json"), QStringLiteral("search"), card} + criteria);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
        QList<int> numbers;
        for (const QJsonObject &o : JsonLines(r.out))
            if (numbers.isEmpty() || numbers.last() != o.value(QStringLiteral("PrintoutNo")).toInt())
                numbers << o.value(QStringLiteral("PrintoutNo")).toInt();
        return numbers;
    }

    // Builds the expected printout list from the generator's own record, in the same order as the
    // search output, for comparison with FoundPrintouts.
    QList<int> Printouts(const std::function<bool(const velmor::sim::GeneratedDocument &)> &which) const
    {
        QList<int> numbers;
        for (const auto &d : documents)
            if (which(d))
                numbers << d.printoutNo;
        return numbers;
    }
};

} // namespace

TEST_F(CliGeneratedTest, EveryGeneratedDocumentIsFoundAsPrinted)
{
    // More than fifty documents makes the one-to-one comparison meaningful. Rows and documents are
    // paired by position, so search must list them in the order the generator wrote them.
    ASSERT_GT(documents.size(), 50);
    const CliRun r = Cli({QStringLiteral("--json"), QStringLiteral("search"), card});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.isEmpty()) << qPrintable(r.err);
    const QList<QJsonObject> rows = JsonLines(r.out);
    ASSERT_EQ(rows.size(), documents.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &d = documents.at(i);
        const QJsonObject &o = rows.at(i);
        EXPECT_EQ(o.value(QStringLiteral("PrintoutNo")).toInt(), d.printoutNo);
        EXPECT_EQ(o.value(QStringLiteral("RCPNo")).toInt(), d.number) << d.printoutNo;
        EXPECT_EQ(o.value(QStringLiteral("DocumentType")).toInt(), TypeOf(d.kind)) << d.printoutNo;
        EXPECT_EQ(o.value(QStringLiteral("Date")).toString(), d.when.toQDateTime().toString(Qt::ISODate)) << d.printoutNo;
    }

    using Doc = velmor::sim::GeneratedDocument;
    EXPECT_EQ(FoundPrintouts({QStringLiteral("--storno")}), Printouts([](const Doc &d) { return d.storno; }));
    EXPECT_EQ(FoundPrintouts({QStringLiteral("--nip")}), Printouts([](const Doc &d) { return !d.buyerNip.isEmpty(); }));
    EXPECT_EQ(FoundPrintouts({QStringLiteral("--only-cancelled")}),
              Printouts([](const Doc &d) { return d.kind == velmor::sim::DocumentKind::CancelledReceipt; }));
    // TypeOf(kind) & 18 is nonzero only for Invoice (2) and PharmacyInvoice (16), matching the
    // mask the program receives.
    EXPECT_EQ(FoundPrintouts({QStringLiteral("--type"), QStringLiteral("18")}),
              Printouts([](const Doc &d) { return TypeOf(d.kind) & 18; }));
}

TEST_F(CliGeneratedTest, ExportTotalsAgreeWithThePrintedDocuments)
{
    const QString out = tmp.filePath(QStringLiteral("eksport.csv"));
    const CliRun r = Cli({QStringLiteral("export"), card, QStringLiteral("--output"), out});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // The export is split on CRLF. The first line is a header, hence documents + 1 lines and field
    // lists taken from line i + 1. Latin-1 decoding is enough because only numbers and quotes are
    // compared.
    const QStringList lines = QString::fromLatin1(ReadBytes(out)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), documents.size() + 1);
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const auto &d = documents.at(i);
        const QStringList fields = lines.at(i + 1).split(QLatin1Char(';'));
        ASSERT_EQ(fields.size(), 29);
        SCOPED_TRACE(d.printoutNo);
        EXPECT_EQ(fields.at(2), QStringLiteral("\"%1\"").arg(d.number));
        // Dashes are removed from the exported tax number before comparison. A document without a
        // buyer number must give an empty quoted field.
        EXPECT_EQ(QString(fields.at(3)).remove(QLatin1Char('-')), QStringLiteral("\"%1\"").arg(QString::fromLatin1(d.buyerNip)));
        // A cancelled receipt prints no totals.
        const bool cancelled = d.kind == velmor::sim::DocumentKind::CancelledReceipt;
        // Amounts are quoted, with two decimals and a comma. A cancelled receipt is expected to
        // show a default (zero) Currency instead of its generated total.
        const auto amount = [&](velmor::Currency c) {
            return QStringLiteral("\"%1\"").arg((cancelled ? velmor::Currency() : c).toString(2, QLatin1Char(',')));
        };
        EXPECT_EQ(fields.at(4), amount(d.total));
        EXPECT_EQ(fields.at(6), amount(d.totalTax));
    }
}

TEST_F(CliGeneratedTest, InventoryAndRecordsOfGeneratedFiles)
{
    const CliRun inventory = Cli({QStringLiteral("--json"), QStringLiteral("inventory"), card});
    ASSERT_EQ(inventory.exitCode, 0) << qPrintable(inventory.err);
    QStringList names;
    // Every item name of every non-cancelled document must appear in the inventory. Cancelled ones
    // are skipped because their goods were not sold.
    for (const QJsonObject &o : JsonLines(inventory.out))
        names << o.value(QStringLiteral("Name")).toString();
    for (const auto &d : documents)
        if (d.kind != velmor::sim::DocumentKind::CancelledReceipt) {
            for (const QString &name : d.itemNames)
                EXPECT_TRUE(names.contains(name)) << qPrintable(name);
        }

    // The daily report of every file gives the report the fiscal memory holds.
    for (const auto &report : device.reports) {
        // The last record of each daily file is taken as that day's report. It must be marked
        // Returned and agree with the generator's report number and total sale.
        const CliRun r = Cli({QStringLiteral("records"), card + QLatin1Char('/') + report.relativePath,
                              QStringLiteral("--json")});
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
        const QList<QJsonObject> records = JsonLines(r.out);
        ASSERT_FALSE(records.isEmpty());
        const QJsonObject &daily = records.last();
        EXPECT_TRUE(daily.value(QStringLiteral("Returned")).toBool());
        EXPECT_EQ(daily.value(QStringLiteral("ReportNumber")).toString().toInt(), report.number);
        EXPECT_EQ(daily.value(QStringLiteral("TotalSale")).toString(), report.totalSale.toString(2));
    }
}
