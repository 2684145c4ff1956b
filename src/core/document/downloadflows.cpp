/*
 * Keeps the printer, cash-register and taximeter download flows beside the two drivers and
 * registers all three on a data set; the taximeter flow is built on the printer driver.
 */
#include "document/downloadflows.h"

#include "cashregister/r5device.h"
#include "document/printoutsdata.h"
#include "printer/fprinter.h"

namespace velmor {

TDownloadFlows::TDownloadFlows(TFPrinter &printer, TR5Device &cashRegister)
    : m_printerDriver(printer), m_cashDriver(cashRegister), m_printer(printer), m_cash(cashRegister), m_taxi(printer)
{
}

void TDownloadFlows::RegisterOn(TPrintoutsData &data, bool cashRegister)
{
    m_cashRegister = cashRegister;
    data.AddDownloadFlow(&m_printer);
    data.AddDownloadFlow(&m_cash);
    data.AddDownloadFlow(&m_taxi);
    data.SetCancelToken(&cancelToken());
}

CancelToken &TDownloadFlows::cancelToken()
{
    // This reads the flag stored by the last RegisterOn, so it changes with each registration.
    // Before any registration the default false picks the printer driver's token.
    return m_cashRegister ? m_cashDriver.cancelToken() : m_printerDriver.cancelToken();
}

} // namespace velmor
