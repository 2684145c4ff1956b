#pragma once
// The device record "device.xml" of a fiscal-memory device folder: attributes of the root
// element "Data".

#include "common/datetime.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace velmor {

// The longest printout line a record may state: the devices print 40 to 48 characters.
inline constexpr std::int32_t MaxDeviceLineLen = 255;

struct TDeviceInfo
{
    bool IsFiscal = false;
    bool IsClosed = false;
    QString NIP;
    bool HasInvoices = false;
    bool HasTotals = false;
    std::int32_t LineLen = 0;
    bool TaxiVersion = false;
    bool PharmacyVersion = false;
    bool TicketVersion = false;
    bool NewCalcTax = false;
    std::int32_t DailyReportVersion = 0;
    // What the download formatted the daily reports with: the fiscalisation and closing
    // dates (0: each report's own date) and the long date of RAM resets. Kept so that opening
    // the folder rewrites its texts as the download wrote them. Empty when the record
    // predates them: the formatter then keeps its own.
    std::optional<TDateTime> FiscalStartDate;
    std::optional<TDateTime> FiscalEndDate;
    std::optional<bool> ResetFullDateFormat;

    // Whole file or nothing; raises velmor::Exception when it cannot be written.
    void SaveToFile(const QString &fileName) const;
    // False (record unchanged) for a missing or malformed file. Missing attributes take
    // their defaults (LineLen 44). An attribute that does not convert, a LineLen outside 0
    // to MaxDeviceLineLen or a date outside the years 1 to 9999 raises EConvertError naming
    // the file and the field; a record that is not a regular file of at most
    // MaxSettingsFileSize raises velmor::Exception. Either leaves the record unchanged.
    bool LoadFromFile(const QString &fileName);

    bool operator==(const TDeviceInfo &) const = default;
};

} // namespace velmor
