#pragma once
// The download flows of the program, made once beside the drivers and registered on every
// data set that downloads (the import wizard's document window, the command line's import).
// Each device family adds its flow here; a data set uses the first one serving its source.

#include "document/printerdownload.h"

namespace velmor {

class CancelToken;
class TFPrinter;
class TPrintoutsData;

class TDownloadFlows
{
public:
    explicit TDownloadFlows(TFPrinter &printer);
    TDownloadFlows(const TDownloadFlows &) = delete;
    TDownloadFlows &operator=(const TDownloadFlows &) = delete;

    // Adds every flow to the data set and gives it the drivers' cancel token (set by Esc,
    // "Anuluj" or Ctrl-C). The flows must outlive the data set.
    void RegisterOn(TPrintoutsData &data);
    // The token the data set stops on.
    CancelToken &cancelToken();

    TPrinterDownloadFlow &printer() { return m_printer; }
    // The last download ended at the operator's cancel or refusal.
    bool Cancelled() const { return m_printer.Cancelled() || m_printer.Declined(); }

private:
    TFPrinter &m_printerDriver;
    TPrinterDownloadFlow m_printer;
};

} // namespace velmor
