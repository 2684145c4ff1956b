#include "usage.h"

namespace velmor::cli {

namespace {

const char *const kProgram = "velmor-cli";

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
    for (const Command &c : allCommands())
        text += QStringLiteral("  ") + QString::fromUtf8(c.usage) + QLatin1Char('\n');
    return text;
}

QString CommandUsage(const QString &command)
{
    const Command *c = FindCommand(command);
    if (!c)
        return QString();
    return QStringLiteral("Użycie: %1 %2\n").arg(QLatin1String(kProgram), QString::fromUtf8(c->usage));
}

int UsageError(const QString &message, const QString &command)
{
    QTextStream err(stderr);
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
