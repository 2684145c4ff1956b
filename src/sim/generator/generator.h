#pragma once
// Device-content generator: what one fiscal printer holds, written as files, deterministic
// for a seed. Used by tests, by the printer simulator, by benchmarks and by
// "velmor-sim make-data --out DIR --unique-no NO --reports N [--seed S]".
//
// Layout of DIR:
//   device.ini   QSettings INI, group [device]: UniqueNo, VersionText (what the printer
//                reports as its version), Fiscal, Closed, LineLen, NIP, ProducerOptions,
//                Model, ECopyVersion, Reports, Cards, Seed.
//   ecopy/       the electronic copy as the device's memory card holds it:
//                NNNN/NNNN.txt one daily file per report (hundreds subfolder: 0001 for 1..99,
//                then 0100, 0200, ...), id.txt (current card), idhist.txt (all cards),
//                cache.txt (printouts after the last report, no header) when enabled.
//   fm/          fiscal-memory records in reading order, 00001.fmr, 00002.fmr, ...:
//                the first tax-rate setting, currency changes, rate changes, RAM resets and
//                one daily report per daily file, with the same numbers, dates and amounts
//                as the files. Daily reports keep the rates and currency of the changes
//                before them, as a download keeps them.
//   verify.txt   the printer's good control codes for "@EV" checks (printer/devicedata.h):
//                each daily file's data, its daily report and its receipts and invoices.
//
// A daily file is the labelled header (35 lines, or 36 with "Rozmiar Całkowity Danych
// Wydruku:"), the printout data (PrintoutDataPos, DataSize bytes), then either the
// signature line followed by the table of contents (without the total-size line) or the
// table of contents followed by the signature line (with it; TotalDataSize then counts
// both). The signature line is "Kod kontrolny: " and the control code of the file, which is
// the upper-case hexadecimal MD5 of its printout data. Files of electronic-copy version
// 1.00.400 and later carry the 8-character attribute in front of every data line.
//
// The printouts of a day are a mix of every document kind (receipts, invoices, pharmacy
// receipts and invoices, ticket receipts, cancelled receipts) with discounts, surcharges,
// voided items, buyers' tax numbers, pictures and copy-only lines; printouts.h gives their
// text. The daily report closing each file prints the same figures as the fiscal-memory
// daily report record of that day (fmrtNewDailyReport2017).

#include "archive/fmrecord.h"
#include "common/currency.h"
#include "common/datetime.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace velmor::sim {

struct GeneratorOptions
{
    QByteArray uniqueNo = "ABC12345678";
    int reports = 10;
    std::uint32_t seed = 1;
    bool fiscal = true;
    int lineLen = 40;
    QByteArray model = "MORVA E";
    QByteArray versionText = "MORVA E/4.03";
    QByteArray nip = "5260250274";
    // Electronic-copy version of the daily files; from 1.00.400 on lines carry attributes.
    QByteArray eCopyVersion = "1.00.400";
    // The first reports were written by an older firmware, in this version.
    int olderVersionReports = 0;
    QByteArray olderECopyVersion = "1.00.300";
    // Every n-th file (1 = all, 0 = none) has the optional total-size header line.
    int totalSizeLineEvery = 2;
    // Memory cards the reports are spread over (the last one is open).
    int cards = 2;
    // Versions of the card entries, used in turn ("Z:" line from 1.00.020 on).
    QList<QByteArray> cardVersions = {"1.00.019", "1.00.020", "2.01.030"};
    // Documents a day (some days one more); most are receipts.
    int receiptsPerDay = 3;
    QDate firstDate = QDate(2014, 1, 2);
    // RAM resets, tax-rate changes and currency changes (PLN and EUR in turn) spread evenly
    // over the reports; at most one rate change (never before report 1) and one currency
    // change a day, one left over going to the next report.
    int resets = 0;
    int rateChanges = 0;
    int currencyChanges = 0;
    bool cache = true;
};

enum class DocumentKind { Receipt, Invoice, PharmacyReceipt, PharmacyInvoice, TicketReceipt, CancelledReceipt };

// One printed document.
struct GeneratedDocument
{
    DocumentKind kind = DocumentKind::Receipt;
    int report = 0; // the daily file that holds it; 0 for the cache
    int printoutNo = 0;
    int number = 0; // receipt or invoice number; 0 for a cancelled receipt
    TDateTime when;
    Currency total, totalTax;
    Currency saleWithoutTax; // of a ticket receipt, part of the total
    QByteArray hash;         // the control number printed before "¬"
    QByteArray buyerNip; // empty when none was printed
    bool storno = false, discount = false, picture = false;
    QStringList itemNames;
};

// One daily file as generated.
struct GeneratedReport
{
    int number = 0;
    QString relativePath; // "0001/0007.txt" below ecopy/
    QByteArray eCopyVersion;
    TDateTime date;       // of the daily report
    TDateTime firstPrintoutDate;
    TDateTime lastPrintoutDate;
    int firstPrintout = 0, lastPrintout = 0;
    int firstReceipt = 0, lastReceipt = 0;
    TDateTime firstReceiptDate, lastReceiptDate;
    int firstInvoice = 0, lastInvoice = 0;
    TDateTime firstInvoiceDate, lastInvoiceDate;
    int firstReset = 0, lastReset = 0;
    bool totalSizeLine = false;
    int card = 0; // index into GeneratedDevice::cards
    std::array<Currency, 7> sale{}; // gross receipt sale per rate
    std::array<Currency, 7> tax{};  // tax per rate
    std::array<Currency, 7> invoiceSale{}, invoiceTax{};
    Currency totalSale;             // receipts and invoices, as "Należność:" prints it
    int cancelled = 0;
    QByteArray controlCode; // MD5 of the printout data
    QByteArray hash;        // the daily report's control number printed before "¬"
};

struct GeneratedCard
{
    int cardNo = 0;
    int firstReport = 0, lastReport = 0;
    TDateTime openDate, firstReportDate, lastReportDate, closeDate;
    QByteArray version;
    std::array<Currency, 7> ptus{}, totals{};
    std::array<Currency, 7> invoicePtus{}, invoiceTotals{};
};

struct GeneratedDevice
{
    QString dir; // with trailing "/"
    QByteArray uniqueNo;
    QList<GeneratedReport> reports;
    QList<GeneratedCard> cards;
    QList<RFMRecord> records; // in the order of fm/
    QList<GeneratedDocument> documents; // in printing order, the cache's last
};

// Writes DIR (created when missing; files of a previous run are replaced).
GeneratedDevice generateDevice(const GeneratorOptions &options, const QString &outDir);

// The tax rates used before any change, as the devices print them ("23.00"; "" = unused,
// "100" = exempt).
QList<QByteArray> initialRates();

} // namespace velmor::sim
