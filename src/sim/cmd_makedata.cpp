// velmor-sim make-data --out DIR --unique-no NO --reports N [--seed S] [options]
#include "commands.h"

#include "common/errors.h"
#include "generator/cashoptions.h"
#include "generator/generator.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTextStream>

namespace velmor::sim {

// Returns 0 on success, 2 for a usage or range error before generation, and 1 when generation
// throws an Exception. Printer content is always generated first; cash content is added on top of
// it.
int runMakeData(const QStringList &args)
{
    // "--device taxi" writes a taximeter's content; printers (the default) and cash registers
    // are read below.
    if (const qsizetype at = args.indexOf(QStringLiteral("--device")); at >= 0 && at + 1 < args.size()) {
        QStringList rest = args;
        const QString device = rest.takeAt(at + 1);
        rest.removeAt(at);
        if (device == QLatin1String("taxi"))
            return runMakeTaxiData(rest);
        // For printer and cash, rest is dropped and the untouched args are parsed below. The
        // device option is therefore declared there too and read again after generation.
        if (device != QLatin1String("printer") && device != QLatin1String("cash")) {
            QTextStream(stderr) << "make-data: unknown device " << device << '\n';
            return 2;
        }
    }
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Writes what one fiscal printer holds: daily electronic-copy files with every document kind,\n"
                       "ID files, the cache and the fiscal-memory records, deterministic for a seed (see\n"
                       "src/sim/generator/generator.h and printouts.h for the layouts)."));
    // It has no default value; its presence is enforced after parsing.
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("DIR"));
    const QCommandLineOption uniqueNo(QStringLiteral("unique-no"), QStringLiteral("Unique number."), QStringLiteral("NO"),
                                      QStringLiteral("ABC12345678"));
    const QCommandLineOption reports(QStringLiteral("reports"), QStringLiteral("Daily reports."), QStringLiteral("N"),
                                     QStringLiteral("10"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("S"),
                                  QStringLiteral("1"));
    const QCommandLineOption cards(QStringLiteral("cards"), QStringLiteral("Memory cards."), QStringLiteral("N"),
                                   QStringLiteral("2"));
    const QCommandLineOption resets(QStringLiteral("resets"), QStringLiteral("RAM resets."), QStringLiteral("N"),
                                    QStringLiteral("0"));
    const QCommandLineOption rateChanges(QStringLiteral("rate-changes"), QStringLiteral("Tax-rate changes."),
                                         QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption currencyChanges(QStringLiteral("currency-changes"),
                                             QStringLiteral("Currency changes (PLN and EUR in turn)."),
                                             QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption receipts(QStringLiteral("receipts"),
                                      QStringLiteral("Documents a day (receipts, invoices, pharmacy and ticket "
                                                     "documents, cancelled receipts)."),
                                      QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption olderReports(QStringLiteral("older-reports"),
                                          QStringLiteral("The first N daily files in electronic-copy version "
                                                         "1.00.300 (no line attributes)."),
                                          QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption lineLen(QStringLiteral("line-len"), QStringLiteral("Line length."), QStringLiteral("N"),
                                     QStringLiteral("40"));
    const QCommandLineOption version(QStringLiteral("version-text"), QStringLiteral("Printer version text."),
                                     QStringLiteral("TEXT"), QStringLiteral("MORVA E/4.03"));
    const QCommandLineOption eCopyVersion(QStringLiteral("ecopy-version"), QStringLiteral("Electronic-copy version."),
                                          QStringLiteral("V"), QStringLiteral("1.00.400"));
    const QCommandLineOption device(QStringLiteral("device"), QStringLiteral("printer (default) or cash; taxi has options of its own."),
                                    QStringLiteral("KIND"), QStringLiteral("printer"));
    const QCommandLineOption cashModel(QStringLiteral("model"), QStringLiteral("Cash register model name (Korle)."),
                                       QStringLiteral("NAME"), QStringLiteral("Korle"));
    const QCommandLineOption applVersion(QStringLiteral("appl-version"),
                                         QStringLiteral("Cash register firmware version, four digits (0100)."),
                                         QStringLiteral("V"), QStringLiteral("0100"));
    const QCommandLineOption nipEx(QStringLiteral("nip-ex"), QStringLiteral("Cash register: answers the extended tax-number request."));
    const QCommandLineOption nonFiscal(QStringLiteral("non-fiscal"), QStringLiteral("Device not in fiscal mode."));
    p.addOptions({out, uniqueNo, reports, seed, cards, resets, rateChanges, currencyChanges, receipts, olderReports,
                  lineLen, version, eCopyVersion, nonFiscal, device, cashModel, applVersion, nipEx});
    p.addHelpOption();
    // QCommandLineParser treats the first element as the program name and skips it, so one is
    // prepended.
    QStringList argv = args;
    argv.prepend(QStringLiteral("velmor-sim make-data"));
    QTextStream err(stderr);
    if (!p.parse(argv)) {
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
    // Parses one option's value as an int within [min, max] into value, and prints the option's
    // first name with the range on failure.
    const auto number = [&](const QCommandLineOption &o, int min, int max, int &value) {
        bool ok = false;
        value = p.value(o).toInt(&ok);
        if (!ok || value < min || value > max) {
            err << "make-data: --" << o.names().first() << " must be a number from " << min << " to " << max << '\n';
            return false;
        }
        return true;
    };
    GeneratorOptions opt;
    int s = 0;
    // The checks short-circuit, so only the first bad option is reported. A line length must be 20
    // to 80, and at least one card is needed.
    if (!number(reports, 0, 9999, opt.reports) || !number(seed, 0, INT_MAX, s) || !number(cards, 1, 99, opt.cards)
        || !number(resets, 0, 9999, opt.resets) || !number(rateChanges, 0, 999, opt.rateChanges)
        || !number(currencyChanges, 0, 999, opt.currencyChanges) || !number(receipts, 0, 1000, opt.receiptsPerDay)
        || !number(olderReports, 0, 9999, opt.olderVersionReports) || !number(lineLen, 20, 80, opt.lineLen))
        return 2;
    // The seed is limited to 0..INT_MAX, so the cast to an unsigned 32-bit value keeps it
    // unchanged.
    opt.seed = std::uint32_t(s);
    opt.uniqueNo = p.value(uniqueNo).toLatin1().trimmed();
    opt.versionText = p.value(version).toLatin1();
    // The model is the version text before its first '/': "MORVA E/4.03" gives "MORVA E", and text
    // with no '/' is used whole.
    opt.model = opt.versionText.left(opt.versionText.indexOf('/') < 0 ? opt.versionText.size()
                                                                       : opt.versionText.indexOf('/'));
    opt.eCopyVersion = p.value(eCopyVersion).toLatin1();
    opt.fiscal = !p.isSet(nonFiscal);
    try {
        QElapsedTimer t;
        t.start();
        // The printer content is written to the folder before the device kind is checked again. A
        // kind the scan at the top did not catch therefore fails with the files already written.
        const GeneratedDevice dev = generateDevice(opt, p.value(out));
        if (p.value(device) == QLatin1String("cash")) {
            // The cash options read the same generated device and are written in addition to the
            // printer content.
            TCashOptions cash;
            cash.model = p.value(cashModel).toLatin1();
            cash.applVersion = p.value(applVersion).toLatin1();
            cash.nipEx = p.isSet(nipEx);
            WriteCashOptions(dev, cash);
        } else if (p.value(device) != QLatin1String("printer")) {
            err << "make-data: --device must be printer or cash\n";
            return 2;
        }
        QTextStream(stdout) << "make-data: " << dev.reports.size() << " daily files, " << dev.documents.size()
                            << " documents, " << dev.cards.size() << " cards, " << dev.records.size() << " records in "
                            << dev.dir << " (" << t.elapsed() << " ms)\n";
    } catch (const Exception &e) {
        // Generation failures exit with 1, kept apart from the usage errors that exit with 2.
        err << "make-data: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace velmor::sim
