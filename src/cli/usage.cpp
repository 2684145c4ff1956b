/*
 * Builds the help texts from the command table and prints usage errors. ProgramUsage lists every
 * command and CommandUsage just one, and each adds the criteria line where it is needed.
 */
#include "usage.h"
#include "searchcriteria.h"

namespace velmor::cli {

namespace {

const char *const kProgram = "velmor-cli";

// The line spelling out "[kryteria]", which several commands share.
QString CriteriaLine()
{
    return QStringLiteral("  kryteria: ") + QString::fromUtf8(kCriteriaUsage) + QLatin1Char('\n');
}

} // namespace

bool IsHelpOption(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

QString ProgramUsage()
{
    QString text = QStringLiteral("Użycie: %1 [--config PLIK] [--archive KATALOG] [--log KATALOG] [--yes|--no] [--json] "
                                  "<polecenie> [opcje]\n"
                                  "       %1 <polecenie> --help\n"
                                  "       %1 --help | --version\n"
                                  "Polecenia:\n")
                       .arg(QLatin1String(kProgram));
    // The commands appear in the order of allCommands.
    for (const Command &c : allCommands())
        text += QStringLiteral("  ") + QString::fromUtf8(c.usage) + QLatin1Char('\n');
    return text + CriteriaLine();
}

QString CommandUsage(const QString &command)
{
    const Command *c = FindCommand(command);
    // An unknown command gives empty text, so UsageError then prints only its message.
    if (!c)
        return QString();
    const QString usage = QString::fromUtf8(c->usage);
    return QStringLiteral("Użycie: %1 %2\n").arg(QLatin1String(kProgram), usage) +
           (usage.contains(QLatin1String("[kryteria]")) ? CriteriaLine() : QString());
}

int UsageError(const QString &message, const QString &command)
{
    QTextStream err(stderr);
    // An empty message prints the usage alone, as runCommand does when no command is given.
    if (!message.isEmpty())
        err << message << '\n';
    err << (command.isEmpty() ? ProgramUsage() : CommandUsage(command));
    return ExitUsage;
}

int ErrorExit(const QString &message)
{
    QTextStream(stderr) << message << "\n";
    return ExitError;
}

} // namespace velmor::cli
