// velmor-cli list DIR [--fm]: opens an electronic-copy folder (or, with --fm, a
// fiscal-memory folder) as the document window would and prints its rows.
#include "commands.h"
#include "usage.h"
#include "cliprompt.h"
#include "rows.h"

#include "common/errors.h"
#include "common/streamprompt.h"
#include "config/config.h"
#include "document/printoutsdata.h"

#include <QDir>
#include <QFileInfo>

namespace velmor::cli {

namespace {

// Passes the text to the shared UsageError with the name "list".
int usageError(const QString &text)
{
    return UsageError(text, QStringLiteral("list"));
}

} // namespace

// Accepts one directory and the --fm switch. Any other option and any second bare argument are
// usage errors. The directory is opened with the full range, and every row is printed, one line
// each.
int runList(const GlobalOptions &options, const QStringList &args)
{
    QString dir;
    bool fm = false;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--fm"))
            fm = true;
        else if (arg.startsWith(QLatin1String("--")))
            return usageError(QStringLiteral("Nieznana opcja: %1").arg(arg));
        else if (dir.isEmpty())
            dir = arg;
        else
            return usageError(QStringLiteral("Zbędny argument: %1").arg(arg));
    }
    if (dir.isEmpty())
        return usageError(QStringLiteral("Brak katalogu."));

    QTextStream err(stderr);
    // Checked before the configuration is loaded, so a missing folder fails without loading
    // anything.
    if (!QFileInfo(dir).isDir()) {
        err << QStringLiteral("Katalog %1 nie istnieje.").arg(QDir::toNativeSeparators(dir)) << "\n";
        return ExitError;
    }

    TConfig config;
    if (!LoadConfiguration(options, config))
        return ExitError;

    TStreamPrompt streamPrompt(PolicyFor(options));
    TErrorWatchPrompt prompt(streamPrompt);
    TPrintoutsData data(config, prompt);
    // --fm selects the fiscal-memory source, otherwise the SD-card source; FullRange asks for
    // everything in the folder.
    data.FSourceIndex = fm ? FMData : SDCard;
    data.DeviceFolder = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    data.FullRange = true;

    try {
        // A thrown error stops the command before any row is printed.
        data.OpenData();
    } catch (const Exception &e) {
        err << e.message() << "\n";
        return ExitError;
    }

    QTextStream out(stdout);
    for (const TPrintoutRow &row : data.Rows())
        out << RowLine(row, options.json) << "\n";
    out.flush();
    // Errors shown through the prompt do not throw, so the rows are printed and the command still
    // exits with ExitError.
    return prompt.errorShown() ? ExitError : ExitOk;
}

} // namespace velmor::cli
