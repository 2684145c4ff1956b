// velmor-sim taxi: a taximeter on a TCP port or a pseudo-terminal.
#include "commands.h"
#include "simcommand.h"
#include "taxi/taxisim.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace velmor::sim {

namespace {

// Printed when --data is missing or the transport choice is not exactly one of --tcp and --pty.
const char kUsage[] = "usage: velmor-sim taxi --data DIR (--tcp 127.0.0.1:PORT | --pty LINK) [--seconds LIMIT] "
                      "[--resend-ms N] [--quiet] [faults]\n";

} // namespace

// Parses the taximeter options into TaxiSimOptions, builds a TaxiSimulator and returns
// ServeSimulator's result as the exit code. Usage errors return 2, and --help returns 0.
int runTaxi(const QStringList &args)
{
    QTextStream err(stderr);
    TaxiSimOptions opt;
    // Alias into opt, so fault settings written here are the ones the simulator receives.
    TaxiFaults &faults = opt.faults;

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A taximeter answering from a folder of make-data --device taxi."));
    p.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Device folder."), QStringLiteral("DIR"));
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Listen on HOST:PORT (port 0: any free one)."),
                                 QStringLiteral("HOST:PORT"));
    const QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Pseudo-terminal with this symlink."),
                                 QStringLiteral("LINK"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Log nothing."));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Answer nothing at all."));
    const QCommandLineOption noVersion(QStringLiteral("no-version"), QStringLiteral("Ignore the version request."));
    // Each integer option is held by value with its target, so one list both registers it with the
    // parser and later reads it.
    struct IntOption
    {
        QCommandLineOption option;
        int *target;
    };
    int secondsValue = 600;
    // A target is overwritten only when its option is given, so resendMs and the fault numbers
    // otherwise keep the defaults of TaxiSimOptions and TaxiFaults.
    const QList<IntOption> ints = {
        {{QStringLiteral("seconds"), QStringLiteral("Stop after this many seconds (600)."), QStringLiteral("LIMIT")},
         &secondsValue},
        {{QStringLiteral("resend-ms"), QStringLiteral("Wait this long for an ACK before sending again (1500)."),
          QStringLiteral("N")},
         &opt.resendMs},
        {{QStringLiteral("bad-check-request"), QStringLiteral("Take request N as having a bad check value."),
          QStringLiteral("N")},
         &faults.badCheckRequest},
        {{QStringLiteral("silent-after-records"), QStringLiteral("Fall silent after sending N records."),
          QStringLiteral("N")},
         &faults.silentAfterRecords},
        {{QStringLiteral("truncate-record"), QStringLiteral("Send record N cut short once, then whole."),
          QStringLiteral("N")},
         &faults.truncateRecord},
        {{QStringLiteral("repeat-record"), QStringLiteral("Send record N twice."), QStringLiteral("N")},
         &faults.repeatRecord},
    };
    // All options, including the integer ones, must be registered before parse(), or their flags
    // would be rejected as unknown.
    p.addOptions({data, tcp, pty, quiet, silent, noVersion});
    for (const IntOption &o : ints)
        p.addOption(o.option);
    if (!p.parse(QStringList{QStringLiteral("velmor-sim taxi")} + args)) {
        err << p.errorText() << "\n" << p.helpText();
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << p.helpText();
        return 0;
    }
    // The equality is true when both or neither transport is given, and both cases are refused.
    if (!p.isSet(data) || p.isSet(tcp) == p.isSet(pty)) {
        err << kUsage;
        return 2;
    }
    for (const IntOption &o : ints) {
        if (!p.isSet(o.option))
            continue;
        bool ok = false;
        *o.target = p.value(o.option).toInt(&ok);
        // A non-number or a negative value stops the command at the first offending option.
        if (!ok || *o.target < 0) {
            err << "--" << o.option.names().first() << ": not a number: " << p.value(o.option) << "\n";
            return 2;
        }
    }
    opt.seconds = secondsValue;
    opt.dataDir = p.value(data);
    faults.silent = p.isSet(silent);
    faults.noVersion = p.isSet(noVersion);
    // The earlier check leaves exactly one transport set, so only one of these two branches runs.
    if (p.isSet(tcp) && !ParseListenAddress(p.value(tcp), opt.host, opt.port)) {
        err << "--tcp: expected HOST:PORT, got " << p.value(tcp) << "\n";
        return 2;
    }
    if (p.isSet(pty)) {
        opt.usePty = true;
        opt.ptyLink = p.value(pty);
    }
    if (!MakeSimLog(p, opt.log, err))
        return 2;

    TaxiSimulator sim(opt);
    return ServeSimulator(sim, "taxi", opt.usePty, opt.host);
}

} // namespace velmor::sim
