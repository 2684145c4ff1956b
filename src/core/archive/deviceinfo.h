#pragma once
// The device record "device.xml" of a fiscal-memory device folder: attributes of the root
// element "Data".

#include <QString>
#include <cstdint>

namespace velmor {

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

    // Whole file or nothing; raises velmor::Exception when it cannot be written.
    void SaveToFile(const QString &fileName) const;
    // False (record unchanged) for a missing or malformed file. Missing attributes take
    // their defaults (LineLen 44); an attribute that does not convert raises EConvertError
    // and leaves the record unchanged.
    bool LoadFromFile(const QString &fileName);

    bool operator==(const TDeviceInfo &) const = default;
};

} // namespace velmor
