// velmor-cli: the headless front end for scripts and batch archiving.
#include "commands.h"

#include <QCoreApplication>

namespace velmor::cli {

const QList<Command> &allCommands()
{
    static const QList<Command> commands = {
        {"report", "report FMDIR [--numbers A-B | --dates YYYY-MM-DD..YYYY-MM-DD] [--summary] [--output FILE]",
         runReport},
        {"list", "list KATALOG [--fm]", runList},
        {"show", "show PLIK [--raw]", runShow},
        {"import",
         "import --device printer|card --data ecopy|fm|cache|internal [--serial PORT [--baud N] | --tcp HOST:PORT] "
         "[--range all|new|numbers:A-B|dates:YYYY-MM-DD..YYYY-MM-DD] [--unique-no NO] [--card-folder DIR] "
         "[--target DIR]",
         runImport},
        {"demo", "demo [--work KATALOG]", runDemo},
        {"search", "search KATALOG [kryteria] [--show]", runSearch},
        {"export", "export KATALOG [kryteria] --output PLIK.csv", runExport},
        {"inventory", "inventory KATALOG [kryteria] [--output PLIK.csv]", runInventory},
        {"records", "records PLIK [--first] [--json]", runRecords},
    };
    return commands;
}

} // namespace velmor::cli

using namespace velmor::cli;

static int usage()
{
    QTextStream err(stderr);
    err << "Użycie: velmor-cli [--config PLIK] [--archive KATALOG] [--log KATALOG] [--yes|--no] [--json] "
           "<polecenie> [opcje]\n";
    for (const auto &c : allCommands())
        err << "  " << c.usage << "\n";
    return ExitUsage;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmor-cli"));
    QStringList args = app.arguments().mid(1);
    GlobalOptions options;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        auto value = [&](QString &out) {
            if (args.isEmpty())
                return false;
            out = args.takeFirst();
            return true;
        };
        if (opt == QLatin1String("--config")) {
            if (!value(options.configFile))
                return usage();
        } else if (opt == QLatin1String("--archive")) {
            if (!value(options.archiveDir))
                return usage();
        } else if (opt == QLatin1String("--log")) {
            if (!value(options.logDir))
                return usage();
        } else if (opt == QLatin1String("--yes")) {
            options.answer = 1;
        } else if (opt == QLatin1String("--no")) {
            options.answer = -1;
        } else if (opt == QLatin1String("--json")) {
            options.json = true;
        } else {
            return usage();
        }
    }
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const auto &c : allCommands())
        if (name == QLatin1String(c.name))
            return c.run(options, args);
    return usage();
}
