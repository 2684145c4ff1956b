/*
 * Helpers for the program's self-run modes. They read "--demo" and "--demo-seconds" from the
 * command line and point per-user folders into a demo folder. They also prepare a printer
 * simulator with a configuration that talks to it, drive the import wizard to its run page, and
 * write the list of visible windows to a file.
 */
#include "demo.h"

#include "mainform.h"
#include "selectsourceform.h"

#include "common/demosimulator.h"
#include "config/config.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSaveFile>
#include <QWidget>

namespace velmor::gui {

QStringList WindowListing()
{
    QStringList lines;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Hidden top-level widgets are left out of the listing.
        if (!w->isVisible())
            continue;
        lines << QStringLiteral("okno: %1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
        for (QMdiArea *area : w->findChildren<QMdiArea *>()) {
            for (QMdiSubWindow *sub : area->subWindowList()) {
                QWidget *inner = sub->widget();
                // The subwindow's inner widget gives the class name when there is one; otherwise
                // the subwindow's own class is used.
                const char *cls = inner ? inner->metaObject()->className() : sub->metaObject()->className();
                lines << QStringLiteral("  podokno: %1 \"%2\"").arg(QString::fromLatin1(cls), sub->windowTitle());
            }
        }
    }
    return lines;
}

void SaveWindowListing(const QString &fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a watcher
    // never reads half a listing. If the open fails, nothing is written and nothing is reported.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        file.write((WindowListing().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        file.commit();
    }
}

int DemoSecondsFromArguments(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--demo-seconds"));
    if (at < 0)
        return -1;
    bool ok = false;
    // value() gives an empty string past the end of the list, and toInt fails on it. E.g.
    // "--demo-seconds 5" gives 5, while "--demo-seconds" alone or "--demo-seconds -3" gives -2.
    const int seconds = arguments.value(at + 1).toInt(&ok);
    return ok && seconds >= 0 ? seconds : -2;
}

} // namespace velmor::gui

namespace velmor::gui {

QString DemoFolderFromArguments(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--demo"));
    if (at < 0)
        return QString();
    const QString folder = arguments.value(at + 1);
    // A missing value, or a value that is another option such as "--demo-seconds", gives "-".
    // Otherwise a relative path is made absolute against the working directory and cleaned.
    if (folder.isEmpty() || folder.startsWith(QLatin1String("--")))
        return QStringLiteral("-");
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

void RedirectUserFoldersToDemo(const QString &folder)
{
    const struct
    {
        const char *variable;
        const char *sub;
    } folders[] = {
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"VELMOR_SHARED_DOCS", "/documents"},
    };
    for (const auto &f : folders) {
        const QString path = folder + QLatin1String(f.sub);
        QDir().mkpath(path);
        // E.g. folder /tmp/d sets XDG_CONFIG_HOME to /tmp/d/.config. The result of mkpath is not
        // checked.
        qputenv(f.variable, QFile::encodeName(path));
    }
}

std::unique_ptr<TSimulatorProcess> StartDemo(const QString &folder, QString &error)
{
    const QString sim = QCoreApplication::applicationDirPath() + QStringLiteral("/velmor-sim");
    if (!QFileInfo(sim).isExecutable()) {
        error = QStringLiteral("Brak programu %1").arg(QDir::toNativeSeparators(sim));
        return nullptr;
    }
    const QString deviceDir = folder + QStringLiteral("/device");
    // Device data is made only when device.ini is missing, so a later run reuses it. The wrapped
    // message includes MakeDemoDevice's own error text.
    if (!QFileInfo::exists(deviceDir + QStringLiteral("/device.ini")) && !MakeDemoDevice(sim, deviceDir, error)) {
        error = QStringLiteral("Nie udało się przygotować danych urządzenia: %1").arg(error);
        return nullptr;
    }
    auto simulator = std::make_unique<TSimulatorProcess>();
    const QString address = simulator->startPrinter(sim, deviceDir, 3600, error);
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    // No colon gives -1 and a leading colon gives 0, and both count as failure. E.g.
    // "localhost:5000" gives host "localhost" and port 5000.
    if (colon <= 0) {
        error = QStringLiteral("Nie udało się uruchomić symulatora drukarki: %1").arg(error);
        return nullptr;
    }
    TConfig config;
    config.PortTypeID = 1;
    config.TCPHost = address.left(colon);
    config.TCPPort = address.mid(colon + 1).toInt();
    config.PortName = QStringLiteral("Brak");
    config.SaveDirectory = folder + QStringLiteral("/archive");
    config.LastDir = config.SaveDirectory;
    if (!config.SaveToFile(folder + QStringLiteral("/config.xml"))) {
        error = QStringLiteral("Nie można zapisać pliku %1/config.xml").arg(QDir::toNativeSeparators(folder));
        return nullptr;
    }
    return simulator;
}

void StartDemoImport(TQorSBMainForm &form)
{
    form.action(QStringLiteral("acImport"))->trigger();
    auto *wizard = form.findChild<TQorSBSelectSourceForm *>();
    if (!wizard)
        return;
    wizard->StartUp();
    // next() is called at most pgRun times, so a page that refuses to advance cannot loop forever.
    // The loop stops as soon as the run page is current.
    for (int step = 0; step < TQorSBSelectSourceForm::pgRun && wizard->currentId() != TQorSBSelectSourceForm::pgRun;
         ++step)
        wizard->next();
}

} // namespace velmor::gui
