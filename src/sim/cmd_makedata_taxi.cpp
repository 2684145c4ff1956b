// velmor-sim make-data --device taxi --out DIR [--unique-no NO] [--reports N] [options]
#include "commands.h"

#include "common/errors.h"
#include "generator/taxigenerator.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace velmor::sim {

// Gets the make-data arguments with "--device taxi" already removed. It validates them into
// TaxiGeneratorOptions and calls generateTaxiDevice. It returns 0, 2 for usage errors, or 1 when
// generation throws.
int runMakeTaxiData(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Writes what one taximeter holds (see src/sim/taxi/taxidata.h)."));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("DIR"));
    const QCommandLineOption uniqueNo(QStringLiteral("unique-no"), QStringLiteral("Unique number."),
                                      QStringLiteral("NO"), QStringLiteral("TAX12345678"));
    const QCommandLineOption reports(QStringLiteral("reports"), QStringLiteral("Daily reports."), QStringLiteral("N"),
                                     QStringLiteral("10"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("S"),
                                  QStringLiteral("1"));
    const QCommandLineOption resets(QStringLiteral("resets"), QStringLiteral("RAM resets."), QStringLiteral("N"),
                                    QStringLiteral("1"));
    const QCommandLineOption rateChanges(QStringLiteral("rate-changes"), QStringLiteral("Tax-rate changes."),
                                         QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption oldFirmware(QStringLiteral("old-firmware"),
                                         QStringLiteral("Firmware below version 50000 (older record layout)."));
    const QCommandLineOption closed(QStringLiteral("closed"), QStringLiteral("The last report ends the fiscal mode."));
    const QCommandLineOption nonFiscal(QStringLiteral("non-fiscal"), QStringLiteral("Device not in fiscal mode."));
    p.addOptions({out, uniqueNo, reports, seed, resets, rateChanges, oldFirmware, closed, nonFiscal});
    p.addHelpOption();
    QTextStream err(stderr);
    // The parser skips the first element as the program name, so one is prepended to the
    // arguments.
    if (!p.parse(QStringList{QStringLiteral("velmor-sim make-data --device taxi")} + args)) {
        err << p.errorText() << '\n' << p.helpText();
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << p.helpText();
        return 0;
    }
    if (!p.isSet(out)) {
        err << "make-data: --out DIR is required\n";
        return 2;
    }
    TaxiGeneratorOptions opt;
    // Pairs an option with its upper bound and the int it fills; the lower bound is always 0. The
    // reference stays valid because the options outlive the loop.
    struct Bound
    {
        const QCommandLineOption &option;
        int max;
        int *target;
    };
    // Every bound option has a default value, so the loop always overwrites this initial 1.
    int seedValue = 1;
    // Upper bounds: reports 2143, seed INT_MAX, resets 999, rate changes 99.
    for (const Bound &b : {Bound{reports, 2143, &opt.reports}, Bound{seed, INT_MAX, &seedValue},
                           Bound{resets, 999, &opt.resets}, Bound{rateChanges, 99, &opt.rateChanges}}) {
        bool ok = false;
        *b.target = p.value(b.option).toInt(&ok);
        // The first bad value stops the command with exit code 2; targets checked before it have
        // already been written, but that does not matter because nothing is generated.
        if (!ok || *b.target < 0 || *b.target > b.max) {
            err << "make-data: --" << b.option.names().first() << " must be a number from 0 to " << b.max << '\n';
            return 2;
        }
    }
    // The seed is limited to 0..INT_MAX, so the unsigned cast keeps its value.
    opt.seed = std::uint32_t(seedValue);
    opt.uniqueNo = p.value(uniqueNo).toLatin1().trimmed();
    // The flag is inverted: without --old-firmware, the newer firmware record layout is generated.
    opt.newFirmware = !p.isSet(oldFirmware);
    opt.closed = p.isSet(closed);
    opt.fiscal = !p.isSet(nonFiscal);
    try {
        const TaxiDeviceData d = generateTaxiDevice(opt, p.value(out));
        // The unique number printed is the one in the generated data, not the raw option text.
        QTextStream(stdout) << "make-data: taximeter " << d.uniqueNo << ", " << d.records.size() << " records in "
                            << p.value(out) << "\n";
    } catch (const Exception &e) {
        err << "make-data: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace velmor::sim
