// Generated electronic copies read back by the analysis readers: the receipt walk finds every
// document the generator printed, as it printed it, the search's filters find those made that
// way, and each file's daily report rebuilds the fiscal-memory records the simulator serves
// for that day.
#include "qtprint.h"
#include "simfixture.h"
#include "generator/generator.h"
#include "printer/printersim.h"

#include "analysis/dailyreportextractor.h"
#include "analysis/ecopytext.h"
#include "analysis/search.h"
#include "common/codepage.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "common/valuehelpers.h"
#include "document/printerconnection.h"
#include "printer/fprinter.h"
#include "reports/taxtext.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace velmor;
using namespace velmor::sim;

namespace {

int docType(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Invoice: return DOC_TYPE_INVOICE;
    case DocumentKind::PharmacyReceipt: return DOC_TYPE_PHARMACY_RECEIPT;
    case DocumentKind::PharmacyInvoice: return DOC_TYPE_PHARMACY_INVOICE;
    case DocumentKind::TicketReceipt: return DOC_TYPE_TICKET_RECEIPT;
    default: return DOC_TYPE_RECEIPT;
    }
}

// One reported document: its data and what the walk filled in.
struct Walked
{
    TRcpData data;
    TReceipt receipt;
    bool closed = false; // its summary came; a further hit starts the next document
};

QList<Walked> walk(TDailyReportExtractor &ex, const QString &file, const TSearchRec &search)
{
    QList<Walked> found;
    TReceipt work;
    const auto hit = [&](const TRcpData &d, int) {
        if (found.isEmpty() || found.last().closed)
            found << Walked{d, {}, false};
    };
    const auto summary = [&](TReceipt &r) {
        found.last().receipt = r;
        found.last().closed = true;
    };
    const TReceiptWalkResult result = ex.ExtractReceipt(search, file, summary, hit, work);
    EXPECT_FALSE(result.Incomplete) << file.toStdString();
    return found;
}

// Record amounts are texts, "12.50" from the fiscal memory, "12,5" from the e-copy readers.
Currency amount(const QByteArray &text)
{
    return MyStrToCurrDef(QString::fromLatin1(text), Currency(), TFormatSettings::polish());
}

int integer(const QByteArray &text)
{
    return StrToIntDef(QString::fromLatin1(text).trimmed());
}

// A rate as the reports tell it apart: unused, exempt, or the percentage.
QString rateKind(const QByteArray &rate)
{
    const QString r = QString::fromLatin1(rate);
    if (IsTaxUnused(r))
        return QStringLiteral("unused");
    if (IsTaxFree(r))
        return QStringLiteral("exempt");
    return amount(rate).toString(2);
}

struct DeviceCase
{
    const char *uniqueNo;
    int lineLen;
};

std::string caseName(const ::testing::TestParamInfo<DeviceCase> &info)
{
    return std::to_string(qstrlen(info.param.uniqueNo)) + "CharacterNumberWidth" + std::to_string(info.param.lineLen);
}

// A device with every feature the generator has: all document kinds every day, older files
// without attributes, RAM resets, a tax-rate change, currency changes, two cards and a cache.
class GeneratedECopy : public ::testing::TestWithParam<DeviceCase>
{
protected:
    void SetUp() override
    {
        GeneratorOptions o;
        o.uniqueNo = GetParam().uniqueNo;
        o.lineLen = GetParam().lineLen;
        o.reports = 7; // report 7 prints database changes
        o.receiptsPerDay = 12;
        o.olderVersionReports = 2;
        o.resets = 3;
        o.rateChanges = 1;
        o.currencyChanges = 3; // one on the day of the rate change
        o.seed = 5;
        dev = generateDevice(o, tmp.filePath(QStringLiteral("device")));
    }

    // The daily files and the cache (report 0).
    QList<std::pair<int, QString>> files() const
    {
        QList<std::pair<int, QString>> all;
        for (const GeneratedReport &r : dev.reports)
            all.append({r.number, dev.dir + QStringLiteral("ecopy/") + r.relativePath});
        all.append({0, dev.dir + QStringLiteral("ecopy/cache.txt")});
        return all;
    }

    QList<GeneratedDocument> documentsOf(int report) const
    {
        QList<GeneratedDocument> docs;
        for (const GeneratedDocument &d : dev.documents)
            if (d.report == report)
                docs << d;
        return docs;
    }

    // Printout numbers of the documents the search over all files reports (once each, a
    // document giving a row per hit), through the result table's cancelled filter.
    QList<int> found(const TSearchRec &search, TCancelledFilter filter = TCancelledFilter::ShowAll) const
    {
        QStringList paths;
        for (const auto &[report, file] : files())
            paths << file;
        TSearchResults results;
        const TSearchOutcome outcome = TReceiptSearch(TFormatSettings::polish()).Run(paths, search, results);
        EXPECT_TRUE(outcome.Errors.isEmpty() && outcome.Incomplete.isEmpty());
        results.SetCancelledFilter(filter);
        QList<int> numbers;
        for (const TSearchResultRow &row : results.Rows())
            if (numbers.isEmpty() || numbers.last() != row.PrintoutNo)
                numbers << row.PrintoutNo;
        return numbers;
    }

    QList<int> generated(const std::function<bool(const GeneratedDocument &)> &which) const
    {
        QList<int> numbers;
        for (const GeneratedDocument &d : dev.documents)
            if (which(d))
                numbers << d.printoutNo;
        return numbers;
    }

    QTemporaryDir tmp;
    GeneratedDevice dev;
};

void expectAsPrinted(const Walked &w, const GeneratedDocument &d, const QByteArray &uniqueNo)
{
    const TReceipt &r = w.receipt;
    const bool cancelled = d.kind == DocumentKind::CancelledReceipt;
    EXPECT_EQ(w.data.PrintoutNumber, d.printoutNo);
    EXPECT_EQ(r.PrintoutNo, d.printoutNo);
    EXPECT_EQ(w.data.DocType, docType(d.kind));
    EXPECT_EQ(w.data.DocumentNumber, d.number);
    EXPECT_EQ(w.data.Date, d.when);
    EXPECT_LT(w.data.FirstLine, w.data.LastLine);
    // A cancelled receipt prints no totals.
    EXPECT_EQ(r.Total, cancelled ? Currency() : d.total);
    EXPECT_EQ(r.TotalTax, cancelled ? Currency() : d.totalTax);
    EXPECT_EQ(QString(r.TaxPayerId).remove(QLatin1Char('-')), QString::fromLatin1(d.buyerNip));
    EXPECT_EQ(r.HasStorno, d.storno);
    EXPECT_EQ(r.HasDiscount, d.discount);
    EXPECT_EQ(r.UniqueNo, QString::fromLatin1(uniqueNo));
    EXPECT_EQ(r.Hash, QString::fromLatin1(d.hash));
    EXPECT_EQ(r.SaleWithoutTax, d.saleWithoutTax);
    if (d.kind == DocumentKind::Invoice || d.kind == DocumentKind::PharmacyInvoice) {
        EXPECT_EQ(r.SaleDate, d.when.datePart());
    }

    // The rate summary lines add up to the document.
    Currency sale, tax;
    for (std::size_t k = 0; k < 7; ++k) {
        sale += r.SaleInPTU[k];
        tax += r.Taxes[k];
    }
    EXPECT_EQ(sale, cancelled ? Currency() : d.total - d.saleWithoutTax);
    EXPECT_EQ(tax, r.TotalTax);

    QStringList sold;
    Currency itemTotal;
    for (const TReceiptItem &item : r.ItemList()) {
        if (!item.Storno)
            sold << item.Name;
        itemTotal += item.Total;
    }
    EXPECT_EQ(sold, d.itemNames);
    // Discounts are spread over the items and a voided item counts against its sale.
    EXPECT_EQ(itemTotal, d.total - d.saleWithoutTax);
}

void expectSameRates(const RFMRecord &got, const RFMRecord &served)
{
    for (std::size_t k = 0; k < 7; ++k)
        EXPECT_EQ(rateKind(got.PTU[k]), rateKind(served.PTU[k])) << "letter " << k;
}

// The daily report's figures. The printed report gives receipts and invoices together in
// its totals, the fiscal memory keeps them apart.
void expectSameDailyReport(const RFMRecord &got, const RFMRecord &served)
{
    EXPECT_TRUE(IsDailyReportType(got.RecordType));
    EXPECT_EQ(integer(got.ReportNumber), integer(served.ReportNumber));
    EXPECT_EQ(got.Date, served.Date);
    expectSameRates(got, served);
    for (std::size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(amount(got.Total[k]), amount(served.Total[k]));
        EXPECT_EQ(amount(got.TotalInvoice[k]), amount(served.TotalInvoice[k]));
        EXPECT_EQ(amount(got.TotalPTU[k]), amount(served.TotalPTU[k]));
        EXPECT_EQ(amount(got.TotalInvoicePTU[k]), amount(served.TotalInvoicePTU[k]));
    }
    EXPECT_EQ(amount(got.TotalSale), amount(served.TotalSale) + amount(served.TotalInvoiceSale));
    EXPECT_EQ(amount(got.TotalTax), amount(served.TotalTax) + amount(served.TotalInvoiceTax));
    EXPECT_EQ(amount(got.TotalSaleFromBegin),
              amount(served.TotalSaleFromBegin) + amount(served.TotalInvoiceSaleFromBegin));
    EXPECT_EQ(amount(got.TotalTaxFromBegin),
              amount(served.TotalTaxFromBegin) + amount(served.TotalInvoiceTaxFromBegin));
    EXPECT_EQ(integer(got.ReceiptCount), integer(served.ReceiptCount));
    EXPECT_EQ(integer(got.InvoiceCount), integer(served.InvoiceCount));
    EXPECT_EQ(integer(got.CancelledReceiptCount), integer(served.CancelledReceiptCount));
    EXPECT_EQ(amount(got.CancelledReceiptTotal), amount(served.CancelledReceiptTotal));
    EXPECT_EQ(integer(got.DBChangeCount), integer(served.DBChangeCount));
    EXPECT_EQ(got.FirstSale, served.FirstSale);
    EXPECT_EQ(got.LastSale, served.LastSale);
    EXPECT_EQ(got.ECopyCRC, served.ECopyCRC);
}

// The printed reset gives its reason as a word, the fiscal memory as a code.
void expectSameReset(const RFMRecord &got, const RFMRecord &served)
{
    EXPECT_EQ(got.ResetType, served.ResetType);
    EXPECT_EQ(got.SaleAfterReset, served.SaleAfterReset);
    EXPECT_EQ(got.Date, served.Date);
    EXPECT_EQ(integer(got.ResetNumber), integer(served.ResetNumber));
    EXPECT_EQ(fromCp1250(got.ResetReason),
              served.ResetReason == "2" ? QStringLiteral("Zewnętrzne") : QStringLiteral("Wewnętrzne"));
    EXPECT_EQ(got.ResetDBCount, served.ResetDBCount);
}

void expectSameRecord(const RFMRecord &got, const RFMRecord &served)
{
    SCOPED_TRACE(served.RecordType);
    switch (served.RecordType) {
    case fmrtPTUChange:
        EXPECT_EQ(got.RecordType, fmrtPTUChange);
        // The e-copy tells only the day of a rate change: that of the report after it.
        EXPECT_EQ(got.Date.datePart(), served.Date.datePart());
        expectSameRates(got, served);
        break;
    case fmrtCurrencyChange:
    case fmrtFirstCurrencySet:
        EXPECT_EQ(got.RecordType, served.RecordType);
        EXPECT_EQ(got.Date, served.Date);
        EXPECT_EQ(got.Currency.Name, served.Currency.Name);
        EXPECT_EQ(got.Currency.RecordDate, served.Date);
        break;
    case fmrtRAMReset2013:
        EXPECT_EQ(got.RecordType, fmrtRAMReset2013);
        expectSameReset(got, served);
        break;
    default:
        expectSameDailyReport(got, served);
        break;
    }
}

// Each file's daily report, rebuilt into records, gives the records the simulator serves from
// the end of the previous daily report up to this one's: the first file the first rates, later
// ones the rate changes, currency changes and RAM resets before their report.
void expectRecordsAsServed(const GeneratedDevice &dev)
{
    const QList<RFMRecord> served = test::ServedFMRecords(dev.dir);
    ASSERT_EQ(served.size(), dev.records.size());
    qsizetype next = 0;
    for (const GeneratedReport &rep : dev.reports) {
        SCOPED_TRACE(rep.number);
        QList<RFMRecord> rebuilt;
        TDailyReportExtractor ex([&rebuilt](const RFMRecord &r) { rebuilt << r; }, TFormatSettings::polish());
        const QString file = dev.dir + QStringLiteral("ecopy/") + rep.relativePath;
        const RFMRecord returned = ex.Parse(file, rep.number == 1);
        ASSERT_FALSE(rebuilt.isEmpty());
        EXPECT_EQ(rebuilt.last(), returned);
        EXPECT_EQ(integer(returned.ReportPrintoutNo), rep.lastPrintout);
        for (const RFMRecord &r : std::as_const(rebuilt)) {
            ASSERT_LT(next, served.size());
            expectSameRecord(r, served[next++]);
        }
        EXPECT_TRUE(IsDailyReportType(served[next - 1].RecordType));
        if (rep.number == 1) {
            EXPECT_EQ(returned.FiscalizationDate, served.first().Date);
        }
        EXPECT_EQ(ex.ExtractSerialNumber(file), QString::fromLatin1(dev.uniqueNo));
        EXPECT_EQ(ex.ExtractDailyHashNumber(file), QString::fromLatin1(rep.hash));
    }
    EXPECT_EQ(next, served.size());
}

// The file's picture lines as the preview forms them: each the generator's three-row logo.
int pictures(const QString &file)
{
    QStringList lines = TDailyReportExtractor::FilterECopyFile(file, true, false);
    FormatPictures(lines);
    int count = 0;
    for (const QString &line : std::as_const(lines)) {
        if (!IsPictureInLine(line))
            continue;
        ++count;
        const TMonoPicture picture = DecodePictureLine(line);
        EXPECT_EQ(picture.Width, 64);
        EXPECT_EQ(picture.Height, 3);
        if (picture.Height == 3 && picture.Width == 64) {
            EXPECT_FALSE(picture.Rows[0][0]);
            EXPECT_TRUE(picture.Rows[0][4]);
            EXPECT_TRUE(picture.Rows[1][0]);
        }
    }
    return count;
}

} // namespace

TEST_P(GeneratedECopy, EveryDocumentIsFoundAsPrinted)
{
    TDailyReportExtractor ex({}, TFormatSettings::polish());
    std::map<int, int> perType, generatedPerType;
    for (const auto &[report, file] : files()) {
        SCOPED_TRACE(file.toStdString());
        const QList<Walked> walked = walk(ex, file, TSearchRec());
        const QList<GeneratedDocument> docs = documentsOf(report);
        ASSERT_EQ(walked.size(), docs.size());
        EXPECT_EQ(pictures(file), std::count_if(docs.begin(), docs.end(), [](const auto &d) { return d.picture; }));
        for (int i = 0; i < docs.size(); ++i) {
            SCOPED_TRACE(docs[i].printoutNo);
            expectAsPrinted(walked[i], docs[i], dev.uniqueNo);
            ++perType[walked[i].data.DocType];
            ++generatedPerType[docType(docs[i].kind)];
        }
    }
    EXPECT_EQ(perType, generatedPerType);
    EXPECT_EQ(perType.size(), 5u); // every kind
}

TEST_P(GeneratedECopy, FiltersFindExactlyTheDocumentsMadeThatWay)
{
    TSearchRec storno, discount, nip;
    storno.HasStorno = true;
    discount.HasDiscount = true;
    nip.TaxPayerId = true;
    const QList<int> stornos = generated([](const GeneratedDocument &d) { return d.storno; });
    const QList<int> discounts = generated([](const GeneratedDocument &d) { return d.discount; });
    const QList<int> buyers = generated([](const GeneratedDocument &d) { return !d.buyerNip.isEmpty(); });
    ASSERT_FALSE(stornos.isEmpty());
    ASSERT_FALSE(discounts.isEmpty());
    ASSERT_FALSE(buyers.isEmpty());
    EXPECT_EQ(found(storno), stornos);
    EXPECT_EQ(found(discount), discounts);
    EXPECT_EQ(found(nip), buyers);

    const auto isCancelled = [](const GeneratedDocument &d) { return d.kind == DocumentKind::CancelledReceipt; };
    ASSERT_FALSE(generated(isCancelled).isEmpty());
    EXPECT_EQ(found(TSearchRec(), TCancelledFilter::OnlyCancelled), generated(isCancelled));
    EXPECT_EQ(found(TSearchRec(), TCancelledFilter::HideCancelled),
              generated([&](const GeneratedDocument &d) { return !isCancelled(d); }));

    for (int type : {DOC_TYPE_RECEIPT, DOC_TYPE_INVOICE, DOC_TYPE_PHARMACY_RECEIPT, DOC_TYPE_TICKET_RECEIPT,
                     DOC_TYPE_PHARMACY_INVOICE, DOC_TYPE_ALL_RECEIPTS_, DOC_TYPE_ALL_INVOICES}) {
        TSearchRec byType;
        byType.DocumentType = type;
        EXPECT_EQ(found(byType), generated([type](const GeneratedDocument &d) { return docType(d.kind) & type; }))
            << type;
    }
}

TEST_P(GeneratedECopy, DailyReportsRebuildTheServedRecords)
{
    expectRecordsAsServed(dev);
}

// More events than reports: a rate change due before the first report, several currency
// changes and resets on one day.
TEST(GeneratedECopyEvents, CrowdedEventsRebuildTheServedRecords)
{
    QTemporaryDir tmp;
    GeneratorOptions o;
    o.reports = 3;
    o.receiptsPerDay = 2;
    o.rateChanges = 3;
    o.currencyChanges = 4;
    o.resets = 5;
    const GeneratedDevice dev = generateDevice(o, tmp.path());
    expectRecordsAsServed(dev);
}

INSTANTIATE_TEST_SUITE_P(Devices, GeneratedECopy,
                         ::testing::Values(DeviceCase{"ABC12345678", 40}, DeviceCase{"ABC1234567890", 48}), caseName);
