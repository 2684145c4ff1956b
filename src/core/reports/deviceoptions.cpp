/*
 * Copies device options between a TDeviceInfo record and a TDailyReportFormatter, in both
 * directions. ApplyDeviceInfo writes the record into the formatter, and DeviceInfoOf builds a
 * record from the formatter. Both use the same field pairs, so applying a record built by
 * DeviceInfoOf gives the formatter back the options it already had.
 */
#include "deviceoptions.h"

#include "dailyreportformatter.h"

namespace velmor {

void ApplyDeviceInfo(const TDeviceInfo &info, TDailyReportFormatter &formatter)
{
    formatter.IsFiscal = info.IsFiscal;
    formatter.IsClosed = info.IsClosed;
    formatter.NIP = info.NIP;
    formatter.AddTotals = info.HasTotals;
    formatter.AddInvoice = info.HasInvoices;
    formatter.LineLen = info.LineLen;
    formatter.TaxiVersion = info.TaxiVersion;
    formatter.PharmacyVersion = info.PharmacyVersion;
    formatter.TicketVersion = info.TicketVersion;
    formatter.NewTaxCalc = info.NewCalcTax;
    formatter.DailyReportVersion = info.DailyReportVersion;
    // The three dates are optional in the record. When one is absent, the formatter keeps whatever
    // value it already held; the value is not cleared.
    if (info.FiscalStartDate)
        formatter.FiscalStartDate = *info.FiscalStartDate;
    if (info.FiscalEndDate)
        formatter.FiscalEndDate = *info.FiscalEndDate;
    if (info.ResetFullDateFormat)
        formatter.ResetFullDateFormat = *info.ResetFullDateFormat;
}

TDeviceInfo DeviceInfoOf(const TDailyReportFormatter &formatter)
{
    TDeviceInfo info;
    info.IsFiscal = formatter.IsFiscal;
    info.IsClosed = formatter.IsClosed;
    info.NIP = formatter.NIP;
    info.HasInvoices = formatter.AddInvoice;
    info.HasTotals = formatter.AddTotals;
    info.LineLen = formatter.LineLen;
    info.TaxiVersion = formatter.TaxiVersion;
    info.PharmacyVersion = formatter.PharmacyVersion;
    info.TicketVersion = formatter.TicketVersion;
    info.NewCalcTax = formatter.NewTaxCalc;
    info.DailyReportVersion = formatter.DailyReportVersion;
    // In this direction the three dates are copied from the formatter as they stand, with no
    // presence check.
    info.FiscalStartDate = formatter.FiscalStartDate;
    info.FiscalEndDate = formatter.FiscalEndDate;
    info.ResetFullDateFormat = formatter.ResetFullDateFormat;
    return info;
}

} // namespace velmor
