#pragma once
// The import wizard's choices turned into a data set's source, range and link: the one
// place the wizard and the command line share.

#include "document/sourcetypes.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmor {

class TPrintoutsData;

enum class TImportDevice { Printer, CashRegister, Taximeter, CardReader };
enum class TImportData { ECopy, FiscalMemory, Cache, InternalCopy };
// The range choice; the values are those of the configuration's ImportRangeType.
enum TImportRange : int { irByDates = 1, irByNumbers = 2, irNewData = 3, irAll = 4 };

// The wizard's source code: 3 printer e-copy, 1 printer fiscal memory, 9 internal copy,
// 7 printer cache, 6 cash register e-copy, 2 its fiscal memory, 8 its cache (any other
// data), 5 taximeter, 4 card reader.
int GetSourceIndex(TImportDevice device, TImportData data);
// The data set's source for a code; -1 for a code the wizard never gives.
int SourceForCode(int code);

// Fiscal memory and the taximeter always take everything; other choices are free.
bool RangeChoiceAllowed(TImportDevice device, TImportData data, TImportRange range);
// The cache goes straight to the run: no unique number and no range.
bool ImportAsksRange(TImportDevice device, TImportData data);
// The unique-number page accepts exactly 11 or 13 characters.
bool UniqueNoTextAccepted(const QString &text);
// The sub-folders of dir whose names have the 8.3 form of a unique number (eight
// characters, ".", two or three characters), sorted.
QStringList FindCardDeviceFolders(const QString &dir);

struct TImportChoices
{
    TImportDevice Device = TImportDevice::Printer;
    TImportData Data = TImportData::ECopy;
    QString DeviceFolder;      // the card reader's device folder (a path)
    bool OtherUniqueNo = false; // "Inny" rather than "Aktualny"
    QString UniqueNo;          // the number typed under "Inny"
    TImportRange Range = irAll;
    QDate FromDate;
    QDate ToDate;
    QString FromNoText = QStringLiteral("0");
    QString ToNoText = QStringLiteral("2143");
};

struct TImportPlan
{
    int Code = 0;
    TSourceTypes Source = SDCardTransmission;
    bool OpenLink = false;       // the run opens the device link first
    bool LinkForPrinter = false; // that link is the printer's (else the cash register's)
};

// The wizard's run, steps 2 and 3: hands the choices to the data set and sets its source.
TImportPlan PrepareImport(const TImportChoices &choices, TPrintoutsData &data);

// The whole run after the document exists: PrepareImport, then openLink(forPrinter) when the
// source needs a link, then OpenData. Errors propagate to the caller.
TImportPlan RunImport(const TImportChoices &choices, TPrintoutsData &data,
                      const std::function<void(bool forPrinter)> &openLink);

} // namespace velmor
