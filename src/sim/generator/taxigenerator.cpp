/*
 * Builds a taximeter's fiscal memory that is the same for the same options. generateTaxiDevice
 * walks the reports day by day. It puts rate-change and reset records before the reports that
 * eventBefore picks, then adds that day's daily report. Each record is a list of byte fields whose
 * first field is its record type: "11", "12" or "10". All randomness comes from one generator
 * seeded from the options and is drawn only in daySales. The result is then saved into the target
 * directory.
 */
#include "generator/taxigenerator.h"

#include <QDateTime>

#include <random>

namespace velmor::sim {

namespace {

using Fields = QList<QByteArray>;

// Resets on the older firmware pass withTime false and get only "dd-MM-yyyy".
QByteArray dateText(const QDateTime &t, bool withTime = true)
{
    return t.toString(withTime ? QStringLiteral("dd-MM-yyyy HH:mm") : QStringLiteral("dd-MM-yyyy")).toLatin1();
}

// Rates in hundredths of a percent and types: A, B normal, C flat "R-ryczałt", D the flat
// rate itself, E unused, F exempt, G zero.
Fields rateChange(const QDateTime &when, bool lowerB)
{
    // After the date come four zeros, seven rates in letter order and then seven types, with C of
    // type 3 and D of type 4. lowerB picks 500 (5 %) instead of 800 for B, and E's rate is left
    // empty.
    return {"11", dateText(when), "0", "0", "0", "0", "2300", lowerB ? "500" : "800", "800", "9998", "", "10000",
            "0", "1", "1", "3", "4", "0", "2", "1"};
}

struct Day
{
    std::array<int, 7> totals{}; // gross hundredths per letter
    int tax = 0, sale = 0;
};

// Only letters A, B, C, D and F (indexes 0, 1, 2, 3, 5) get a total, each between 1000 and 50999
// hundredths; E and G stay 0. Tax is taken out of the gross with integer division, for example
// 12300 at 23 % gives 12300*23/123 = 2300. Every filled letter counts in sale, but D and F add no
// tax.
Day daySales(std::mt19937 &rng)
{
    static const int ratePercent[7] = {23, 8, 8, 0, 0, 0, 0};
    Day d;
    for (int i : {0, 1, 2, 3, 5}) {
        d.totals[size_t(i)] = int(rng() % 50000) + 1000;
        d.sale += d.totals[size_t(i)];
        if (i != 3 && i != 5)
            d.tax += d.totals[size_t(i)] * ratePercent[i] / (100 + ratePercent[i]);
    }
    return d;
}

// Most fields cycle with the report number n. The flag 8192 is set on every fourth report (4, 8,
// …) and is repeated as a 1 near the end; 32768 is added on the closing report. The newer firmware
// adds two times 14 h and 10 min before the report. For a report at 22:00 that gives 08:00 and
// 21:50. The older firmware leaves both fields empty.
Fields dailyReport(const TaxiGeneratorOptions &o, std::mt19937 &rng, int n, const QDateTime &when, bool closing)
{
    const Day d = daySales(rng);
    int flags = (n % 4 == 0) ? 8192 : 0;
    if (closing)
        flags |= 32768;
    Fields f = {"10", dateText(when), QByteArray::number(20 + n % 7), QByteArray::number(n % 3),
                QByteArray::number(flags), QByteArray::number((n % 3) * 150)};
    for (int t : d.totals)
        f << QByteArray::number(t);
    f << QByteArray::number(n) << QByteArray::number(25 + n % 7) << QByteArray::number(30 * n)
      << QByteArray::number(d.tax) << QByteArray::number(d.sale)
      << QByteArray::number(flags & 8192 ? 1 : 0) << "0";
    if (o.newFirmware)
        f << dateText(when.addSecs(-14 * 3600)) << dateText(when.addSecs(-600));
    else
        f << "" << "";
    return f;
}

// Odd reset numbers write "1" in the last two fields and even numbers write "0".
Fields reset(const TaxiGeneratorOptions &o, const QDateTime &when, int number)
{
    return {"12", dateText(when, o.newFirmware), "Awaria zasilania", QByteArray::number(number),
            number % 2 ? "1" : "0", number % 2 ? "1" : "0"};
}

// Report positions at which k events happen, spread evenly over reports 1..n.
bool eventBefore(int report, int k, int n)
{
    for (int i = 1; i <= k; ++i)
        if (report == qMax(2, (i * n) / (k + 1) + 1))
            return true;
    return false;
}

} // namespace

TaxiDeviceData generateTaxiDevice(const TaxiGeneratorOptions &o, const QString &dir)
{
    std::mt19937 rng(o.seed);
    TaxiDeviceData d;
    d.uniqueNo = o.uniqueNo;
    d.nip = o.nip;
    d.fiscal = o.fiscal;
    d.versionText = o.newFirmware ? "TAXI T2 v. 52000" : "TAXI T1 v. 45000";
    const QDateTime first(o.firstDate, QTime(8, 0));
    // The fiscal start and the first rate setting are dated the day before report 1.
    d.fiscalStart = dateText(first.addDays(-1));
    d.records << rateChange(first.addDays(-1), false);
    int resets = 0;
    // Report n falls on day n-1 after the first date. A rate change is stamped at 08:00, a reset
    // at 08:30 and the report at 22:00. Even-numbered reports carry the lowered B rate.
    for (int n = 1; n <= o.reports; ++n) {
        const QDateTime day = first.addDays(n - 1);
        if (eventBefore(n, o.rateChanges, o.reports))
            d.records << rateChange(day, n % 2 == 0);
        if (eventBefore(n, o.resets, o.reports))
            d.records << reset(o, day.addSecs(1800), ++resets);
        const bool closing = o.closed && n == o.reports;
        d.records << dailyReport(o, rng, n, day.addSecs(14 * 3600), closing);
        if (closing)
            d.fiscalEnd = dateText(day.addSecs(14 * 3600));
    }
    d.save(dir);
    return d;
}

} // namespace velmor::sim
