// The window program. Start-up order: the communication log, the configuration, the two
// device drivers, the main window with its dialogs; at exit the main window hands the live
// settings back and the configuration writes "config.xml" as it is destroyed.

#include "burncommands.h"
#include "demo.h"
#include "guiprompt.h"
#include "mainform.h"

#include "common/logger.h"
#include "config/config.h"
#include "config/programversion.h"
#include "document/connection.h"
#include "document/printerconnection.h"
#include "printer/fprinter.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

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
    const char *const usage = "użycie: velmor [--demo-seconds N]\n"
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
    if (!displayAvailable(arguments)) {
        std::fputs("velmor: brak ekranu graficznego (nie ustawiono DISPLAY ani WAYLAND_DISPLAY); "
                   "do pracy bez ekranu służy velmor-cli.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);

    TLogger log;
    TConfig config(QString(), &log);
    config.ApplyLogSetting(log);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("Przegladarka wydruków fiskalnych"));
    // The main window may be hidden to the notification area with a help window still open;
    // the program ends only when the main window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    gui::TGuiPrompt prompt;

    // The printer driver is created first of the drivers; the cash register side keeps its
    // stand-in (it keeps the configured values so that they are written back unchanged).
    TFPrinter fprinter(log, prompt, {}, TFPrinterConfig::from(config));
    TPrinterConnection printer(fprinter);
    printer.SetChannel(config.ChannelName, config.ChannelID);
    TUnwiredCashRegisterConnection cashRegister;
    TConnection connection(config, printer, cashRegister);
    fprinter.SetOpenPortHandler([&connection](const QString &name, bool forPrinter) {
        return connection.OpenPort(name.toLatin1(), forPrinter);
    });
    int result = 0;
    {
        gui::TQorSBMainForm mainForm(config, connection, prompt);
        prompt.setParentWindow(&mainForm);
        gui::InstallBurnCommands(mainForm, config, prompt);
        QObject::connect(&mainForm, &gui::TQorSBMainForm::mainFormClosed, &app, &QCoreApplication::quit);
        mainForm.show();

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
