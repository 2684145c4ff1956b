// velmor-sim cash: a fiscal cash register on a TCP port or a pseudo-terminal.
#include "cash/cashdevice.h"
#include "commands.h"
#include "simcommand.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace velmor::sim {

// Fills CashSimOptions from the command line and serves until the simulator ends. Returns 0 after
// help, 2 on any usage or value error, and otherwise what ServeSimulator returns.
int runCash(const QStringList &args)
{
    QTextStream err(stderr);
    CashSimOptions opt;
    CashFaults &faults = opt.faults;
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A fiscal cash register answering from a device folder."));
    p.addHelpOption();
    const auto option = [](const char *name, const char *help, const char *value = nullptr) {
        return value ? QCommandLineOption(QLatin1String(name), QLatin1String(help), QLatin1String(value))
                     : QCommandLineOption(QLatin1String(name), QLatin1String(help));
    };
    const QList<QCommandLineOption> options = {
        option("data", "Device folder (make-data --device cash output).", "DIR"),
        option("tcp", "Listen on HOST:PORT (port 0: any free one).", "HOST:PORT"),
        option("pty", "Pseudo-terminal with this symlink.", "LINK"),
        option("baud", "Pace the line like a real one of N bit/s.", "N"),
        option("seconds", "Stop after this many seconds (600).", "LIMIT"),
        option("chunk", "File bytes per electronic-copy packet (1024).", "N"),
        option("log", "Log to this file instead of stderr.", "FILE"),
        option("quiet", "Log nothing."),
        option("nak-storm", "Answer the first N start packets with NAK.", "N"),
        option("bad-crc-packet", "Send answer packet N once with a wrong check sum.", "N"),
        option("give-up-packet", "Answer packet N never arrives intact; EOT after 3 NAKs.", "N"),
        option("silent-after", "Answer nothing after N answer packets.", "N"),
        option("busy", "Send N HT (busy) bytes before every ACK and ENQ.", "N"),
        option("error-code", "Answer the first request with this error packet code.", "XX"),
        option("early-eot", "Send EOT right after answer packet N.", "N"),
        option("duplicate-packet", "Send answer packet N twice.", "N"),
        option("bad-file-name", "Electronic-copy packets name a file outside the card."),
        option("no-end-mark", "Electronic-copy files never get their end mark."),
    };
    for (const QCommandLineOption &o : options)
        p.addOption(o);
    // The parser treats the first entry as the program name, so one is put before the arguments.
    if (!p.parse(QStringList{QStringLiteral("velmor-sim cash")} + args)) {
        err << p.errorText() << "\n" << p.helpText();
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << p.helpText();
        return 0;
    }
    const bool tcp = p.isSet(QStringLiteral("tcp"));
    // --data is required, and exactly one of --tcp and --pty must be given; both or neither is a
    // usage error.
    if (!p.isSet(QStringLiteral("data")) || tcp == p.isSet(QStringLiteral("pty"))) {
        err << "usage: velmor-sim cash --data DIR (--tcp 127.0.0.1:PORT | --pty LINK) [--baud N] [--seconds LIMIT] "
               "[--log FILE] [faults]\n";
        return 2;
    }
    opt.dataDir = p.value(QStringLiteral("data"));
    struct IntOption
    {
        const char *name;
        int *target;
    };
    // Each integer option writes straight into its field and keeps the default when absent.
    const IntOption ints[] = {{"baud", &opt.baud},
                              {"seconds", &opt.seconds},
                              {"chunk", &opt.eCopyChunk},
                              {"nak-storm", &faults.nakStorm},
                              {"bad-crc-packet", &faults.badCrcPacket},
                              {"give-up-packet", &faults.giveUpPacket},
                              {"silent-after", &faults.silentAfter},
                              {"busy", &faults.htRun},
                              {"early-eot", &faults.earlyEotAfter},
                              {"duplicate-packet", &faults.duplicatePacket}};
    for (const IntOption &o : ints) {
        const QString name = QLatin1String(o.name);
        if (!p.isSet(name))
            continue;
        bool ok = false;
        *o.target = p.value(name).toInt(&ok);
        // Negative values are refused with the same message, and --chunk must be at least 1. So
        // --silent-after can only be 0 or more, while its -1 default turns silence off. A
        // --seconds of 0 passes here and becomes one second in run().
        if (!ok || *o.target < 0 || (name == QLatin1String("chunk") && *o.target < 1)) {
            err << "--" << name << ": not a number: " << p.value(name) << "\n";
            return 2;
        }
    }
    // Without --error-code the code is empty, which leaves the error exchange off.
    faults.errorCode = p.value(QStringLiteral("error-code")).toLatin1();
    faults.badFileName = p.isSet(QStringLiteral("bad-file-name"));
    faults.noEndMark = p.isSet(QStringLiteral("no-end-mark"));
    if (tcp) {
        if (!ParseListenAddress(p.value(QStringLiteral("tcp")), opt.host, opt.port)) {
            err << "--tcp: expected HOST:PORT, got " << p.value(QStringLiteral("tcp")) << "\n";
            return 2;
        }
    } else {
        // The pty branch sets usePty and the link; the TCP branch fills host and port instead.
        opt.usePty = true;
        opt.ptyLink = p.value(QStringLiteral("pty"));
    }
    // A logging setup failure counts as a usage error, exit 2.
    if (!MakeSimLog(p, opt.log, err))
        return 2;
    CashSimulator sim(opt);
    return ServeSimulator(sim, "cash", opt.usePty, opt.host);
}

} // namespace velmor::sim
