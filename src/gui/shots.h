#pragma once
// "velmor --shots DIR": a picture of each window and page of the program, for the README.
// Each entry of the table opens its window over generated data, waits until it shows what it
// should, and names the widget to grab; the program writes DIR/<name>.png and goes on.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace velmor {
class IOperatorPrompt;
class TConnection;
class TConfig;
class TLogger;
} // namespace velmor

namespace velmor::gui {

class TQorSBMainForm;

struct TShotContext
{
    TQorSBMainForm &mainForm;
    TConfig &config;
    IOperatorPrompt &prompt;
    TLogger *log;
    QString eCopyFolder; // generated electronic copy, named after its unique number
    QString fmFolder;    // the matching fiscal-memory folder
    TConnection *connection = nullptr; // for the settings dialog's pictures (left out without it)
};

struct TShot
{
    QString name; // file name without ".png"
    // Opens what the picture shows and returns the widget to grab (a top-level window).
    std::function<QWidget *(TShotContext &context)> prepare;
    // True once the widget shows its content; polled until it is (10 s at most).
    std::function<bool(TShotContext &context, QWidget *shown)> ready;
    // Closes what prepare opened (optional; the main window's children are closed anyway).
    std::function<void(TShotContext &context, QWidget *shown)> finish;
};

// The pictures, in order. Add a window here to have it in the README's set.
const QList<TShot> &ShotTable();

// Reads "--shots DIR" from the arguments; empty when absent.
QString ShotsDirFromArguments(const QStringList &arguments);

// Generates data with the simulator next to the program, takes every picture of the table
// and writes them to dir. Returns the process exit code; problems are printed to stderr.
int TakeShots(const QString &dir, TShotContext context);

// Makes the generated folders the pictures show (unique number ABC12345678) below root, with
// the simulator of the given folder (the program's own by default); false with a message on
// stderr when it cannot make them.
bool MakeShotData(const QString &root, QString &eCopyFolder, QString &fmFolder, int reports = 40,
                  const QString &binDir = QString());

} // namespace velmor::gui
