/*
 * Wires the main window's print and preview commands to the active child window. The child's lines
 * come through IPrintableForm and then either become a prepared job handed to a print sink, or a
 * preview window added to the main window. InstallPrintHooks also registers the opening of saved
 * preview files as a preview child. The sink defaults to PrintOnDefaultPrinter, which uses the
 * default printer and falls back to the print dialog.
 */
#include "printcommands.h"

#include "previewform.h"
#include "printable.h"
#include "printqueue.h"

#include "analysis/ecopytext.h"

#include <QDate>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

namespace velmor::gui {

namespace {

// The printable child's lines; empty when the active child is not printable, is on a page
// with nothing to print, or the operator cancelled its question.
QStringList printoutLines(QWidget *active, QString &title)
{
    // A child that does not implement IPrintableForm yields no lines, so both commands do nothing
    // for it.
    auto *printable = dynamic_cast<IPrintableForm *>(active);
    if (!printable)
        return {};
    const QStringList lines = printable->GetPrintoutLines();
    // The title is asked for only when there is something to print.
    if (!lines.isEmpty())
        title = printable->GetReportTitle();
    return lines;
}

void acPrintExecute(TQorSBMainForm &form, QWidget *active, const TPrintSink &sink)
{
    QString title;
    const QStringList lines = printoutLines(active, title);
    if (lines.isEmpty())
        return;
    // The prepared lines and the title are stored on the main window first, and the job is then
    // filled from those stored values.
    form.stringList() = print::PreparePrintLines(lines);
    form.setReportTitle(title);
    print::TReportJob job;
    job.Lines = form.stringList();
    job.Title = form.reportTitle();
    job.Date = QDate::currentDate();
    // A direct print always uses the plDirect layout, whereas the preview chooses its layout by
    // the first line.
    job.Layout = TPageLayoutKind::plDirect;
    sink(&form, job);
}

void acPrintPreviewExecute(TQorSBMainForm &form, QWidget *active)
{
    QString title;
    const QStringList lines = printoutLines(active, title);
    if (!lines.isEmpty())
        OpenPrintPreview(form, lines, title);
}

} // namespace

void InstallPrintHooks(TQorSBMainForm::THooks &hooks, TPrintSink sink)
{
    if (!sink)
        sink = PrintOnDefaultPrinter;
    // The sink is captured by value, so the hook keeps its own copy of the chosen sink.
    hooks.print = [sink](TQorSBMainForm &form, QWidget *active) { acPrintExecute(form, active, sink); };
    hooks.printPreview = acPrintPreviewExecute;
    hooks.openFile[TOpenKind::okPrintPreview] = [](QWidget *parent, const QString &fileName) -> QWidget * {
        // The unique_ptr frees the window if LoadFromFile throws; ownership passes to the caller
        // only after a successful load.
        auto form = std::make_unique<TMyPreviewForm>(parent);
        form->LoadFromFile(fileName);
        return form.release();
    };
}

TMyPreviewForm *CreatePrintPreview(const QStringList &lines, const QString &title, QWidget *parent)
{
    // The caller's lines are left untouched; copy titles go into a local copy.
    QStringList copy = lines;
    AddKopiaTitle(copy);
    auto *form = new TMyPreviewForm(parent);
    form->AddLines(copy);
    form->setReportTitle(title);
    form->ShowReport();
    return form;
}

TMyPreviewForm *OpenPrintPreview(TQorSBMainForm &form, const QStringList &lines, const QString &title)
{
    TMyPreviewForm *preview = CreatePrintPreview(lines, title);
    QMdiSubWindow *sub = form.AddChild(preview);
    // The child is sized to nine tenths of the MDI area, e.g. an area of 1000×800 gives 900×720.
    sub->resize(form.mdiArea()->size() * 9 / 10);
    return preview;
}

void PrintOnDefaultPrinter(QWidget *parent, const print::TReportJob &job)
{
    QPrinter printer(QPrinter::HighResolution);
    // The report page setup is applied before any dialog, so the dialog opens with it.
    print::SetReportPage(printer);
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    // With no default printer the dialog chooses one; rejecting it returns without printing.
    if (defaultPrinter.isNull()) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
    } else {
        printer.setPrinterName(defaultPrinter.printerName());
    }
    print::PrintOnPrinter(printer, job);
}

} // namespace velmor::gui
