#pragma once
// Small pieces the document window and its dialogs share: the help key of a dialog, and
// read-only work run off the GUI thread with its result handed back to a widget.

#include <QFont>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace velmor::gui {

class TQorSBMainForm;

// The main window the widget sits in (through the MDI frame), or nullptr.
TQorSBMainForm *MainFormOf(QWidget *widget);

// The fixed-pitch font of the previews and the report view.
QFont PreviewFont();

// F1 in a modal dialog shows its help page through the main window it belongs to (the
// application shortcut of the main window does not reach a modal dialog).
void InstallDialogHelp(QDialog *dialog, const QString &keyword);

// Runs `work` on a thread of its own and hands its result to `done` on the GUI thread, as
// long as `context` still exists. For reading files only: no prompts, nothing shared.
template <typename T>
void RunInBackground(QObject *context, std::function<T()> work, std::function<void(T)> done)
{
    auto result = std::make_shared<T>();
    QThread *thread = QThread::create([work = std::move(work), result]() {
        try {
            *result = work();
        } catch (...) {
            // The work reports its own failures in its result; anything else leaves it empty.
        }
    });
    QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)]() { done(*result); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace velmor::gui
