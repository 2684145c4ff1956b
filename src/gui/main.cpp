// The window program. Start-up order: the communication log, the configuration, the two
// device drivers, the main window with its dialogs; at exit the main window hands the live
// settings back and the configuration writes "config.xml" as it is destroyed.

#include "autodownload.h"
#include "burncommands.h"
#include "demo.h"
#include "documentcommands.h"
#include "guiprompt.h"
#include "importcommands.h"
#include "mainform.h"
#include "printcommands.h"
#include "shots.h"
#include "startfiles.h"
#include "verifycommands.h"

#include "common/demosimulator.h"
#include "common/logger.h"
#include "transport/singleinstance.h"
#include "config/config.h"
#include "config/programversion.h"
#include "document/cashconnection.h"
#include "document/connection.h"
#include "document/downloadflows.h"
#include "document/printerconnection.h"
#include "printer/fprinter.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace velmor;

namespace {

// Whether Qt will find a screen: a platform chosen outright (offscreen, vnc, ...) has one;
// the desktop platforms need a display server. Without one Qt would abort with its own
// English plugin message.
bool displayAvailable(const QStringList &arguments)
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (arguments.contains(QStringLiteral("-platform")) ||
        (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
         !platform.startsWith(QLatin1String("wayland"))))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const char *const usage = "użycie: velmor [PLIK...] [--demo-seconds N] [--demo FOLDER] [--shots KATALOG]\n"
                              "        velmor --help | --version\n";
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        std::printf("velmor %s\n", ProgramVersion().toUtf8().constData());
        return 0;
    }
    const int demoSeconds = gui::DemoSecondsFromArguments(arguments);
    if (demoSeconds == -2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString demoFolder = gui::DemoFolderFromArguments(arguments);
    if (demoFolder == QLatin1String("-")) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (!demoFolder.isEmpty())
        gui::RedirectUserFoldersToDemo(demoFolder);
    const QString shotsDir = gui::ShotsDirFromArguments(arguments);
    // Pictures are taken the same way with or without a display, and in a home of their own:
    // the operator's configuration and window places stay as they are.
    QTemporaryDir shotsHome;
    if (!shotsDir.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, shotsHome.path().toLocal8Bit());
    }
    if (!displayAvailable(arguments)) {
        std::fputs("velmor: brak ekranu graficznego (nie ustawiono DISPLAY ani WAYLAND_DISPLAY); "
                   "do pracy bez ekranu służy velmor-cli.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QStringList files;
    QString unknownOption;
    if (!gui::FileArguments(QCoreApplication::arguments(), files, unknownOption)) {
        std::fprintf(stderr, "Nieznana opcja: %s\n%s", unknownOption.toUtf8().constData(), usage);
        return 2;
    }
    // One window program per user: a later start hands its files to the running one and
    // ends. The demonstration and the pictures run beside it with folders of their own.
    std::optional<TSingleInstance> instance;
    QStringList received = files; // opened once the main window is up
    std::function<void(const QStringList &)> openFiles = [&received](const QStringList &more) { received += more; };
    if (demoFolder.isEmpty() && shotsDir.isEmpty() && demoSeconds < 0) {
        QString error;
        const TSingleInstance::TRole role = instance.emplace().Start(files, &error);
        if (role == TSingleInstance::TRole::HandedOver)
            return 0;
        if (role == TSingleInstance::TRole::Alone)
            std::fprintf(stderr, "velmor: %s\n", error.toUtf8().constData());
        QObject::connect(&*instance, &TSingleInstance::filesReceived, &app,
                         [&openFiles](const QStringList &more) { openFiles(more); });
    }

    // The demonstration runs a simulated printer and keeps its configuration in its folder.
    std::unique_ptr<TSimulatorProcess> demoPrinter;
    if (!demoFolder.isEmpty()) {
        QString error;
        demoPrinter = gui::StartDemo(demoFolder, error);
        if (!demoPrinter) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return 1;
        }
    }

    TLogger log;
    TConfig config(demoFolder, &log);
    config.ApplyLogSetting(log);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("Przegladarka wydruków fiskalnych"));
    // The main window may be hidden to the notification area with a help window still open;
    // the program ends only when the main window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    gui::TGuiPrompt prompt;

    // The printer driver is created first of the drivers, the cash register driver second.
    TFPrinter fprinter(log, prompt, {}, TFPrinterConfig::from(config));
    TPrinterConnection printer(fprinter);
    printer.SetChannel(config.ChannelName, config.ChannelID);
    TR5Device r5Device(log, prompt);
    TCashRegisterConnection cashRegister(r5Device);
    TConnection connection(config, printer, cashRegister);
    fprinter.SetOpenPortHandler([&connection](const QString &name, bool forPrinter) {
        return connection.OpenPort(name.toLatin1(), forPrinter);
    });
    TDownloadFlows flows(fprinter, r5Device);
    // The document window the import wizard fills (made once the main window exists).
    gui::TImportTargetFactory importTarget;
    int result = 0;
    {
        gui::TQorSBMainForm mainForm(config, connection, prompt);
        prompt.setParentWindow(&mainForm);
        const gui::TCheckServices checkServices{&fprinter, &prompt, &mainForm.DeviceLink()};
        gui::InstallDocumentCommands(mainForm, config, prompt, &log, checkServices);
        {
            gui::TQorSBMainForm::THooks hooks = mainForm.hooks();
            gui::InstallPrintHooks(hooks);
            mainForm.setHooks(std::move(hooks));
        }
        gui::InstallVerifyCommands(mainForm, fprinter, prompt);
        gui::InstallBurnCommands(mainForm, config, prompt);
        importTarget = gui::DocumentWindowFactory(mainForm, config, prompt, &log, checkServices);
        gui::InstallImportCommands(mainForm, {config, connection, flows, &prompt, importTarget, {}, {}}, log);
        gui::InstallAutoDownload(mainForm, {config, connection, flows, prompt, importTarget});
        if (!shotsDir.isEmpty()) {
            gui::TShotContext context{mainForm, config, prompt, &log, {}, {}};
            context.connection = &connection;
            result = gui::MakeShotData(shotsHome.path(), context.eCopyFolder, context.fmFolder)
                         ? gui::TakeShots(QDir(shotsDir).absolutePath(), context)
                         : 1;
            prompt.setParentWindow(nullptr);
            return result;
        }
        QObject::connect(&mainForm, &gui::TQorSBMainForm::mainFormClosed, &app, &QCoreApplication::quit);
        mainForm.show();
        const QString windowList = qEnvironmentVariable("VELMOR_WINDOW_LIST");
        openFiles = [&mainForm, windowList](const QStringList &more) {
            if (!more.isEmpty())
                mainForm.OpenFromOutside(more);
            if (!windowList.isEmpty())
                gui::SaveWindowListing(windowList);
        };
        QTimer::singleShot(0, &mainForm, [&openFiles, &received]() { openFiles(std::exchange(received, {})); });
        if (demoPrinter)
            QTimer::singleShot(0, &mainForm, [&mainForm]() { gui::StartDemoImport(mainForm); });

        if (demoSeconds >= 0) {
            QTimer::singleShot(demoSeconds * 1000, &app, [&mainForm]() {
                // A picture of the screen for checking the look without a display at hand.
                const QString shot = qEnvironmentVariable("VELMOR_DEMO_SCREENSHOT");
                if (!shot.isEmpty()) {
                    QPixmap pixmap;
                    if (QScreen *screen = QGuiApplication::primaryScreen())
                        pixmap = screen->grabWindow(0);
                    if (pixmap.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
                        pixmap = mainForm.grab();
                    pixmap.save(shot);
                }
                for (const QString &line : gui::WindowListing())
                    std::printf("%s\n", line.toUtf8().constData());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        result = app.exec();
        prompt.setParentWindow(nullptr);
    }
    return result;
}
