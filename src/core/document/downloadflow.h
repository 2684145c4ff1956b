#pragma once
// The seam between a data set and the device download flows (printer, cash register,
// taximeter). OpenData asks the flow that serves its source, in this order:
//   1. CheckK17 (printer sources that need the protocol generation decided);
//   2. ReadUniqueNo while reading the data set's identity (ReadFiscalNo);
//   3. Download, which stores files in the archive and adds rows to the data set.
// The data set then runs its own follow-up step for the source (listing analysis of an
// electronic copy, or the fiscal-memory folder of a taximeter download). A flow reaches the
// data set's range, table, card list, status, progress, cancel and archive folder through
// the TPrintoutsData it is given; every question goes through the data set's prompt.

#include "document/sourcetypes.h"

#include <QByteArray>

namespace velmor {

class TPrintoutsData;

class IDownloadFlow
{
public:
    virtual ~IDownloadFlow() = default;

    // True for the sources this flow downloads.
    virtual bool Serves(TSourceTypes source) const = 0;

    // Decides the printer's protocol generation; must not raise.
    virtual void CheckK17(TPrintoutsData &data) { (void)data; }

    // The device's unique number as it reports it (the data set trims it, expands a short
    // form and checks its length). The flow also sets the device facts it knows on the data
    // set: SetIsFiscal, and for cash registers and taximeters SetDeviceName, SetNewCalcTax
    // and SetDailyReportVersion.
    virtual QByteArray ReadUniqueNo(TPrintoutsData &data) = 0;

    // The download of the data set's source.
    virtual void Download(TPrintoutsData &data) = 0;
};

} // namespace velmor
