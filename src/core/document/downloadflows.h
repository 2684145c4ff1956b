#pragma once
// The download flows of the program, made once beside the drivers and registered on every
// data set that downloads (the import wizard's document window, the automatic download, the
// command line's import and watch). Each device family adds its flow here; a data set uses
// the first one serving its source.

#include "document/cashdownload.h"
#include "document/printerdownload.h"
#include "document/taxidownload.h"

namespace velmor {

class CancelToken;
class TFPrinter;
class TPrintoutsData;
class TR5Device;

class TDownloadFlows
{
public:
    TDownloadFlows(TFPrinter &printer, TR5Device &cashRegister);
    TDownloadFlows(const TDownloadFlows &) = delete;
    TDownloadFlows &operator=(const TDownloadFlows &) = delete;

    // Adds every flow to the data set and gives it the cancel token (set by Esc, "Anuluj"
    // or Ctrl-C) of the driver that will run: the cash register's when cashRegister is set,
    // otherwise the printer's (the taximeter talks over the printer's link). The flows must
    // outlive the data set.
    void RegisterOn(TPrintoutsData &data, bool cashRegister = false);
    // The token of the last registration.
    CancelToken &cancelToken();

    TPrinterDownloadFlow &printer() { return m_printer; }
    // The last download ended at the operator's cancel or refusal.
    bool Cancelled() const { return m_printer.Cancelled() || m_printer.Declined(); }

private:
    TFPrinter &m_printerDriver;
    TR5Device &m_cashDriver;
    TPrinterDownloadFlow m_printer;
    TCashDownloadFlow m_cash;
    TTaxiDownloadFlow m_taxi;
    bool m_cashRegister = false;
};

} // namespace velmor
