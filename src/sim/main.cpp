// velmor-sim: the device side of the protocols, for tests, benchmarks and the demo.
#include "commands.h"

#include "config/programversion.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>

using namespace velmor::sim;

namespace {

// run returns the process exit code.
struct Command
{
    const char *name;
    const char *usage;
    int (*run)(const QStringList &args);
    bool ownHelp; // answers "--help" with its full option list
};

const QList<Command> &allCommands()
{
    // Two entries share the name "make-data". findCommand returns the first, so the second only
    // adds its own usage line; both run runMakeData.
    static const QList<Command> commands = {
        {"make-data", "make-data [--device printer|cash] --out DIR [--unique-no NO] [--reports N] [--seed S] [options]",
         runMakeData, true},
        // A taximeter's content has options of its own ("make-data --device taxi --help").
        {"make-data", "make-data --device taxi --out DIR [--unique-no NO] [--reports N] [--seed S] [options]",
         runMakeData, true},
        {"printer", "printer --data DIR (--tcp 127.0.0.1:PORT | --pty LINK) [--k17] [--baud N] [--seconds LIMIT] "
                    "[--log FILE] [faults]",
         runPrinter, true},
        {"cash", "cash --data DIR (--tcp 127.0.0.1:PORT | --pty LINK) [--baud N] [--seconds LIMIT] [--log FILE] [faults]",
         runCash, true},
        {"hub", "hub --device <serial port path | host:port> --listen 127.0.0.1:PORT [--seconds N] [--baud N]", runHub,
         false},
        {"taxi", "taxi --data DIR (--tcp 127.0.0.1:PORT | --pty LINK) [--seconds LIMIT] [--resend-ms N] [faults]",
         runTaxi, true},
    };
    return commands;
}

bool isHelpOption(const QString &arg)
{
    // Both the long and the short form count as help.
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

QString programUsage()
{
    // Each table entry adds one usage line, so make-data is listed twice.
    QString text = QStringLiteral("usage: velmor-sim <command> [options]\n"
                                  "       velmor-sim <command> --help\n"
                                  "       velmor-sim --help | --version\n"
                                  "commands:\n");
    for (const Command &c : allCommands())
        text += QStringLiteral("  ") + QLatin1String(c.usage) + QLatin1Char('\n');
    return text;
}

int usageError(const QString &message)
{
    QTextStream err(stderr);
    if (!message.isEmpty())
        err << message << '\n';
    err << programUsage();
    // Usage errors exit with 2, with the optional message and the full usage on stderr.
    return 2;
}

int printOut(const QString &text)
{
    QTextStream(stdout) << text;
    return 0;
}

const Command *findCommand(const QString &name)
{
    const QList<Command> &commands = allCommands();
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&name](const Command &c) { return name == QLatin1String(c.name); });
    // This is the first exact match, or nullptr for an unknown name.
    return it == commands.end() ? nullptr : &*it;
}

} // namespace

int main(int argc, char **argv)
{
    // The option lists of the commands begin with the program name Qt keeps; make it name the
    // command too ("Usage: velmor-sim printer [options]") rather than the bare executable.
    QByteArray programName("velmor-sim");
    if (argc > 1 && findCommand(QString::fromLocal8Bit(argv[1])))
        programName += ' ' + QByteArray(argv[1]);
    // programName must outlive app, since QCoreApplication keeps the argv it is given.
    argv[0] = programName.data();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmor-sim"));
    QStringList args = app.arguments().mid(1);
    // With no arguments, only the usage is printed and the exit code is 2.
    if (args.isEmpty())
        return usageError(QString());
    const QString first = args.takeFirst();
    // The full usage is given only when help is the first argument. After a command name, help
    // belongs to that command.
    if (isHelpOption(first))
        return printOut(programUsage());
    if (first == QLatin1String("--version"))
        return printOut(QStringLiteral("velmor-sim %1\n").arg(velmor::ProgramVersion()));
    const Command *command = findCommand(first);
    // A leading '-' decides whether the text is reported as an unknown option or as an unknown
    // command.
    if (!command)
        return usageError(first.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option %1").arg(first)
                                                             : QStringLiteral("unknown command %1").arg(first));
    // Commands with their own help get "--help" passed through to run. For the others, a help
    // option anywhere prints just their usage line and exits 0.
    if (!command->ownHelp && std::any_of(args.begin(), args.end(), isHelpOption))
        return printOut(QStringLiteral("usage: velmor-sim %1\n").arg(QLatin1String(command->usage)));
    return command->run(args);
}
