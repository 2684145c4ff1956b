#include "document/downloadflows.h"

#include "document/printoutsdata.h"
#include "printer/fprinter.h"

namespace velmor {

TDownloadFlows::TDownloadFlows(TFPrinter &printer) : m_printerDriver(printer), m_printer(printer) {}

void TDownloadFlows::RegisterOn(TPrintoutsData &data)
{
    data.AddDownloadFlow(&m_printer);
    data.SetCancelToken(&cancelToken());
}

CancelToken &TDownloadFlows::cancelToken()
{
    return m_printerDriver.cancelToken();
}

} // namespace velmor
