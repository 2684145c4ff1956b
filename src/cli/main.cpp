// velmor-cli: the headless front end for scripts and batch archiving.
#include "commands.h"
#include "standardoutput.h"
#include "usage.h"

#include "config/programversion.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>

namespace velmor::cli {

// Built once on first call and kept for the whole run, so the pointers FindCommand hands out never
// dangle; ProgramUsage lists the commands in this order. Each entry holds the command name, its
// usage line and the function that runs it.
const QList<Command> &allCommands()
{
    static const QList<Command> commands = {
        {"report", "report FMDIR [--numbers A-B | --dates YYYY-MM-DD..YYYY-MM-DD] [--summary] [--output FILE]",
         runReport},
        {"list", "list KATALOG [--fm]", runList},
        {"show", "show PLIK [--raw]", runShow},
        {"import",
         "import --device printer|cash|card|taxi --data ecopy|fm|cache|internal [--serial PORT [--baud N] | --tcp HOST:PORT] "
         "[--range all|new|numbers:A-B|dates:YYYY-MM-DD..YYYY-MM-DD] [--unique-no NO] [--card-folder DIR] "
         "[--target DIR]",
         runImport},
        {"demo", "demo [--work KATALOG]", runDemo},
        {"search", "search KATALOG [kryteria] [--show]", runSearch},
        {"export", "export KATALOG [kryteria] --output PLIK.csv", runExport},
        {"inventory", "inventory KATALOG [kryteria] [--output PLIK.csv]", runInventory},
        {"records", "records PLIK [--first] [--json]", runRecords},
        {"print",
         "print PLIK|KATALOG [--report [--numbers A-B | --dates YYYY-MM-DD..YYYY-MM-DD] [--summary] | --search "
         "[kryteria]] (--pdf PLIK.pdf | --printer NAZWA | --default-printer) [--copies N] "
         "[--title TYTUŁ] [--direct] | print --list-printers",
         runPrint},
        {"verify", "verify PLIK... [--daily-report] (--tcp HOST:PORT | --serial PORT [--baud N])", runVerify},
        {"check-receipt", "check-receipt PLIK --printout N (--tcp HOST:PORT | --serial PORT [--baud N])",
         runCheckReceipt},
        {"burn", "burn [URZĄDZENIE|--all] (--drive /dev/srN | --iso PLIK.iso) [--eject] | burn --list-drives", runBurn},
        {"watch",
         "watch [--interval S] [--after GG:MM] [--device printer|cash] [--serial PORT [--baud N] | --tcp HOST:PORT] "
         "[--target DIR] [--once]",
         runWatch},
    };
    return commands;
}

// Exact, case-sensitive linear lookup by name. It returns a pointer into the static table, or
// nullptr when nothing matches; runCommand and CommandUsage both rely on that null.
const Command *FindCommand(const QString &name)
{
    const QList<Command> &commands = allCommands();
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&name](const Command &c) { return name == QLatin1String(c.name); });
    return it == commands.end() ? nullptr : &*it;
}

} // namespace velmor::cli

using namespace velmor::cli;

namespace {

// Help and version output end the run with success.
int printOut(const QString &text)
{
    QTextStream(stdout) << text;
    return ExitOk;
}

// Takes the options before the command off args. Returns the exit code when the program
// ends here (help, version, a bad option).
std::optional<int> takeGlobalOptions(QStringList &args, GlobalOptions &options)
{
    // Only arguments before the first one that does not start with '-' are global options; that
    // argument is the command. In "velmor-cli --json list DIR" the --json is taken here, while in
    // "velmor-cli list DIR --json" it is left to the command.
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString opt = args.takeFirst();
        // Points at the field to fill for options that take a value, and stays null for flags.
        QString *value = nullptr;
        // Help and version end the run at once, even when a later option would be rejected.
        if (IsHelpOption(opt))
            return printOut(ProgramUsage());
        if (opt == QLatin1String("--version"))
            return printOut(QStringLiteral("velmor-cli %1\n").arg(velmor::ProgramVersion()));
        if (opt == QLatin1String("--config"))
            value = &options.configFile;
        else if (opt == QLatin1String("--archive"))
            value = &options.archiveDir;
        else if (opt == QLatin1String("--log"))
            value = &options.logDir;
        else if (opt == QLatin1String("--yes"))
            options.answer = 1;
        else if (opt == QLatin1String("--no"))
            options.answer = -1;
        else if (opt == QLatin1String("--json"))
            options.json = true;
        else
            return UsageError(QStringLiteral("Nieznana opcja: %1").arg(opt));
        // The next argument is taken as the value even if it starts with '-', so "--config --json"
        // sets the configuration file to "--json".
        if (value) {
            if (args.isEmpty())
                return UsageError(QStringLiteral("Brak wartości opcji %1").arg(opt));
            *value = args.takeFirst();
        }
    }
    return std::nullopt;
}

// The handler that was installed before the filter; messages are passed on only when there is one.
QtMessageHandler previousHandler = nullptr;

// Under cron and system services there is no per-user runtime folder, and Qt says on every
// run that it falls back on one of its own; nothing of this program keeps anything there, so
// the notice would only bury the command's own messages. Every other message is passed on.
void dropRuntimeFolderNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only a warning with exactly this prefix is dropped; any other type with the same text still
    // passes.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

void installMessageFilter()
{
    // Installed before the application object is created, so messages from its construction
    // already pass through the filter.
    previousHandler = qInstallMessageHandler(dropRuntimeFolderNotice);
}

int runCommand(int argc, char **argv)
{
    installMessageFilter();
    const std::unique_ptr<QCoreApplication> app = CreateCliApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmor-cli"));
    // mid(1) drops the program name, leaving the global options, the command and the command's own
    // arguments.
    QStringList args = app->arguments().mid(1);
    GlobalOptions options;
    if (const std::optional<int> done = takeGlobalOptions(args, options))
        return *done;
    // With no command, the program usage is printed without a message and the run ends with the
    // usage exit code.
    if (args.isEmpty())
        return UsageError(QString());
    const Command *command = FindCommand(args.first());
    if (!command)
        return UsageError(QStringLiteral("Nieznane polecenie: %1").arg(args.first()));
    // The command gets only its own arguments, without its name.
    args.removeFirst();
    // Every command answers --help the same way, before it looks at its other arguments.
    if (std::any_of(args.begin(), args.end(), IsHelpOption))
        return printOut(CommandUsage(QString::fromLatin1(command->name)));
    return command->run(options, args);
}

} // namespace

int main(int argc, char **argv)
{
    // Must run before anything writes to standard output, so that every write goes through the
    // watched stream. The check comes after the command, so buffered output is flushed and a lost
    // write turns success into an error code.
    WatchStandardOutput();
    return CheckStandardOutput(runCommand(argc, argv));
}
