#pragma once
// What a data set is opened from, and the report range handed to it before OpenData.

#include "common/datetime.h"
#include "reports/reportrange.h" // eRangeType

#include <QString>

namespace velmor {

// Ordinals are the wizard's and the automatic download's vocabulary: never reorder.
enum TSourceTypes : int {
    CashFiscalMemory = 0,
    SDCard = 1,
    SDCardTransmission = 2,
    PrinterFiscalMemory = 3,
    FMData = 4,
    SDCardFileTransmission = 5,
    CorvaTaxiTransmission = 6,
    CDCardCashTransmission = 7,
    PrinterCacheMemory = 8,
    CashCacheMemory = 9,
    PrinterInternalCard = 10,
};
constexpr int SourceTypeCount = 11;

// Highest daily-report number asked for.
constexpr int MaxReportNumber = 2143;

// The data set holds electronic-copy files (else fiscal-memory reports).
constexpr bool IsECopySource(TSourceTypes s)
{
    return s == SDCardTransmission || s == SDCard || s == SDCardFileTransmission || s == CDCardCashTransmission ||
           s == PrinterCacheMemory || s == CashCacheMemory;
}

// Sources read through the fiscal printer driver.
constexpr bool IsPrinterSource(TSourceTypes s)
{
    return s == SDCardTransmission || s == PrinterFiscalMemory || s == PrinterCacheMemory ||
           s == PrinterInternalCard;
}

// Sources read through the cash register driver or the taximeter link.
constexpr bool IsCashRegisterSource(TSourceTypes s)
{
    return s == CashFiscalMemory || s == CDCardCashTransmission || s == CashCacheMemory ||
           s == CorvaTaxiTransmission;
}

// Sources opened from a folder on disk.
constexpr bool IsFolderSource(TSourceTypes s)
{
    return s == SDCard || s == FMData || s == SDCardFileTransmission;
}

// Sources downloaded from a device (a download flow does the work).
constexpr bool IsDeviceSource(TSourceTypes s)
{
    return IsPrinterSource(s) || IsCashRegisterSource(s);
}

// Sources for which "Nowe dane" continues after what the archive holds.
constexpr bool SupportsNewRangeOnly(TSourceTypes s)
{
    return s == PrinterFiscalMemory || s == SDCardTransmission || s == CashFiscalMemory ||
           s == CDCardCashTransmission;
}

// A cash register's archive folders take the fiscal form whatever its status answer says
// (one that does not answer it tells nothing), so each kind of its data has one folder.
constexpr bool ArchivedInFiscalForm(TSourceTypes s)
{
    return s == CashFiscalMemory || s == CDCardCashTransmission || s == CashCacheMemory;
}

// The printer's protocol generation is decided before these.
constexpr bool NeedsCheckK17(TSourceTypes s)
{
    return s == SDCardTransmission || s == PrinterFiscalMemory || s == PrinterCacheMemory;
}

// "SDCard", "FMData", ... ; empty for a value out of range.
QString SourceTypeName(int source);
// The inverse; -1 for an unknown name.
int SourceTypeFromName(const QString &name);

} // namespace velmor
