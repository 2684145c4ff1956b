#pragma once
// velmor-cli commands; each lives in its own cmd_*.cpp. Exit codes: 0 success, 1 error
// (Polish message on stderr), 2 usage error, 3 cancelled. "--help" and "--version" are
// answered by the dispatch; a command never sees "--help" or "-h".

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace velmor {
class TConfig;
}

namespace velmor::cli {

enum ExitCode { ExitOk = 0, ExitError = 1, ExitUsage = 2, ExitCancelled = 3 };

struct GlobalOptions
{
    QString configFile;  // --config FILE
    QString archiveDir;  // --archive DIR
    QString logDir;      // --log DIR
    int answer = 0;      // --yes: 1, --no: -1, 0: ask nobody (default answers)
    bool json = false;   // --json
};

struct Command
{
    const char *name;
    const char *usage;
    int (*run)(const GlobalOptions &options, const QStringList &args);
};

// Reads --config into config (when given) and applies --archive; false, with the Polish
// message on stderr, when the file cannot be read.
bool LoadConfiguration(const GlobalOptions &options, TConfig &config);
// "Nie można odczytać pliku konfiguracji FILE: why."
QString ConfigFileError(const QString &fileName, const QString &why);

// The table of commands with their usage lines (main.cpp).
const QList<Command> &allCommands();
// The command of that name; nullptr when there is none.
const Command *FindCommand(const QString &name);

int runReport(const GlobalOptions &options, const QStringList &args);
int runList(const GlobalOptions &options, const QStringList &args);
int runShow(const GlobalOptions &options, const QStringList &args);
int runImport(const GlobalOptions &options, const QStringList &args);
int runDemo(const GlobalOptions &options, const QStringList &args);
int runSearch(const GlobalOptions &options, const QStringList &args);
int runExport(const GlobalOptions &options, const QStringList &args);
int runInventory(const GlobalOptions &options, const QStringList &args);
int runRecords(const GlobalOptions &options, const QStringList &args);
int runBurn(const GlobalOptions &options, const QStringList &args);
int runVerify(const GlobalOptions &options, const QStringList &args);
int runCheckReceipt(const GlobalOptions &options, const QStringList &args);
int runPrint(const GlobalOptions &options, const QStringList &args);
int runWatch(const GlobalOptions &options, const QStringList &args);

// The application object: a GUI one (offscreen unless a platform is set) for "print", which
// lays out fonts and writes PDF; a core one for every other command.
std::unique_ptr<QCoreApplication> CreateCliApplication(int &argc, char **argv);

} // namespace velmor::cli
