#pragma once
// Turns fiscal-memory records back into the text of the device's reports: one text file per
// daily report and the periodic report ("range.txt") over a range of daily reports.

#include "archive/fmrecord.h"
#include "common/currency.h"
#include "common/datetime.h"
#include "common/formatsettings.h"
#include "reports/reportrange.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace velmor {

class TAtomicFileBatch;

struct CurrencyInfo
{
    QString Name;
    TDateTime Date;
};

template <typename T>
using TPerLetter = std::array<T, TaxRateCount>;

// Running totals of one currency segment of the periodic report.
struct TSummary
{
    int ReportsCount = 0;
    QString CurrencyName;
    // Reports covered.
    TDateTime BeginDate, EndDate;
    int BeginNo = 0, EndNo = 0;
    bool HasRange = false;
    // Rates in force and their statistics and states.
    TPerLetter<QString> PTU, LastReportTax, FlatTax, PTUStat, FlatPTUStat;
    TPerLetter<int> TaxType{};
    TPerLetter<TTaxState> PTUUsed{}, FlatPTUUsed{};
    bool RestartStates = false; // the next rate change starts the states over
    // Net values and tax per letter, receipts and invoices.
    TPerLetter<Currency> Total{}, Sale{}, TotalInvoice{}, InvoiceSale{};
    TPerLetter<bool> TotalsUsed{};
    Currency TotalFree, TotalInvoiceFree;
    QString FreeRatesNames; // each exempt letter followed by ","
    // Taximeter flat rates: type 3 per letter, type 4 together.
    TPerLetter<Currency> FlatTotals{}, FlatSales{};
    TPerLetter<bool> FlatTotalsUsed{}, FlatTotalsFlatUsed{};
    Currency FlatRTotal, FlatRSale;
    // Counters.
    int ReceiptCount = 0, InvoiceCount = 0, CancelledReceiptCount = 0;
    Currency CancelledReceiptTotal, TotalTax, TotalSale, TotalInvoiceTax, TotalInvoiceSale, Charge, SaleWithoutTax;
    int ResetCount = 0, DBChangeCount = 0;
    int PricingCount = 0, CanceledPricingCount = 0;
    int NormalTicketsCount = 0, DiscountTicketsWithRefoundCount = 0, DiscountTicketsWithoutRefoundCount = 0,
        ForeginTicketsCount = 0;
    TDateTime FirstSale, LastSale;
};

class TDailyReportFormatter
{
public:
    TDailyReportFormatter();

    // ---- options, set from the device record before formatting ----
    int LineLen = 40;
    QString NIP;
    QString FiscalNo;
    bool AddTotals = false;
    bool AddInvoice = false;
    bool TaxiVersion = false;
    bool PharmacyVersion = false;
    bool TicketVersion = false;
    bool IsFiscal = false;
    bool IsClosed = false;
    bool NewTaxCalc = false;
    bool ResetFullDateFormat = false;
    TDateTime FiscalStartDate;
    TDateTime FiscalEndDate;
    bool SkipInvoiceIfEmpty = false;
    int DailyReportVersion = 0;
    // Number and date formats of the range texts (the system's by default).
    TFormatSettings FormatSettings;
    // The date printed in the periodic report's header; 0 means today.
    TDateTime ReportDate;

    QString ReportFileName() const { return FReportFileName; }
    void SetReportFileName(const QString &fileName) { FReportFileName = fileName; }

    // ---- loading ----
    void Init();
    // Updates the tax statistics of a rate-change record; apply before Add.
    void AddTaxChange(RFMRecord &report) const;
    void Add(const RFMRecord &report);
    void Add(RFMRecord &&report);
    void Add(std::unique_ptr<TFiscalRecord> item);
    // Range texts of the periodic report's header: the lower bound as plain digits and the
    // upper one as "%11d", or two dates as "dd-mm-yyyy".
    void AddHeader(const QString &rangeFrom, const QString &rangeTo, bool numbers);
    // The periodic report of the whole list to ReportFileName, then the daily report files
    // into dirName.
    void SaveAll(const QString &dirName, bool fullData);
    void SaveAllItems();

    // ---- periodic report ----
    // Builds the report of the range into Lines() and saves it to ReportFileName (when
    // set).
    void PeriodicalReport(const TReportRange &range, bool aFullData);
    // The same with the range as texts: report numbers, or dates in the short date form of
    // FormatSettings read with a four-digit year (a two-digit one is refused rather than
    // put in the wrong century). Empty aFrom and aTo take the whole list. Raises
    // EConvertError for a text that does not convert.
    void PeriodicalReport(bool aNumbers, const QString &aFrom, bool aFullData, const QString &aTo);
    TReportRange TextRange(bool aNumbers, const QString &aFrom, const QString &aTo) const;
    // -1 before the range, 0 inside, 1 after. Raises EConvertError for a range text or
    // report number that does not convert.
    int CompareRecord(const RFMRecord &report, bool aNumbers, const QString &aFrom, const QString &aTo) const;
    void FormatHeader(const QString &aRangeFrom, const QString &aRangeTo, bool aNumbers, TDateTime aDateFrom,
                      TDateTime aDateTo, int aNrFrom, int aNrTo);
    void AddSummaryReportBody(int aFromNo, int aToNo, TDateTime aFromDate, TDateTime aToDate);
    // Tax summary of the receipts found by a search; also left in Lines().
    QString FastTaxReport(Currency aTotalSale, Currency aTotalTax, const TPerLetter<Currency> &aTax,
                          const TPerLetter<Currency> &aSale, int aFirstReceiptNo, TDateTime aFirstReceiptDate,
                          int aLastReceiptNo, TDateTime aLastReceiptDate);

    // ---- line primitives (buffered: into the held-back lines) ----
    void AddUnderline(bool buffered = false);
    void AddCenterLine(const QString &text, bool buffered = false);
    void AddValueLine(const QString &label, Currency amount, bool buffered = false);
    void AddValueLine(const QString &label, const QString &text, bool buffered = false);
    void CopyBufferedLines();

    // ---- text helpers bound to the options ----
    void SplitMoney(Currency taxRate, Currency total, Currency &tax, Currency &taxValue, int taxType) const;
    QString ParseTaxRate(const QString &ptu, bool print, int taxType) const;

    // ---- record bodies ----
    void AddDailyReportBody(const RFMRecord &report, bool printTaxRates, const std::vector<CurrencyInfo> &currencyList,
                            const QString &currencyName);
    void FlushLastDailyReport();
    void AddResetReportBody(const RFMRecord &report);
    void AddCloseCardBody(const RFMRecord &report);
    void AddCloseCard2013Body(const RFMRecord &report);
    void AddCloseCard2014Body(const RFMRecord &report);
    void AddCloseFMBody(const RFMRecord &report);
    void AddCurrencyChangeBody(const RFMRecord &report);
    void AddTaxRateBody(const RFMRecord &report, bool firstRates);

    // ---- state ----
    const QStringList &Lines() const { return FLines; }
    const QStringList &BufferedLines() const { return FBufferedLines; }
    const std::vector<std::unique_ptr<TFiscalRecord>> &Items() const { return FItems; }
    const std::vector<TSummary> &Summaries() const { return FSummaries; }
    int ClearCount() const { return FClearCount; }
    int LinesCount() const { return FLinesCount; }
    int NrFrom() const { return FNrFrom; }
    int NrTo() const { return FNrTo; }
    TDateTime DateFrom() const { return FDateFrom; }
    TDateTime DateTo() const { return FDateTo; }

private:
    QStringList &target(bool buffered) { return buffered ? FBufferedLines : FLines; }
    void addLine(const QString &line, bool buffered);
    void addLeftLine(const QString &text, bool buffered = false) { AddValueLine(text, QString(), buffered); }
    void saveLines(const QString &fileName) const;
    void saveAllItems();
    // Runs work with every file it saves staged in one batch, committed at the end.
    void saveInBatch(const std::function<void()> &work);
    void addCloseCard2013Lines(const RFMRecord &report);
    void addTaxRateLines(TTaxStrings &rates, const TTaxInts &taxType);
    void addSegmentReport(TSummary &segment, const RFMRecord &report);
    void takeRates(TSummary &segment, const RFMRecord &rates, bool restart) const;
    void addSegmentSummary(const TSummary &segment, int &resets, int &changes);
    void addTaxiSummaryTotals(const TSummary &segment);
    void addSaleTimes(TDateTime firstSale, TDateTime lastSale);

    bool FUnderlined = false;
    bool FBufferedUnderlined = false;
    QStringList FLines;
    TAtomicFileBatch *FBatch = nullptr; // set while SaveAllItems collects the daily files
    QStringList FBufferedLines;
    std::vector<std::unique_ptr<TFiscalRecord>> FItems;
    std::vector<TSummary> FSummaries;
    bool FFirstRates = false;
    int FLinesCount = 0;
    int FExtendedLinesCount = 0;
    bool FReportWaiting = false;
    QString FLastCRC;
    QString FReportFileName;
    QString FDirName;
    QString FRangeFrom, FRangeTo;
    bool FNuberRange = false;
    TDateTime FDateFrom, FDateTo;
    int FNrFrom = 0, FNrTo = 0;
    int FClearCount = 0;
};

// Lines as a Windows-1250 text file with CR LF, written whole or not at all. Raises
// velmor::Exception when the file cannot be written.
void SaveReportLines(const QString &fileName, const QStringList &lines);
// The bytes of a report file: Windows-1250, CR LF after every line.
QByteArray ReportFileBytes(const QStringList &lines);

} // namespace velmor
