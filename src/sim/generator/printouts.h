#pragma once
// The printed text of the generated printer, marked as its electronic copy marks it: the
// documents of a day (receipts, invoices, pharmacy and ticket documents, cancelled receipts),
// a tax-rate change and the daily fiscal report.
//
// Layouts (one character per column, `LineLen` wide; markers named by their role):
//   printout header   "©" firm line, optional picture lines ("”" + hex row), street, a copy-only
//                     line (attribute 42000000), "NIP: " line ("§" on it before a daily report)
//   receipt           "¤" title; date in columns 2-11 and "°" printout number; item lines
//                     (name, no-break space, "qty x price ¨total" + letter, or the figures on a
//                     second line for long names); "RABAT"/"DOPŁATA" lines with "“" amounts,
//                     "Podsuma"/"Razem Po Rabacie" around a receipt discount; "## STORNO ##"
//                     before a voided item; one "‘" line per rate (sale, "PTU" rate, tax);
//                     "´SUMA PTU", "·SUMA <currency>", buyer's tax number under
//                     "N I P   n a b y w c y : "
//   ticket receipt    as a receipt, the first ticket's validity line ("Ľ") five lines below
//                     the title and a "Wartość biletu" line under each ticket
//   pharmacy receipt  "†" title instead of "¤"
//   invoice           "NIP: " two lines above the "F A K T U R A" title, "°" printout number
//                     line under it ("†" line between them on a pharmacy invoice), issue and
//                     sale dates, buyer, items on two lines (tax label before "¨", "ZW" for
//                     exempt), "‘" lines, "…" total line (tax before the marker)
//   cancelled receipt items and "P A R A G O N   A N U L O W A N Y", no number
//   footer            "F<number>¦" (documents with a number) and "ˇ" time; " »" unique number;
//                     control number alone before "¬"; a line with "‡" ending the printout
//   daily report      after the "§" header: the rates, currency change, fiscalisation,
//                     report line, sale per rate (net "SP.OP.", "Kwota PTU", invoices "FV"),
//                     totals and counts, sale times, cumulative block, cancelled receipts,
//                     database changes, RAM resets, "Ô" checksum
// Lines kept in the copy only carry the attribute 40000000 or 42000000; others 00000000.

#include "generator.h"

#include <QStringList>

#include <array>
#include <random>

namespace velmor::sim::detail {

using Amounts = std::array<Currency, 7>;

extern const char *const Letters;

QString printed(Currency c);            // "12,50"
QString dateText(TDateTime d);          // "dd-MM-yyyy"
QString dateTimeText(TDateTime d);      // "dd-MM-yyyy HH:mm", empty for no date
bool rateInUse(const QByteArray &rate); // not empty, not "101"
bool rateTaxed(const QByteArray &rate); // in use and not exempt
bool rateExempt(const QByteArray &rate);
Currency rateValue(const QByteArray &rate);
Currency taxOf(Currency gross, const QByteArray &rate, bool newTaxCalc);

// Document numbers from the first to the last, with their dates; empty while `last` is 0.
struct NumberRange
{
    int first = 0, last = 0;
    TDateTime firstDate, lastDate;

    void add(int number, TDateTime date) { add(number, date, number, date); }
    void add(int from, TDateTime fromDate, int to, TDateTime toDate)
    {
        if (to == 0)
            return;
        if (last == 0) {
            first = from;
            firstDate = fromDate;
        }
        last = to;
        lastDate = toDate;
    }
};

// Printed lines with their attributes.
class Page
{
public:
    explicit Page(int width) : m_width(width) {}
    int width() const { return m_width; }
    int size() const { return int(m_lines.size()); }
    void add(const QString &line, const char *attribute = "00000000");
    // Centred, the marker (if any) in the first column; fullWidth pads to the line width.
    void center(const QString &text, const QString &marker = QString(), bool fullWidth = false);
    // Label left, value right; a pair wider than the line is kept whole, one space apart.
    void lr(const QString &left, const QString &right, const char *attribute = "00000000");
    void rule() { add(QString(m_width, QLatin1Char('~'))); }
    const QStringList &lines() const { return m_lines; }
    const QList<QByteArray> &attributes() const { return m_attributes; }

private:
    int m_width;
    QStringList m_lines;
    QList<QByteArray> m_attributes;
};

// The running state of the device while it prints.
struct Till
{
    std::mt19937 rng;
    int printoutNo = 0;
    int receiptNo = 0;
    int invoiceNo = 0;
    int documentNo = 0; // documents printed, for the mix of kinds and features
    bool newTaxCalc = false;
    QList<QByteArray> rates;
    QString currency = QStringLiteral("PLN");

    int next(int n) { return int(rng() % std::uint32_t(n)); }
    bool chance(int percent) { return next(100) < percent; }
};

// What one document adds to the day.
struct DocumentSums
{
    Amounts gross{}; // per rate
    Amounts tax{};
    Currency saleWithoutTax;
    Currency total;
    int normalTickets = 0, discountTickets = 0;
};

struct PrintoutContext
{
    const GeneratorOptions &options;
    Till &till;
};

// Prints the next document of the mix at `when`; returns what it was and what it sold.
GeneratedDocument printDocument(Page &page, PrintoutContext ctx, TDateTime when, DocumentSums &sums);
// A receipt of the plain kind (the cache holds those).
GeneratedDocument printReceipt(Page &page, PrintoutContext ctx, TDateTime when, DocumentSums &sums);
void printRateChange(Page &page, PrintoutContext ctx, TDateTime when);

// Everything the daily report prints.
struct DailyReportText
{
    int number = 0;
    int printoutNo = 0;
    TDateTime when;
    Amounts receiptGross{}, receiptTax{}, invoiceGross{}, invoiceTax{};
    Amounts cumulativeTax{}, cumulativeInvoiceTax{};
    std::array<bool, 7> invoiced{}, everInvoiced{};
    Currency total, totalTax, cumulativeTotal, cumulativeTaxTotal;
    int receipts = 0, invoices = 0, cancelled = 0, dbChanges = 0;
    Currency cancelledTotal;
    TDateTime firstSale, lastSale;
    TDateTime fiscalisation;  // report 1 of a fiscal device
    TDateTime currencyChange; // with the new currency in Till::currency
    QList<RFMRecord> resets;  // RAM reset records of the day
    QByteArray crc;
    QByteArray hash; // control number, once printed
};

// Returns the report's control number.
QByteArray printDailyReport(Page &page, PrintoutContext ctx, const DailyReportText &r);

// The reset body's title and the e-copy form of a reset's reason.
QString resetTitle(const RFMRecord &reset);

} // namespace velmor::sim::detail
