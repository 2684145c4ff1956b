/*
 * Stores a device's properties in an XML document with root "Data" and reads them back with
 * checks. SaveToFile writes every field, but the two dates and ResetFullDateFormat only when they
 * are set. LoadFromFile refuses an unreadable file, then fromXml fills a fresh TDeviceInfo field
 * by field. Each missing element gets a default, and the text of the others is converted by
 * toBool, toInt or toDateTime. Their EConvertError is raised again with the file name.
 */
#include "deviceinfo.h"

#include "common/atomicfiles.h"
#include "common/errors.h"
#include "common/filereading.h"
#include "config/xml.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace velmor {

namespace {

const QString Root = QStringLiteral("Data");

// Accepts "true" or "false" in any case, or a base-10 integer where non-zero means true. So " -1 "
// and "2" give true, while "yes" throws.
bool toBool(const QString &name, const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = t.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("\"%1\" nie jest poprawną wartością logiczną (%2)").arg(t.left(40), name));
    return n != 0;
}

// Trimmed base-10 only, so "0x10" or "12a" throw. The quoted text is cut to 40 characters.
std::int32_t toInt(const QString &name, const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(
            QStringLiteral("\"%1\" nie jest poprawną liczbą całkowitą (%2)").arg(text.trimmed().left(40), name));
    return n;
}

[[noreturn]] void outOfRange(const QString &name, const QString &value, const QString &low, const QString &high)
{
    throw EConvertError(QStringLiteral("pole %1 ma wartość %2 spoza zakresu od %3 do %4").arg(name, value, low, high));
}

// A day count written with a point whatever the locale; a comma is read as well.
TDateTime toDateTime(const QString &name, const QString &text)
{
    QString t = text.trimmed();
    // "45000,5" reads as 45000.5. The C locale keeps the parse independent of the system's decimal
    // separator.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        throw EConvertError(QStringLiteral("\"%1\" nie jest poprawną datą (%2)").arg(text.trimmed().left(40), name));
    // Years 1 to 9999: every date conversion holds them.
    static const TDateTime first = *TDateTime::encode(1, 1, 1);
    static const TDateTime last = *TDateTime::encode(9999, 12, 31, 23, 59, 59, 999);
    if (v < first.value() || v > last.value())
        outOfRange(name, text.trimmed().left(40), QStringLiteral("01-01-0001"), QStringLiteral("31-12-9999"));
    return TDateTime(v);
}

QString dateTimeText(TDateTime value)
{
    // Shortest round-trip text in the C locale, so toDateTime reads back the same double.
    return QLocale::c().toString(value.value(), 'g', QLocale::FloatingPointShortest);
}

TDeviceInfo fromXml(const TXML &xml)
{
    const auto b = [&](const char *name, bool def) {
        const QString n = QString::fromLatin1(name);
        // A missing element keeps the default, but a present and malformed one throws instead of
        // falling back.
        return xml.Has(n) ? toBool(n, xml.Get(n).toString()) : def;
    };
    const auto i = [&](const char *name, std::int32_t def) {
        const QString n = QString::fromLatin1(name);
        return xml.Has(n) ? toInt(n, xml.Get(n).toString()) : def;
    };
    TDeviceInfo r;
    r.IsFiscal = b("IsFiscal", false);
    r.IsClosed = b("IsClosed", false);
    r.NIP = xml.Get(QStringLiteral("NIP"), QString()).toString();
    r.HasInvoices = b("HasInvoices", false);
    r.HasTotals = b("HasTotals", false);
    r.LineLen = i("LineLen", 44);
    // The line length sizes every line of the reports made from the folder.
    if (r.LineLen < 0 || r.LineLen > MaxDeviceLineLen)
        outOfRange(QStringLiteral("LineLen"), QString::number(r.LineLen), QStringLiteral("0"),
                   QString::number(MaxDeviceLineLen));
    r.TaxiVersion = b("TaxiVersion", false);
    r.PharmacyVersion = b("PharmacyVersion", false);
    r.TicketVersion = b("TicketVersion", false);
    r.NewCalcTax = b("NewCalcTax", false);
    r.DailyReportVersion = i("DailyReportVersion", 0);
    const auto date = [&](const char *name) -> std::optional<TDateTime> {
        const QString n = QString::fromLatin1(name);
        // An absent date stays an empty optional.
        return xml.Has(n) ? std::optional(toDateTime(n, xml.Get(n).toString())) : std::nullopt;
    };
    r.FiscalStartDate = date("FiscalStartDate");
    r.FiscalEndDate = date("FiscalEndDate");
    // Without this element, ResetFullDateFormat keeps the value that a default-constructed
    // TDeviceInfo gives it.
    if (xml.Has(QStringLiteral("ResetFullDateFormat")))
        r.ResetFullDateFormat = b("ResetFullDateFormat", false);
    return r;
}

} // namespace

void TDeviceInfo::SaveToFile(const QString &fileName) const
{
    TXML xml(Root);
    xml.Put(QStringLiteral("IsFiscal"), IsFiscal);
    xml.Put(QStringLiteral("IsClosed"), IsClosed);
    xml.Put(QStringLiteral("NIP"), NIP);
    xml.Put(QStringLiteral("HasInvoices"), HasInvoices);
    xml.Put(QStringLiteral("HasTotals"), HasTotals);
    xml.Put(QStringLiteral("LineLen"), LineLen);
    xml.Put(QStringLiteral("TaxiVersion"), TaxiVersion);
    xml.Put(QStringLiteral("PharmacyVersion"), PharmacyVersion);
    xml.Put(QStringLiteral("TicketVersion"), TicketVersion);
    xml.Put(QStringLiteral("NewCalcTax"), NewCalcTax);
    xml.Put(QStringLiteral("DailyReportVersion"), DailyReportVersion);
    // Unset optionals are not written, so loading the file leaves them unset again.
    if (FiscalStartDate)
        xml.Put(QStringLiteral("FiscalStartDate"), dateTimeText(*FiscalStartDate));
    if (FiscalEndDate)
        xml.Put(QStringLiteral("FiscalEndDate"), dateTimeText(*FiscalEndDate));
    if (ResetFullDateFormat)
        xml.Put(QStringLiteral("ResetFullDateFormat"), *ResetFullDateFormat);
    // TFolders::Create lets the write create missing folders.
    WriteFileWhole(fileName, xml.toXml(), TFolders::Create);
}

bool TDeviceInfo::LoadFromFile(const QString &fileName)
{
    // A folder without the record is an older one; a record that is there must be a file
    // that can be read whole.
    if (!QFileInfo::exists(fileName))
        return false;
    // A non-empty reason, checked against the MaxSettingsFileSize limit, is raised as an exception
    // instead of returning false.
    const QString refused = UnreadableFileReason(fileName, MaxSettingsFileSize);
    if (!refused.isEmpty())
        throw Exception(refused);
    TXML xml(Root);
    // A file TXML cannot load gives false, just like a missing file.
    if (!xml.LoadFromFile(fileName))
        return false;
    try {
        *this = fromXml(xml);
    } catch (const EConvertError &e) {
        throw EConvertError(
            QStringLiteral("Uszkodzony plik %1: %2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
    return true;
}

} // namespace velmor
