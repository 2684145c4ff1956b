// velmor-sim printer: a fiscal printer on a TCP port or a pseudo-terminal.
#include "commands.h"
#include "simcommand.h"
#include "printer/printersim.h"

#include <QCommandLineParser>
#include <QTextStream>


namespace velmor::sim {

namespace {

// Describes one integer option: its parser name, the label used in error messages, and the int it
// fills.
struct IntOption
{
    const char *name;
    const char *help;
    int *target;
};

} // namespace

// Parses the printer options into PrinterSimOptions, builds a PrinterSimulator and returns
// ServeSimulator's result as the exit code. Usage errors return 2, and --help returns 0.
int runPrinter(const QStringList &args)
{
    QTextStream err(stderr);
    PrinterSimOptions opt;
    // Alias into opt, so writes through faults and through opt.device.faults reach the same
    // object.
    PrinterFaults &faults = opt.device.faults;

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A fiscal printer answering from a device folder."));
    p.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Device folder (make-data output)."), QStringLiteral("DIR"));
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Listen on HOST:PORT (port 0: any free one)."), QStringLiteral("HOST:PORT"));
    const QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Pseudo-terminal with this symlink."), QStringLiteral("LINK"));
    const QCommandLineOption k17(QStringLiteral("k17"), QStringLiteral("Speak the K17 packet protocol."));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Pace the line like a real one of N bit/s."), QStringLiteral("N"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Stop after this many seconds (600)."), QStringLiteral("LIMIT"));
    const QCommandLineOption logFile(QStringLiteral("log"), QStringLiteral("Log to this file instead of stderr."), QStringLiteral("FILE"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Log nothing."));
    const QCommandLineOption badCrc(QStringLiteral("bad-crc-block"), QStringLiteral("Send block N once with a wrong check sum."), QStringLiteral("N"));
    const QCommandLineOption missing(QStringLiteral("missing-block"), QStringLiteral("Block N never arrives intact in the first pass."), QStringLiteral("N"));
    const QCommandLineOption silent(QStringLiteral("silent-after"), QStringLiteral("Answer nothing after K exchanges."), QStringLiteral("K"));
    const QCommandLineOption drop(QStringLiteral("drop-at-block"), QStringLiteral("Drop the connection instead of sending block N."), QStringLiteral("N"));
    const QCommandLineOption off(QStringLiteral("silent-at-block"), QStringLiteral("Switched off instead of sending block N: no answer ever after."), QStringLiteral("N"));
    const QCommandLineOption badRecord(QStringLiteral("bad-record-check"), QStringLiteral("Record N carries a wrong check byte."), QStringLiteral("N"));
    const QCommandLineOption faultFile(QStringLiteral("fault-file"), QStringLiteral("Block faults only for this file name."), QStringLiteral("NAME"));
    const QCommandLineOption foreign(QStringLiteral("foreign-packets"), QStringLiteral("K17: a packet of another channel before every reply."));
    // Pointers are iterated so the options are not copied just to register them.
    for (const auto *o : {&data, &tcp, &pty, &k17, &baud, &seconds, &logFile, &quiet, &badCrc, &missing, &silent, &drop, &off,
                          &badRecord, &faultFile, &foreign})
        p.addOption(*o);
    if (!p.parse(QStringList{QStringLiteral("velmor-sim printer")} + args)) {
        err << p.errorText() << "\n" << p.helpText();
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << p.helpText();
        return 0;
    }
    // Exactly one transport is required: the equality is true when both or neither of --tcp and
    // --pty are given.
    if (!p.isSet(data) || p.isSet(tcp) == p.isSet(pty)) {
        err << "usage: velmor-sim printer --data DIR (--tcp 127.0.0.1:PORT | --pty LINK) [--k17] [--baud N] "
               "[--seconds LIMIT] [--log FILE] [faults]\n";
        return 2;
    }
    opt.dataDir = p.value(data);
    opt.device.k17 = p.isSet(k17);
    opt.device.faults.foreignPackets = p.isSet(foreign);
    faults.faultFile = p.value(faultFile).toLatin1();

    // Baud 0 leaves the line unpaced, and 600 is the default run limit. Fault targets keep
    // whatever PrinterFaults starts with unless their option is set.
    int baudValue = 0, secondsValue = 600;
    const IntOption ints[] = {
        {"baud", "--baud", &baudValue},
        {"seconds", "--seconds", &secondsValue},
        {"bad-crc-block", "--bad-crc-block", &faults.badCrcBlock},
        {"missing-block", "--missing-block", &faults.missingBlock},
        {"silent-after", "--silent-after", &faults.silentAfter},
        {"drop-at-block", "--drop-at-block", &faults.dropAtBlock},
        {"silent-at-block", "--silent-at-block", &faults.silentAtBlock},
        {"bad-record-check", "--bad-record-check", &faults.badRecordCheck},
    };
    // Only options given on the command line are read. A non-number or a negative value stops the
    // command with exit code 2.
    for (const IntOption &o : ints) {
        const QString name = QLatin1String(o.name);
        if (!p.isSet(name))
            continue;
        bool ok = false;
        *o.target = p.value(name).toInt(&ok);
        if (!ok || *o.target < 0) {
            err << o.help << ": not a number: " << p.value(name) << "\n";
            return 2;
        }
    }
    opt.baud = baudValue;
    opt.seconds = secondsValue;

    // One of the two transports is known to be set here, so the else branch means --pty.
    if (p.isSet(tcp)) {
        if (!ParseListenAddress(p.value(tcp), opt.host, opt.port)) {
            err << "--tcp: expected HOST:PORT, got " << p.value(tcp) << "\n";
            return 2;
        }
    } else {
        opt.usePty = true;
        opt.ptyLink = p.value(pty);
    }
    // MakeSimLog failing ends the command with the usage exit code.
    if (!MakeSimLog(p, opt.log, err))
        return 2;

    PrinterSimulator sim(opt);
    return ServeSimulator(sim, "printer", opt.usePty, opt.host);
}

} // namespace velmor::sim
