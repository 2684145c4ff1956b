#pragma once
// The main window's "Drukuj" and "Podgląd wydruku" on a printable child window, the opening
// of prepared report files, and the preview window made from lines for other callers (the
// inventory list, screenshots).

#include "mainform.h"
#include "reportprint.h"

#include <functional>

namespace velmor::gui {

class TMyPreviewForm;

// Where a direct print goes: by default the default printer, or the print dialog when no
// default printer is set.
using TPrintSink = std::function<void(QWidget *parent, const print::TReportJob &job)>;

// Sets the "print" and "printPreview" hooks and the opening of ".fp3" files.
void InstallPrintHooks(TQorSBMainForm::THooks &hooks, TPrintSink sink = {});

// A preview window of a document's lines: copy titles inserted, picture lines formed, the
// layout chosen by the first line. Not yet shown; needs no main window.
TMyPreviewForm *CreatePrintPreview(const QStringList &lines, const QString &title, QWidget *parent = nullptr);
// The same, shown as a child of the main window.
TMyPreviewForm *OpenPrintPreview(TQorSBMainForm &form, const QStringList &lines, const QString &title);

// Prints the job on the default printer, or through the print dialog when none is set
// (cancelling it prints nothing). Raises velmor::Exception when the print service does not
// take the job.
void PrintOnDefaultPrinter(QWidget *parent, const print::TReportJob &job);

} // namespace velmor::gui
