// velmor-cli burn: writes the archive's device folders to a disc or to an ISO image file,
// the same burn as the window's "Nagraj". Status and progress go to standard error.
#include "commands.h"
#include "terminal.h"
#include "usage.h"

#include "burn/discburn.h"
#include "common/errors.h"
#include "config/config.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace velmor::cli {

namespace {

// The parsed burn options; device is the single positional argument.
struct BurnArgs
{
    bool listDrives = false;
    bool all = false;
    QString device;
    QString drive;
    QString iso;
    bool eject = false;
};

int usageError(const QString &text)
{
    return UsageError(text, QStringLiteral("burn"));
}

// With --list-drives no other check is made. Otherwise exactly one of a device or --all is needed,
// and exactly one of --drive or --iso. Any unknown dash option or a second positional argument is
// an error.
std::optional<BurnArgs> parseArgs(const QStringList &args, QString &error)
{
    BurnArgs r;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // The three flags share one branch, and the nested conditional picks which field becomes
        // true.
        if (a == QLatin1String("--list-drives") || a == QLatin1String("--all") || a == QLatin1String("--eject")) {
            (a == QLatin1String("--list-drives") ? r.listDrives : a == QLatin1String("--all") ? r.all : r.eject) = true;
        } else if (a == QLatin1String("--drive") || a == QLatin1String("--iso")) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("Brak wartości opcji %1").arg(a);
                return std::nullopt;
            }
            (a == QLatin1String("--drive") ? r.drive : r.iso) = args[++i];
        } else if (a.startsWith(QLatin1Char('-')) || !r.device.isEmpty()) {
            error = QStringLiteral("Nieznany argument: %1").arg(a);
            return std::nullopt;
        } else {
            r.device = a;
        }
    }
    if (r.listDrives)
        return r;
    // Comparing the flag with "device given" catches both cases at once. For example, "burn ABC
    // --all" fails, and so does a bare "burn --drive X".
    if (r.all == !r.device.isEmpty()) {
        error = QStringLiteral("Podaj urządzenie albo --all");
        return std::nullopt;
    }
    if (r.drive.isEmpty() == r.iso.isEmpty()) {
        error = QStringLiteral("Podaj --drive albo --iso");
        return std::nullopt;
    }
    return r;
}

int listDrives()
{
    QTextStream out(stdout);
    for (const burn::TDriveLine &line : burn::ListDriveLines())
        out << line.Text << "\n";
    return ExitOk;
}

} // namespace

// Arguments are checked before the configuration is read, so usage errors are reported without
// touching the configuration file.
int runBurn(const GlobalOptions &options, const QStringList &args)
{
    QString error;
    const std::optional<BurnArgs> a = parseArgs(args, error);
    if (!a)
        return usageError(error);

    QTextStream err(stderr);
    TConfig config;
    if (!LoadConfiguration(options, config))
        return ExitError;

    burn::TBurnRequest request;
    // The staging folder is derived from the configured data path.
    request.StagingFolder = burn::StagingFolder(config.GetDataPath());
    request.Device = a->device;
    request.DriveAddress = a->drive;
    // A relative ISO path is resolved against the current folder at this point.
    request.ImageFile = a->iso.isEmpty() ? QString() : QFileInfo(a->iso).absoluteFilePath();
    request.Eject = a->eject;

    CancelToken cancel;
    TStatusView view;
    burn::TBurnCallbacks callbacks;
    callbacks.OnStatus = [&view](const QString &text) { view.status(text); };
    callbacks.OnProgress = [&view](qint64 position, qint64 maximum) { view.progress(position, maximum); };
    // The same token goes to the burn callbacks and to the interrupt guard below.
    callbacks.Cancel = &cancel;
    TInterruptGuard interrupt(&cancel);
    try {
        // Listing drives returns before any burn starts.
        if (a->listDrives)
            return listDrives();
        burn::RunDiscBurn(request, callbacks);
        view.status(QStringLiteral("Koniec"));
        view.finish();
        return ExitOk;
    } catch (const EAbort &e) {
        view.finish();
        err << e.message() << "\n";
        return ExitCancelled;
    } catch (const Exception &e) {
        view.finish();
        err << e.message() << "\n";
        return ExitError;
    }
}

} // namespace velmor::cli
