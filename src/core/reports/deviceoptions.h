#pragma once
// The formatter's device options as the device record "device.xml" keeps them: read when a
// fiscal-memory folder is opened, written at the end of a fiscal-memory download.

#include "archive/deviceinfo.h"

namespace velmor {

class TDailyReportFormatter;

// IsFiscal, IsClosed, NIP, AddTotals (HasTotals), AddInvoice (HasInvoices), LineLen,
// TaxiVersion, PharmacyVersion, TicketVersion, NewTaxCalc (NewCalcTax), DailyReportVersion,
// and FiscalStartDate, FiscalEndDate and ResetFullDateFormat when the record has them.
void ApplyDeviceInfo(const TDeviceInfo &info, TDailyReportFormatter &formatter);
// The same fields taken back from the formatter.
TDeviceInfo DeviceInfoOf(const TDailyReportFormatter &formatter);

} // namespace velmor
