/*
 * Generates a simulated fiscal printer's device folder from GeneratorOptions. DeviceWriter walks
 * the reports day by day: it prints the day's rate change, its documents and its daily report onto
 * one Page, writes that page as the day's daily file under ecopy/, and adds fiscal-memory records
 * (rates, currency, resets, daily reports) to the device. It then writes the card files and
 * optionally the cache. Till carries numbering, rates, currency and the random generator across
 * days, Ledger carries lifetime sums, and a fresh Day holds one day's. generateDevice finally
 * writes each record as a numbered file under fm/, then device.ini and verify.txt.
 */
#include "generator.h"

#include "checktable.h"
#include "ecopyfiles.h"
#include "printouts.h"

#include "archive/archivelayout.h"
#include "archive/idfile.h"
#include "common/valuehelpers.h"
#include "document/printermodels.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace velmor::sim {

using namespace detail;

namespace {

// Plain writes: this is test material, not the archive, and thousands of synced saves would
// make a large device slow to generate.
void writeFile(const QString &path, const QByteArray &data)
{
    // Parent folders are created first, so nested report paths need no setup.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open or a short write throws an Exception whose message names the path and the Qt
    // error.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        throw Exception(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, f.errorString()));
}

TDateTime at(QDate day, int minuteOfDay)
{
    // Minutes after midnight become hours and minutes, e.g. 450 gives 7:30; seconds are always
    // zero.
    return TDateTime::fromQDateTime(QDateTime(day, QTime(minuteOfDay / 60, minuteOfDay % 60)));
}

void setRecordTime(RFMRecord &r, TDateTime d)
{
    const QDateTime q = d.toQDateTime();
    const auto two = [](int v) { return QByteArray::number(v).rightJustified(2, '0'); };
    // Each time field is two zero-padded digits, e.g. month 3 gives "03"; the year keeps only its
    // last two digits.
    r.Year = two(q.date().year() % 100);
    r.Month = two(q.date().month());
    r.Day = two(q.date().day());
    r.Hour = two(q.time().hour());
    r.Minute = two(q.time().minute());
    r.Second = two(q.time().second());
    r.Date = d;
}

// The rate as the fiscal memory holds it: an unused letter is "101".
QByteArray memoryRate(const QByteArray &rate)
{
    return rate.isEmpty() ? QByteArray("101") : rate;
}

QByteArray amountText(Currency c)
{
    // Amounts are stored in records as the Latin-1 text of MyCurrToStr.
    return MyCurrToStr(c).toLatin1();
}

RFMRecord rateRecord(const QList<QByteArray> &rates, TDateTime when)
{
    RFMRecord r;
    r.RecordType = fmrtPTUChange;
    setRecordTime(r, when);
    // The rate list must have at least seven entries, one for each letter.
    for (int k = 0; k < 7; ++k)
        r.PTU[std::size_t(k)] = memoryRate(rates[k]);
    return r;
}

// A currency change before the first report is the first currency set.
RFMRecord currencyRecord(const QString &name, TDateTime when, bool first)
{
    RFMRecord r;
    r.RecordType = first ? fmrtFirstCurrencySet : fmrtCurrencyChange;
    setRecordTime(r, when);
    r.Currency.Name = name.toLatin1();
    r.Currency.RecordDate = when;
    return r;
}

// RAM resets come in turn as a reset of RAM and cache, the same with sale after it, and a
// reset of the goods database.
RFMRecord resetRecord(int number, TDateTime when)
{
    RFMRecord r;
    r.RecordType = fmrtRAMReset2013;
    setRecordTime(r, when);
    r.ResetNumber = QByteArray::number(number);
    // Reset numbers cycle by remainder: 1 gives an e-copy memory reset with reason "1", 2 the same
    // with SaleAfterReset set, and 0 (every third) a fiscal database reset with reason "2".
    r.ResetType = number % 3 == 0 ? rtDBFiscal : rtECopyMemory;
    r.ResetReason = number % 3 == 0 ? "2" : "1";
    r.SaleAfterReset = number % 3 == 2;
    return r;
}

// Sums over the device's life, as the cumulative block prints them.
struct Ledger
{
    // Tax per rate, and whether a rate was ever invoiced, accumulated over every closed day.
    Amounts receiptTax{}, invoiceTax{};
    std::array<bool, 7> everInvoiced{};
    Currency receiptTotal, invoiceTotal, receiptTaxTotal, invoiceTaxTotal;
    // The last reset number given out; resets are numbered across the whole device life.
    int resetNo = 0;
    // Set by the first currency change and never cleared, so every later daily record names the
    // currency.
    bool currencyChanged = false;
};

// What one day printed and sold.
struct Day
{
    // The day's report text, filled by account and closeDay and printed by printReport.
    DailyReportText text;
    // First and last numbers with their dates, for printouts, receipts and invoices.
    NumberRange printouts, receiptNumbers, invoiceNumbers;
    Currency receiptTotal, invoiceTotal, saleWithoutTax;
    int normalTickets = 0, discountTickets = 0;
};

// Adds one document to the day.
void account(Day &day, const GeneratedDocument &doc, const DocumentSums &s)
{
    DailyReportText &t = day.text;
    // Every document, cancelled ones included, widens the day's printout range.
    day.printouts.add(doc.printoutNo, doc.when);
    // A cancelled receipt counts only in the cancelled count and total; it moves no sales, dates
    // or numbers.
    if (doc.kind == DocumentKind::CancelledReceipt) {
        ++t.cancelled;
        t.cancelledTotal += s.total;
        return;
    }
    // The first sale is set once by the day's first non-cancelled document; the last sale is
    // overwritten by each one.
    if (t.firstSale.isNull())
        t.firstSale = doc.when;
    t.lastSale = doc.when;
    const bool invoice = doc.kind == DocumentKind::Invoice || doc.kind == DocumentKind::PharmacyInvoice;
    for (std::size_t k = 0; k < 7; ++k) {
        (invoice ? t.invoiceGross : t.receiptGross)[k] += s.gross[k];
        if (invoice && !s.gross[k].isZero())
            t.invoiced[k] = true;
    }
    // Invoices of both kinds count as invoices; only receipts add sale without tax and ticket
    // counts.
    if (invoice) {
        ++t.invoices;
        day.invoiceTotal += s.total;
        day.invoiceNumbers.add(doc.number, doc.when);
        return;
    }
    ++t.receipts;
    day.receiptTotal += s.total;
    day.saleWithoutTax += s.saleWithoutTax;
    day.normalTickets += s.normalTickets;
    day.discountTickets += s.discountTickets;
    day.receiptNumbers.add(doc.number, doc.when);
}

// The day's tax per rate is split from its gross per rate, as the fiscal memory keeps it;
// the documents' own taxes may differ from it by a grosz.
void closeDay(Day &day, Ledger &ledger, const Till &till)
{
    DailyReportText &t = day.text;
    for (std::size_t k = 0; k < 7; ++k) {
        // Tax is taken from the day's gross per rate with the rate in force at closing and the tax
        // calculation mode chosen from the version text.
        t.receiptTax[k] = taxOf(t.receiptGross[k], till.rates[int(k)], till.newTaxCalc);
        t.invoiceTax[k] = taxOf(t.invoiceGross[k], till.rates[int(k)], till.newTaxCalc);
        ledger.receiptTax[k] += t.receiptTax[k];
        ledger.invoiceTax[k] += t.invoiceTax[k];
        // Once a rate was invoiced it stays invoiced for every later day.
        ledger.everInvoiced[k] = ledger.everInvoiced[k] || t.invoiced[k];
        ledger.receiptTaxTotal += t.receiptTax[k];
        ledger.invoiceTaxTotal += t.invoiceTax[k];
        t.totalTax += t.receiptTax[k] + t.invoiceTax[k];
    }
    ledger.receiptTotal += day.receiptTotal;
    ledger.invoiceTotal += day.invoiceTotal;
    t.total = day.receiptTotal + day.invoiceTotal;
    // The cumulative figures already include this day, so closeDay must run exactly once per day,
    // before the report is printed.
    t.cumulativeTax = ledger.receiptTax;
    t.cumulativeInvoiceTax = ledger.invoiceTax;
    t.everInvoiced = ledger.everInvoiced;
    t.cumulativeTotal = ledger.receiptTotal + ledger.invoiceTotal;
    t.cumulativeTaxTotal = ledger.receiptTaxTotal + ledger.invoiceTaxTotal;
}

Currency sum(const Amounts &a)
{
    Currency s;
    for (const Currency &c : a)
        s += c;
    return s;
}

// The fiscal-memory daily report of the day, with the rates and currency in force as a
// download keeps them.
RFMRecord dailyRecord(const Day &day, const Ledger &ledger, const Till &till)
{
    const DailyReportText &t = day.text;
    RFMRecord r;
    r.RecordType = fmrtNewDailyReport2017;
    setRecordTime(r, t.when);
    r.ReportNumber = QByteArray::number(t.number);
    r.ReportPrintoutNo = QByteArray::number(t.printoutNo);
    r.ReceiptCount = QByteArray::number(t.receipts);
    r.InvoiceCount = QByteArray::number(t.invoices);
    r.CancelledReceiptCount = QByteArray::number(t.cancelled);
    r.CancelledReceiptTotal = amountText(t.cancelledTotal);
    r.DBChangeCount = QByteArray::number(t.dbChanges);
    r.LastReceipt = QByteArray::number(till.receiptNo);
    r.LastPrintoutNo = QByteArray::number(t.printoutNo);
    // The count is the width of the printout range, e.g. printouts 101 to 112 give 12.
    r.PrintoutCount = QByteArray::number(day.printouts.last - day.printouts.first + 1);
    // ResetNumber is the device's last reset number; ResetCount counts only this day's resets.
    r.ResetNumber = QByteArray::number(ledger.resetNo);
    r.ResetCount = QByteArray::number(t.resets.size());
    for (std::size_t k = 0; k < 7; ++k) {
        const QByteArray &rate = till.rates[int(k)];
        r.PTU[k] = memoryRate(rate);
        r.Total[k] = amountText(t.receiptGross[k]);
        // The tax fields take the ledger's running tax, not the day's, and only for taxed rates;
        // the totals are the day's own gross.
        if (rateTaxed(rate))
            r.TotalPTU[k] = amountText(ledger.receiptTax[k]);
        // The day's invoice gross is filled only for rates invoiced today, while cumulative
        // invoice tax appears for any taxed rate ever invoiced.
        if (t.invoiced[k])
            r.TotalInvoice[k] = amountText(t.invoiceGross[k]);
        if (rateTaxed(rate) && ledger.everInvoiced[k])
            r.TotalInvoicePTU[k] = amountText(ledger.invoiceTax[k]);
    }
    r.TotalSale = amountText(day.receiptTotal);
    r.TotalTax = amountText(sum(t.receiptTax));
    r.TotalInvoiceSale = amountText(day.invoiceTotal);
    r.TotalInvoiceTax = amountText(sum(t.invoiceTax));
    r.TotalSaleFromBegin = amountText(ledger.receiptTotal);
    r.TotalTaxFromBegin = amountText(ledger.receiptTaxTotal);
    r.TotalInvoiceSaleFromBegin = amountText(ledger.invoiceTotal);
    r.TotalInvoiceTaxFromBegin = amountText(ledger.invoiceTaxTotal);
    r.ECopyCRC = t.crc;
    r.FirstSale = t.firstSale;
    r.LastSale = t.lastSale;
    r.NormalTicketsCount = day.normalTickets;
    r.DiscountTicketsWithRefoundCount = day.discountTickets;
    r.SaleWithoutTax = amountText(day.saleWithoutTax);
    // The currency name appears only once a currency change has happened.
    if (ledger.currencyChanged)
        r.Currency.Name = till.currency.toLatin1();
    return r;
}

class DeviceWriter
{
public:
    // Seeds the till's random generator from the options, picks the tax calculation mode from the
    // version text, and starts from the initial rates.
    DeviceWriter(const GeneratorOptions &o, GeneratedDevice &dev) : o(o), dev(dev)
    {
        till.rng.seed(o.seed);
        till.newTaxCalc = GetUseNewTaxCalculation(QString::fromLatin1(o.versionText));
        till.rates = initialRates();
        // A negative report count becomes 0. The card count is clamped to at least 1 and at most
        // the report count: 5 reports with 8 cards give 5 cards, 0 reports give 1.
        reports = std::max(0, o.reports);
        cardCount = std::clamp(o.cards, 1, std::max(1, reports));
    }

    void run()
    {
        // The fiscalisation sets the first rates.
        dev.records << rateRecord(till.rates, at(o.firstDate, 7 * 60));
        // Days are numbered from 1, and the number of each day is also its report number.
        for (int n = 1; n <= reports; ++n)
            writeDay(n);
        writeCards();
        if (o.cache)
            writeCache();
    }

private:
    // The report number that event `index` of `count` precedes.
    int spread(int count, int index) const { return int((std::int64_t(index) + 1) * reports / (count + 1)) + 1; }
    // An event not taken on its day (more events than reports) is due with the next report.
    bool eventDue(int count, int &index, int n)
    {
        // The next event is taken once report n reaches its spread number. With count 3 over 10
        // reports the events fall before reports 3, 6 and 8. Each call takes at most one event, so
        // when several become due together, a caller that asks once a day lets the rest slip to
        // later days.
        if (index >= count || spread(count, index) > n)
            return false;
        ++index;
        return true;
    }
    // The context is built on each call and gives the print functions the till, whose numbering
    // they advance.
    PrintoutContext ctx() { return PrintoutContext{o, till}; }

    void writeDay(int n);
    void dayEvents(int n, QDate date, Page &page, QList<int> &starts, Day &day);
    void documents(int n, QDate date, Page &page, QList<int> &starts, Day &day);
    void dayResets(int n, QDate date, Day &day);
    void printReport(int n, QDate date, Page &page, QList<int> &starts, Day &day);
    GeneratedReport reportOf(int n, const Day &day) const;
    void writeCards();
    void writeCache();

    const GeneratorOptions &o;
    GeneratedDevice &dev;
    Till till;
    Ledger ledger;
    int reports = 0, cardCount = 1;
    int resetIndex = 0, changeIndex = 0, currencyIndex = 0;
};

// At most one rate change and one currency change a day, the rate change first: the daily
// report's reader reads one of each and gives the rate change first. The first daily file is
// read for the rates in force, so rate changes begin after the first report.
void DeviceWriter::dayEvents(int n, QDate date, Page &page, QList<int> &starts, Day &day)
{
    // The first two rates switch 23.00 with 22.00 and 8.00 with 7.00 on each change; the change is
    // printed at 7:30, ahead of the day's documents.
    if (n > 1 && eventDue(o.rateChanges, changeIndex, n)) {
        till.rates[0] = till.rates[0] == "23.00" ? QByteArray("22.00") : QByteArray("23.00");
        till.rates[1] = till.rates[1] == "8.00" ? QByteArray("7.00") : QByteArray("8.00");
        const TDateTime when = at(date, 7 * 60 + 30);
        // The page line count before printing is the new printout's start, used for the daily
        // file's table of contents.
        starts << page.size();
        printRateChange(page, ctx(), when);
        day.printouts.add(till.printoutNo, when);
        dev.records << rateRecord(till.rates, when);
    }
    // The currency switches between PLN and EUR at 7:45 with no printout; unlike a rate change it
    // may fall on day 1, where its record is the first currency set.
    if (eventDue(o.currencyChanges, currencyIndex, n)) {
        till.currency = till.currency == QLatin1String("PLN") ? QStringLiteral("EUR") : QStringLiteral("PLN");
        ledger.currencyChanged = true;
        day.text.currencyChange = at(date, 7 * 60 + 45);
        dev.records << currencyRecord(till.currency, day.text.currencyChange, n == 1);
    }
}

void DeviceWriter::documents(int n, QDate date, Page &page, QList<int> &starts, Day &day)
{
    // The document count is receiptsPerDay (negative counts as 0) plus till.next(2), which draws
    // from the seeded generator.
    const int count = std::max(0, o.receiptsPerDay) + till.next(2);
    for (int i = 0; i < count; ++i) {
        // Documents spread over 720 minutes from 8:00; with 4 documents they fall at 8:00, 11:00,
        // 14:00 and 17:00.
        const TDateTime when = at(date, 8 * 60 + i * 720 / count);
        starts << page.size();
        DocumentSums sums;
        GeneratedDocument doc = printDocument(page, ctx(), when, sums);
        // The report number ties the document to its daily file, where the check table looks for
        // it.
        doc.report = n;
        account(day, doc, sums);
        dev.documents << doc;
    }
}

void DeviceWriter::dayResets(int n, QDate date, Day &day)
{
    // All resets due by this report are taken, at 20:00, 20:01 and so on, each with the next
    // lifetime reset number.
    while (eventDue(o.resets, resetIndex, n)) {
        day.text.resets << resetRecord(++ledger.resetNo, at(date, 20 * 60 + int(day.text.resets.size())));
        dev.records << day.text.resets.last();
    }
}

void DeviceWriter::printReport(int n, QDate date, Page &page, QList<int> &starts, Day &day)
{
    DailyReportText &t = day.text;
    t.number = n;
    // The daily report takes the next printout number itself, after all of the day's documents.
    t.printoutNo = ++till.printoutNo;
    t.when = at(date, 21 * 60 + 30);
    // Every seventh report shows three goods database changes, the others none.
    t.dbChanges = n % 7 == 0 ? 3 : 0;
    // Report 1 of a fiscal device carries the fiscalisation date, taken from the first rate record
    // written by run.
    if (n == 1 && o.fiscal)
        t.fiscalisation = dev.records.first().Date;
    // The e-copy CRC is the first 8 upper-case hex digits of the MD5 of the report number text
    // followed by the unique number.
    t.crc = QCryptographicHash::hash(QByteArray::number(n) + o.uniqueNo, QCryptographicHash::Md5)
                .toHex()
                .toUpper()
                .left(8);
    // Closing comes before printing because the printout shows the day's tax and the cumulative
    // sums.
    closeDay(day, ledger, till);
    // The report is recorded as a printout start so it gets its own table of contents entry.
    starts << page.size();
    t.hash = printDailyReport(page, ctx(), t);
    day.printouts.add(t.printoutNo, t.when);
}

GeneratedReport DeviceWriter::reportOf(int n, const Day &day) const
{
    const DailyReportText &t = day.text;
    GeneratedReport rep;
    rep.number = n;
    rep.relativePath = ReportRelativePath(n);
    // The first olderVersionReports reports use the older e-copy version and therefore have no
    // line attributes.
    rep.eCopyVersion = n <= o.olderVersionReports ? o.olderECopyVersion : o.eCopyVersion;
    // Every totalSizeLineEvery-th report gets the total size line; 0 or less turns it off.
    rep.totalSizeLine = o.totalSizeLineEvery > 0 && n % o.totalSizeLineEvery == 0;
    // Reports are split evenly over the cards: 10 reports on 3 cards give reports 1 to 4 to card
    // 0, 5 to 7 to card 1, and 8 to 10 to card 2.
    rep.card = std::min(cardCount - 1, (n - 1) * cardCount / std::max(1, reports));
    rep.date = t.when;
    rep.sale = t.receiptGross;
    rep.tax = t.receiptTax;
    rep.invoiceSale = t.invoiceGross;
    rep.invoiceTax = t.invoiceTax;
    rep.totalSale = t.total;
    rep.cancelled = t.cancelled;
    rep.hash = t.hash;
    rep.firstPrintout = day.printouts.first;
    rep.lastPrintout = day.printouts.last;
    rep.firstPrintoutDate = day.printouts.firstDate;
    rep.lastPrintoutDate = day.printouts.lastDate;
    rep.firstReceipt = day.receiptNumbers.first;
    rep.lastReceipt = day.receiptNumbers.last;
    rep.firstReceiptDate = day.receiptNumbers.firstDate;
    rep.lastReceiptDate = day.receiptNumbers.lastDate;
    rep.firstInvoice = day.invoiceNumbers.first;
    rep.lastInvoice = day.invoiceNumbers.last;
    rep.firstInvoiceDate = day.invoiceNumbers.firstDate;
    rep.lastInvoiceDate = day.invoiceNumbers.lastDate;
    // A day without resets keeps the report's default reset range.
    if (!t.resets.isEmpty()) {
        rep.firstReset = t.resets.first().ResetNumber.toInt();
        rep.lastReset = t.resets.last().ResetNumber.toInt();
    }
    return rep;
}

void DeviceWriter::writeDay(int n)
{
    // Day n falls n-1 days after the first date, one report per day.
    const QDate date = o.firstDate.addDays(n - 1);
    Page page(o.lineLen);
    QList<int> starts;
    Day day;
    // The steps run in the order the day prints: events, documents, resets, then the daily report,
    // which must be last since closing the day uses all of the day's sums.
    dayEvents(n, date, page, starts, day);
    documents(n, date, page, starts, day);
    dayResets(n, date, day);
    printReport(n, date, page, starts, day);
    GeneratedReport rep = reportOf(n, day);
    // MakeDailyFile fills rep.controlCode, so the report is stored only after its file is written.
    writeFile(dev.dir + QStringLiteral("ecopy/") + rep.relativePath, MakeDailyFile(o, rep, page, starts));
    // The daily record is built after closeDay, so it carries the ledger including this day.
    dev.records << dailyRecord(day, ledger, till);
    dev.reports << rep;
}

void DeviceWriter::writeCards()
{
    // With no reports no card is built and no card files are written.
    for (int c = 0; c < cardCount && reports > 0; ++c) {
        GeneratedCard card;
        card.cardNo = c + 1;
        // Card versions cycle through the configured list; with none given each card uses
        // 1.00.020.
        card.version = o.cardVersions.isEmpty() ? QByteArray("1.00.020") : o.cardVersions[c % o.cardVersions.size()];
        for (const GeneratedReport &rep : dev.reports) {
            if (rep.card != c)
                continue;
            // A card's first report sets its open date to that report's first printout.
            if (card.firstReport == 0) {
                card.firstReport = rep.number;
                card.firstReportDate = rep.date;
                card.openDate = rep.firstPrintoutDate;
            }
            card.lastReport = rep.number;
            card.lastReportDate = rep.date;
            for (std::size_t k = 0; k < 7; ++k) {
                card.totals[k] += rep.sale[k];
                card.ptus[k] += rep.tax[k];
                card.invoiceTotals[k] += rep.invoiceSale[k];
                card.invoicePtus[k] += rep.invoiceTax[k];
            }
        }
        // A card that received no report is left out.
        if (card.firstReport == 0)
            continue;
        // Every card but the last is closed one hour (1/24 of a day) after its last report; the
        // last one stays open.
        if (c + 1 < cardCount)
            card.closeDate = TDateTime(card.lastReportDate.value() + 1.0 / 24);
        dev.cards << card;
    }
    if (dev.cards.isEmpty())
        return;
    const QString ecopy = dev.dir + QStringLiteral("ecopy/");
    // idhist.txt lists every card, while id.txt describes only the last one, the card in use.
    writeFile(ecopy + QLatin1String(IDHistFileName), IdHistFile(o, dev.cards, dev.reports));
    writeFile(ecopy + QLatin1String(IDFileName), IdFile(o, dev.cards.last(), dev.reports));
}

// Receipts printed after the last daily report; the cache always carries the line attributes.
void DeviceWriter::writeCache()
{
    // The cache receipts fall on the day after the last report, at 8:00 and 8:07, and are written
    // as bare data lines with no header.
    Page page(o.lineLen);
    const QDate date = o.firstDate.addDays(reports);
    for (int i = 0; i < 2; ++i) {
        DocumentSums sums;
        dev.documents << printReceipt(page, ctx(), at(date, 8 * 60 + i * 7), sums);
    }
    writeFile(dev.dir + QStringLiteral("ecopy/") + QLatin1String(CacheFileName), DataBytes(page, true));
}

void writeDeviceIni(const GeneratorOptions &o, const GeneratedDevice &dev)
{
    QSettings ini(dev.dir + QStringLiteral("device.ini"), QSettings::IniFormat);
    // Clearing drops every group in device.ini, so other groups must be written afterwards.
    ini.clear();
    ini.beginGroup(QStringLiteral("device"));
    ini.setValue(QStringLiteral("UniqueNo"), QString::fromLatin1(o.uniqueNo));
    ini.setValue(QStringLiteral("VersionText"), QString::fromLatin1(o.versionText));
    ini.setValue(QStringLiteral("Fiscal"), o.fiscal);
    ini.setValue(QStringLiteral("Closed"), false);
    ini.setValue(QStringLiteral("LineLen"), o.lineLen);
    ini.setValue(QStringLiteral("NIP"), QString::fromLatin1(o.nip));
    ini.setValue(QStringLiteral("ProducerOptions"), 0);
    ini.setValue(QStringLiteral("Model"), QString::fromLatin1(o.model));
    ini.setValue(QStringLiteral("ECopyVersion"), QString::fromLatin1(o.eCopyVersion));
    ini.setValue(QStringLiteral("Reports"), int(dev.reports.size()));
    ini.setValue(QStringLiteral("Cards"), int(dev.cards.size()));
    ini.setValue(QStringLiteral("Seed"), o.seed);
    ini.endGroup();
    ini.sync();
}

} // namespace

QList<QByteArray> initialRates()
{
    // Seven rates, one per letter; the empty ones are unused letters and are stored in fiscal
    // memory as "101".
    return {"23.00", "8.00", "5.00", "0.00", "100", "", ""};
}

GeneratedDevice generateDevice(const GeneratorOptions &o, const QString &outDir)
{
    GeneratedDevice dev;
    // A trailing slash is added so every path below can be built by plain concatenation.
    dev.dir = outDir.endsWith(QLatin1Char('/')) ? outDir : outDir + QLatin1Char('/');
    dev.uniqueNo = o.uniqueNo;
    const QString ecopy = dev.dir + QStringLiteral("ecopy/");
    const QString fm = dev.dir + QStringLiteral("fm/");
    // Only fm/ and ecopy/ are deleted and rebuilt; other files in the folder stay until they are
    // overwritten.
    QDir(fm).removeRecursively();
    QDir(ecopy).removeRecursively();
    QDir().mkpath(ecopy);
    QDir().mkpath(fm);

    DeviceWriter(o, dev).run();

    int position = 0;
    for (const RFMRecord &r : dev.records)
        writeFile(fm + QStringLiteral("%1.fmr").arg(++position, 5, 10, QLatin1Char('0')), EncodeFMRecord(r));
    writeDeviceIni(o, dev);
    // The check table comes last because it reads back the daily files written during the run.
    writeFile(dev.dir + QStringLiteral("verify.txt"), CheckTable(dev));
    return dev;
}

} // namespace velmor::sim
