#pragma once
// The cash register's own facts, written next to the generated content as the [cash] group
// of device.ini: the status answer's model name and firmware version, whether the extended
// tax-number request answers, and when fiscal mode began (the first record's day).

#include "generator.h"

#include <QByteArray>

namespace velmor::sim {

struct TCashOptions
{
    QByteArray model = "Korle";
    QByteArray applVersion = "0100";
    bool nipEx = false;
    bool shortUniqueNo = false;
};

void WriteCashOptions(const GeneratedDevice &device, const TCashOptions &options);

} // namespace velmor::sim
