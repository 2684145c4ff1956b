#pragma once
// One fiscal-memory record, whatever its source (printer, cash register, taximeter or a daily
// report rebuilt from electronic-copy text), and its ".fmr" file.
//
// ".fmr" layout: typed values, little-endian, no header. Integer: type byte 02/03/04 then
// 1/2/4 bytes (smallest form); date-time: 11 then an 8-byte double (an integer is accepted
// on reading); boolean: 08 false / 09 true; string: a length byte (<= 255) then the bytes.
// Trailing groups are optional on reading, since older files end earlier.

#include "common/datetime.h"
#include "common/errors.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <utility>

namespace velmor {

// Ordinals are stored in ".fmr" files: never reorder.
enum TFMRecordType : std::int32_t {
    fmrtUnknown = 0,
    fmrtStdDailyReport = 1,
    fmrtNewDailyReport = 2,
    fmrtMacedonianDailyReport = 3,
    fmrtNewMacedonianDailyReport = 4,
    fmrtPhmDailyReport = 5,
    fmrtPTUChange = 6,
    fmrtRAMReset = 7,
    fmrtSaleInit = 8,
    fmrtSummary = 9,
    fmrtCurrencyChange = 10,
    fmrtCurrencyDeclaration = 11,
    fmrtFirstCurrencySet = 12,
    fmrtCloseCard = 13,
    fmrtEndOfData = 14,
    fmrtNewDailyReportWithTotals = 15,
    fmrtNewPhmDailyReportWithTotals = 16,
    fmrtNewDailyReport2013 = 17,
    fmrtNewDailyReport2014 = 18,
    fmrtNewPhmDailyReport2013 = 19,
    fmrtNewPhmDailyReport2014 = 20,
    fmrtCloseCard2013 = 21,
    fmrtRAMReset2013 = 22,
    fmrtCloseCard2014_ = 23,
    fmrtNewDailyReport2016 = 24,
    fmrtNewDailyReport2017 = 25,
    fmrtNewPhmDailyReport2017 = 26,
};
constexpr int FMRecordTypeCount = 27;

// Record-kind classes, kept here so every reader classifies kinds alike.
// Any daily report, with or without totals.
bool IsDailyReportType(TFMRecordType type);
// A daily report carrying totals (every daily kind but fmrtNewDailyReport).
bool IsTotalsDailyReportType(TFMRecordType type);
// A daily report of the pharmacy variant.
bool IsPharmacyDailyReportType(TFMRecordType type);
bool IsResetType(TFMRecordType type);
bool IsCloseCardType(TFMRecordType type);

enum TTaxState : std::uint8_t { tsUnused = 0, tsTax = 1, tsFree = 2, tsMix = 3, tsZero = 4 };

// Values of RFMRecord::ResetType.
enum TResetType : std::uint16_t {
    rtRAMFiscal = 135,
    rtDBFiscal = 152,
    rtECopyMemory = 26367,
    rtFiscalRamWithoutPLU = 2439,
    rtReceipt = 65297,
    rtALL = 65535,
};

// Tax-rate letters A..G index every per-rate array.
constexpr int TaxRateCount = 7;
using TTaxStrings = std::array<QByteArray, TaxRateCount>;
using TTaxStates = std::array<TTaxState, TaxRateCount>;
using TTaxInts = std::array<std::int32_t, TaxRateCount>;
// 'A'..'G' -> 0..6, anything else -> -1.
constexpr int TaxIndex(char letter) { return (letter >= 'A' && letter <= 'G') ? letter - 'A' : -1; }

struct RFMStats
{
    TDateTime BeginDate;
    TDateTime EndDate;
    std::int32_t BeginNo = 0;
    std::int32_t EndNo = 0;
    TTaxStrings PTUStat;
    TTaxStates PTUUsed{};
    TTaxStates FlatPTUUsed{};
    TTaxStrings FlatPTUStat;

    bool operator==(const RFMStats &) const = default;
};

struct RFMCurrency
{
    QByteArray Name;
    TDateTime ChangeDate;
    TDateTime RecordDate;

    bool operator==(const RFMCurrency &) const = default;
};

struct RFMCloseCard
{
    std::int32_t CardNo = 0;
    TDateTime CloseDate;
    QByteArray ID;
    TDateTime FirstPrintoutDate;
    TDateTime LastPrintoutDate;
    std::int32_t FirstPrinoutNo = 0;
    std::int32_t LastPrinoutNo = 0;
    TDateTime FirstReportDate;
    TDateTime LastReportDate;
    std::int32_t FirstReportNo = 0;
    std::int32_t LastReportNo = 0;

    bool operator==(const RFMCloseCard &) const = default;
};

// String fields are the device's 8-bit text, unchanged (amounts keep the device's notation).
struct RFMRecord
{
    TFMRecordType RecordType = fmrtUnknown;
    RFMStats Status;
    RFMCurrency Currency;
    QByteArray Year, Month, Day, Hour, Minute, Second; // two-digit year as sent
    QByteArray ReceiptCount, InvoiceCount, CancelledReceiptCount, ValuationCount, CancelledReceiptTotal,
        TotalPayment;
    TTaxStrings Total, TotalInvoice, InvoiceSale, Sale, PTU;
    QByteArray PTUTotal;
    TTaxStrings TotalPTU, TotalInvoicePTU;
    QByteArray TotalInvoiceTax, TotalInvoiceSale, SumTotalInvoiceSale, ResetReason, ResetNumber, ResetCount,
        ResetDBCount, ResetDBCtrlCount, DBMemChangeCount, DBChangeCount, ReportNumber, ReportPrintoutNo,
        ReceiptTotal, ReturnReceiptTotal, MacedonianReturnReceiptTotal, PrintoutCount, LastReceipt,
        LastPrintoutNo, ReturnReceiptCount, MacedonianReturnReceiptCount, TotalTax, TotalSale,
        TotalSaleFromBegin, TotalTaxFromBegin, TotalInvoiceSaleFromBegin, TotalInvoiceTaxFromBegin;
    TDateTime Date;
    QByteArray TotalFree, TotalInvoiceFree, SaleFree, FreeRatesNames;
    RFMCloseCard Card;
    TTaxInts TaxType{};
    std::int32_t PricingCount = 0;
    std::int32_t CanceledPricingCount = 0;
    QByteArray Charge;
    TDateTime FiscalizationDate;
    QByteArray ECopyCRC;
    std::uint16_t ResetType = 0;
    bool SaleAfterReset = false;
    TDateTime CloseFiscalDate;
    TDateTime FirstSale;
    TDateTime LastSale;
    std::int32_t NormalTicketsCount = 0;
    std::int32_t DiscountTicketsWithRefoundCount = 0;
    std::int32_t DiscountTicketsWithoutRefoundCount = 0;
    std::int32_t ForeginTicketsCount = 0;
    QByteArray SaleWithoutTax;
    TTaxStrings FlatPTU;
    QByteArray FlatPTUTotal, FlatRateTotalSale, FlatTotalSale;
    std::int32_t PTUSign = 0;
    std::int32_t FlatPTUSign = 0;

    bool operator==(const RFMRecord &) const = default;
};

// A record held by the report formatter: a full copy.
class TFiscalRecord
{
public:
    explicit TFiscalRecord(const RFMRecord &record) : FMRecord(record) {}
    explicit TFiscalRecord(RFMRecord &&record) : FMRecord(std::move(record)) {}
    RFMRecord FMRecord;
};

// A damaged ".fmr" file: cut short ("Błąd odczytu strumienia") or a value of the wrong type
// ("Invalid property value").
class EReadError : public Exception
{
public:
    using Exception::Exception;
};

// Pure codec of the ".fmr" byte layout.
QByteArray EncodeFMRecord(const RFMRecord &record);
// Decodes into a copy of `record`; on success the copy replaces it, on EReadError `record`
// stays untouched. Fields the data does not hold keep their values.
void DecodeFMRecord(const QByteArray &data, RFMRecord &record);

// Writes the whole file or nothing (TFileWriter); raises EFileWriteError on failure.
void SaveFMRecToFile(const QString &fileName, const RFMRecord &record);
// Raises EReadError for a damaged file and velmor::Exception when it cannot be read
// (ReadWholeFile, MaxRecordFileSize).
void LoadFromFMRecFromFile(const QString &fileName, RFMRecord &record);

// "0001.fmr" for the record read first.
QString FMRecordFileName(int position);

} // namespace velmor
