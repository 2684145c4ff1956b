#pragma once
// Listing of the open windows, printed by "velmor --demo-seconds N" before it exits; and the
// demonstration with a display ("velmor --demo DIR"): a simulated printer on a loopback port
// and a configuration in DIR pointing at it, with the import wizard downloading at once.

#include <QString>
#include <QStringList>

#include <memory>

namespace velmor {
class TSimulatorProcess;
}

namespace velmor::gui {

class TQorSBMainForm;

// The folder of "--demo DIR"; empty when absent, "-" when DIR is missing.
QString DemoFolderFromArguments(const QStringList &arguments);

// Points every per-user folder (configuration, documents, data) into the demo folder, so
// the demonstration never reads or writes the operator's own. Run before the application
// object exists.
void RedirectUserFoldersToDemo(const QString &folder);

// Makes the demonstration device in folder, starts the printer simulator and writes
// "config.xml" into folder (TCP/IP to the simulator, archive under folder). Returns the
// running simulator, or nullptr with a reason.
std::unique_ptr<TSimulatorProcess> StartDemo(const QString &folder, QString &error);

// Opens the import wizard and takes it to its run with the preselected choices.
void StartDemoImport(TQorSBMainForm &form);

// One line per visible top-level window ("okno: <class> \"<title>\"") and per MDI child
// ("  podokno: <class> \"<title>\"").
QStringList WindowListing();
// The listing written whole to a file, for scripts and tests that watch the program from
// outside ($VELMOR_WINDOW_LIST names the file; the program writes it after opening files).
void SaveWindowListing(const QString &fileName);

// Reads "--demo-seconds N" from the arguments; -1 when absent, -2 when malformed.
int DemoSecondsFromArguments(const QStringList &arguments);

} // namespace velmor::gui
