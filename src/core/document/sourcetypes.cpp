/*
 * Maps source ordinals to fixed names and back, by position in kNames; an ordinal out of range
 * gives an empty string, and an unknown name gives -1.
 */
#include "sourcetypes.h"

namespace velmor {

namespace {
// Entries must stay in TSourceTypes ordinal order; the reverse lookup is an exact, case-sensitive
// scan.
const char *const kNames[SourceTypeCount] = {
    "CashFiscalMemory",       "SDCard",          "SDCardTransmission", "PrinterFiscalMemory",
    "FMData",                 "SDCardFileTransmission", "CorvaTaxiTransmission", "CDCardCashTransmission",
    "PrinterCacheMemory",     "CashCacheMemory", "PrinterInternalCard",
};
}

QString SourceTypeName(int source)
{
    if (source < 0 || source >= SourceTypeCount)
        return QString();
    return QString::fromLatin1(kNames[source]);
}

int SourceTypeFromName(const QString &name)
{
    for (int i = 0; i < SourceTypeCount; ++i)
        if (name == QLatin1String(kNames[i]))
            return i;
    return -1;
}

} // namespace velmor
