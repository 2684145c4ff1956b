#include "commands.h"

namespace velmor::cli {

int runReport(const GlobalOptions &, const QStringList &)
{
    QTextStream(stderr) << "Polecenie jeszcze niedostępne.\n";
    return ExitError;
}

} // namespace velmor::cli
