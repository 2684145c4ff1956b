#pragma once
// The printer's table of good control codes ("verify.txt" of the device folder): for every
// generated daily file its data, its daily report and each of its receipts and invoices,
// as the program sends them for a check.

#include "generator.h"

namespace velmor::sim::detail {

QByteArray CheckTable(const GeneratedDevice &dev);

} // namespace velmor::sim::detail
