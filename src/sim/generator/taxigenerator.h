#pragma once
// What one taximeter holds, deterministic for a seed: its identity and a fiscal memory of
// daily reports with the flat-rate letters (type 3 "R-ryczałt" and type 4 "RYCZAŁT"),
// a first rate setting, rate changes and RAM resets spread over the reports, and, when
// closed, a last report that ends the fiscal mode. The older firmware (below version
// 50000) writes resets with a date only and no sale times; the newer one the full layout.

#include "taxi/taxidata.h"

#include <QDate>
#include <cstdint>

namespace velmor::sim {

struct TaxiGeneratorOptions
{
    QByteArray uniqueNo = "TAX12345678";
    QByteArray nip = "5260250274";
    int reports = 10;
    int resets = 1;
    int rateChanges = 1;
    std::uint32_t seed = 1;
    bool fiscal = true;
    bool closed = false;
    bool newFirmware = true; // version 52000, else 45000
    QDate firstDate = QDate(2014, 1, 2);
};

// Writes taxi.ini and records.txt into dir and returns what it wrote.
TaxiDeviceData generateTaxiDevice(const TaxiGeneratorOptions &options, const QString &dir);

} // namespace velmor::sim
