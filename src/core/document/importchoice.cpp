/*
 * Maps the wizard's device and data choice to a numeric source code, then to a data-set source,
 * and copies the range and folder choices into the data set. PrepareImport settles the range, the
 * source and the link flags. RunImport adds opening the link through the caller's callback and
 * then OpenData, so the data set's fields are all set before any link opens. The small predicates
 * back the wizard's page checks.
 */
#include "importchoice.h"

#include "document/printoutsdata.h"

#include <QDir>
#include <QRegularExpression>

namespace velmor {

int GetSourceIndex(TImportDevice device, TImportData data)
{
    switch (device) {
    case TImportDevice::Printer:
        switch (data) {
        case TImportData::ECopy:
            return 3;
        case TImportData::FiscalMemory:
            return 1;
        case TImportData::InternalCopy:
            return 9;
        case TImportData::Cache:
            return 7;
        }
        // This inner switch covers all four TImportData values; a value outside them falls through
        // to the final return of 3.
        break;
    case TImportDevice::CashRegister:
        switch (data) {
        case TImportData::ECopy:
            return 6;
        case TImportData::FiscalMemory:
            return 2;
        // For the cash register, both Cache and InternalCopy give 8.
        default:
            return 8;
        }
    case TImportDevice::Taximeter:
        return 5;
    case TImportDevice::CardReader:
        return 4;
    }
    return 3;
}

int SourceForCode(int code)
{
    switch (code) {
    case 1:
        return PrinterFiscalMemory;
    case 2:
        return CashFiscalMemory;
    case 3:
        return SDCardTransmission;
    case 4:
        return SDCardFileTransmission;
    case 5:
        return CorvaTaxiTransmission;
    case 6:
        return CDCardCashTransmission;
    case 7:
        return PrinterCacheMemory;
    case 8:
        return CashCacheMemory;
    case 9:
        return PrinterInternalCard;
    default:
        return -1;
    }
}

bool RangeChoiceAllowed(TImportDevice device, TImportData data, TImportRange range)
{
    // The taximeter always forces "everything", and fiscal memory forces it for every device
    // except the card reader. For example, CashRegister with FiscalMemory and irByDates returns
    // false.
    const bool allOnly = device == TImportDevice::Taximeter ||
                         (data == TImportData::FiscalMemory && device != TImportDevice::CardReader);
    return !allOnly || range == irAll;
}

bool ImportAsksRange(TImportDevice device, TImportData data)
{
    const bool dataPage = device == TImportDevice::Printer || device == TImportDevice::CashRegister;
    // Only Cache on the printer or the cash register skips the range; Cache chosen with the card
    // reader or the taximeter still asks for it.
    return !(dataPage && data == TImportData::Cache);
}

bool UniqueNoTextAccepted(const QString &text)
{
    return text.size() == 11 || text.size() == 13;
}

QStringList FindCardDeviceFolders(const QString &dir)
{
    static const QRegularExpression form(QStringLiteral("^[^.]{8}\\.[^.]{2,3}$"));
    QStringList found;
    for (const QString &name : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (form.match(name).hasMatch())
            found << name;
    // Sorting keeps the result independent of the order of the directory listing.
    found.sort();
    return found;
}

namespace {

int numberOr(const QString &text, int fallback)
{
    bool ok = false;
    // The text is trimmed so padded input still parses; text that fails to parse, including empty
    // text, gives the fallback.
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? n : fallback;
}

} // namespace

TImportPlan PrepareImport(const TImportChoices &choices, TPrintoutsData &data)
{
    TImportRange range = choices.Range;
    // The range page offers only "Wszystko" for these; a stale choice must not narrow them.
    if (!RangeChoiceAllowed(choices.Device, choices.Data, range))
        range = irAll;

    data.FromDate = TDateTime::fromDate(choices.FromDate);
    data.ToDate = TDateTime::fromDate(choices.ToDate);
    data.FromNo = numberOr(choices.FromNoText, 0);
    // An unreadable upper bound falls back to MaxReportNumber and an unreadable lower one to 0,
    // which leaves the range open at that end.
    data.ToNo = numberOr(choices.ToNoText, MaxReportNumber);
    data.FullRange = range == irAll;
    data.OnlyNew = range == irNewData;
    // Only irByDates selects dates; irByNumbers, irNewData and irAll all give rtFromNumber.
    data.RangeType = range == irByDates ? rtFromDate : rtFromNumber;
    data.DeviceFolder = choices.DeviceFolder;

    TImportPlan plan;
    plan.Code = GetSourceIndex(choices.Device, choices.Data);
    plan.Source = TSourceTypes(SourceForCode(plan.Code));
    data.FSourceIndex = plan.Source;
    // For printer e-copy (3) and internal copy (9), the folder field carries the unique number:
    // the typed one under "Inny", otherwise empty, so the printer flow reads the number from the
    // device.
    if (plan.Code == 3 || plan.Code == 9)
        data.DeviceFolder = choices.OtherUniqueNo ? choices.UniqueNo : QString();

    // The card reader (4) and taximeter (5) open no link; codes 2, 6 and 8 open the cash
    // register's link.
    plan.OpenLink = plan.Code != 4 && plan.Code != 5;
    plan.LinkForPrinter = plan.Code == 1 || plan.Code == 3 || plan.Code == 7 || plan.Code == 9;
    return plan;
}

TImportPlan RunImport(const TImportChoices &choices, TPrintoutsData &data,
                      const std::function<void(bool forPrinter)> &openLink)
{
    const TImportPlan plan = PrepareImport(choices, data);
    // With an empty callback no link is opened, but OpenData still runs.
    if (plan.OpenLink && openLink)
        openLink(plan.LinkForPrinter);
    data.OpenData();
    return plan;
}

} // namespace velmor
