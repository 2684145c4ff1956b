/*
 * Connects the check windows and the file verification commands to the printer. Each command first
 * refuses cache-memory files, then reads what it needs from the file on the GUI thread, showing
 * any exception's message as an error. It then opens a check window or, for a whole-file
 * verification, runs the printer's check through runOnWorker. That helper holds the device link
 * for the exchange and reports the verdict back on the GUI thread. InstallVerifyCommands puts the
 * "Nowy" dialog and the ".rcp"/".drp" openers into the main window's hooks, capturing the services
 * by value.
 */
#include "verifycommands.h"

#include "devicejob.h"
#include "devicelink.h"
#include "mainform.h"
#include "newdocumentform.h"
#include "receiptform.h"
#include "reportform.h"
#include "verificationtypeform.h"
#include "verifyfileform.h"

#include "common/messages.h"
#include "printer/fprinter.h"
#include "verify/documentcheck.h"
#include "verify/filecheck.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTime>

#include <cmath>
#include <memory>

namespace velmor::gui {

namespace {

// 86 400 000, the scale between a time of day and a fraction of a day.
constexpr qint64 MSecsPerDay = qint64(24) * 3600 * 1000;

// Runs one check on a worker and hands the outcome to `done` on the GUI thread; a failure
// (not a printer, no unique number, a link error) is shown and counts as not verified. While
// another operation uses the device link nothing is sent and the check is not verified.
void runOnWorker(QObject *context, const TCheckServices &services, std::function<TCheckResult(TFPrinter &)> work,
                 std::function<void(TCheckVerdict)> done)
{
    IOperatorPrompt *prompt = services.prompt;
    TDeviceLinkLock *link = services.link;
    // TryTake does not wait: with a busy link, done runs at once, before runOnWorker returns.
    if (link && !link->TryTake()) {
        ShowInfo(*prompt, TDeviceLinkLock::BusyMessage());
        done(TCheckVerdict::cvNotVerified);
        return;
    }
    // Shared because the worker writes the result and the finished handler reads it afterwards.
    auto result = std::make_shared<TCheckResult>();
    TFPrinter *printer = services.printer;
    TDeviceJob *job = TDeviceJob::Start([printer, result, work](TDeviceJob::TContext &) { *result = work(*printer); });
    // Cancelling the job is passed on to the printer's cancel token, so a running exchange can be
    // interrupted.
    job->SetCancelHandler([printer] { printer->cancelToken().cancel(); });
    // Given back whatever became of the window that asked.
    if (link)
        QObject::connect(job, &TDeviceJob::finished, link, [link] { link->Release(); });
    // Tied to context: once the asking window is destroyed, this handler and done no longer run,
    // while the link release above is tied to the link instead.
    QObject::connect(job, &TDeviceJob::finished, context, [job, result, prompt, done] {
        QString message = result->message;
        // A job that did not end Ok overrides what the work wrote: the verdict becomes not
        // verified and the job's message is shown instead.
        if (job->Result().Outcome != TDeviceJob::TOutcome::Ok) {
            result->verdict = TCheckVerdict::cvNotVerified;
            message = job->Result().Message;
        }
        // A refused verdict brings no box; only a not-verified outcome with a message shows an
        // error.
        if (result->verdict == TCheckVerdict::cvNotVerified && !message.isEmpty())
            MsgError(*prompt, message);
        done(result->verdict);
    });
}

TQorSBReceiptForm *newReceiptForm(TQorSBMainForm &mainForm, const TCheckServices &services)
{
    auto *form = new TQorSBReceiptForm(services);
    // The form is created without a parent and handed to the main window through AddChild.
    mainForm.AddChild(form);
    return form;
}

TQorSBReportForm *newReportForm(TQorSBMainForm &mainForm, const TCheckServices &services)
{
    auto *form = new TQorSBReportForm(services);
    mainForm.AddChild(form);
    return form;
}

// Files read from a cache memory carry no signature to check.
bool refusedCacheFile(const TCheckServices &services, const QString &fileName)
{
    if (!IsCacheFile(fileName))
        return false;
    ShowInfo(*services.prompt, CacheFileMessage());
    return true;
}

} // namespace

void VerifyFile(TQorSBMainForm &mainForm, const TCheckServices &services, const QString &fileName)
{
    if (refusedCacheFile(services, fileName))
        return;
    TFileCheckData d;
    try {
        // The file is read on the GUI thread before any window opens, so a bad file only shows the
        // error.
        d = ReadFileCheckData(fileName);
    } catch (const Exception &e) {
        MsgError(*services.prompt, e.message());
        return;
    }
    auto *window = new TQorSBVerifyFileForm(&mainForm);
    // The window deletes itself when closed; the guard below then turns null, so a late verdict is
    // dropped.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<TQorSBVerifyFileForm> guard(window);
    runOnWorker(
        window, services,
        [d](TFPrinter &p) { return p.CheckFileResult(d.data, d.controlCode, ckFile, d.header.UniqueNo); },
        [guard](TCheckVerdict verdict) {
            if (guard)
                guard->ShowResult(verdict);
        });
}

void VerifyDailyReport(TQorSBMainForm &mainForm, const TCheckServices &services, const QString &fileName,
                       bool textMode, bool eCopy)
{
    if (refusedCacheFile(services, fileName))
        return;
    TReportCheckInput in;
    // Without eCopy nothing is read and the report window opens empty.
    if (eCopy) {
        try {
            in = DailyReportCheck(fileName, textMode, TFormatSettings::system());
        } catch (const Exception &e) {
            MsgError(*services.prompt, e.message());
            return;
        }
    }
    TQorSBReportForm *form = newReportForm(mainForm, services);
    if (eCopy)
        form->Load(in);
}

void ShowVerdict(QLabel *label, TCheckVerdict verdict)
{
    label->setText(VerdictText(verdict));
    // A not-verified verdict gets no colour; the empty string leads to an empty stylesheet, which
    // restores the default text colour.
    const char *colour = verdict == TCheckVerdict::cvConfirmed ? "green"
                         : verdict == TCheckVerdict::cvRefused  ? "red"
                                                               : "";
    label->setStyleSheet(*colour ? QStringLiteral("color: %1;").arg(QLatin1String(colour)) : QString());
}

double DayFraction(const QTime &time)
{
    // Example: 06:00 gives 21 600 000 / 86 400 000 = 0.25.
    return time.msecsSinceStartOfDay() / double(MSecsPerDay);
}

QTime TimeOfDayFraction(double value)
{
    // Only the fractional part counts, so a date-time's day number is ignored: 45000.75 gives
    // 18:00. A negative value lands in range too, so -0.25 gives 18:00. Rounding up to a whole
    // day, as for 0.9999999999, wraps to 00:00 by the modulo.
    return QTime::fromMSecsSinceStartOfDay(int(qRound64((value - std::floor(value)) * MSecsPerDay) % MSecsPerDay));
}

void ShowBadInput(IOperatorPrompt &prompt, const QString &text)
{
    PromptMessage m;
    m.text = text;
    m.caption = QStringLiteral("Błędne dane");
    m.type = TMsgDlgType::mtWarning;
    prompt.show(m);
}

void StartTextCheck(QWidget *form, QLabel *label, QPushButton *button, const TCheckServices &services,
                    const TCheckRequest &request)
{
    // The label is reset and the button disabled, so no second check starts while one runs; a busy
    // link re-enables it at once through done.
    ShowVerdict(label, TCheckVerdict::cvNotVerified);
    button->setEnabled(false);
    // The label or button may be destroyed before the answer comes, so the callback checks them
    // first.
    QPointer<QLabel> l(label);
    QPointer<QPushButton> b(button);
    runOnWorker(
        form, services,
        [request](TFPrinter &p) { return p.CheckText(request.text, request.controlCode, request.id, request.identity); },
        [l, b](TCheckVerdict verdict) {
            if (l)
                ShowVerdict(l, verdict);
            if (b)
                b->setEnabled(true);
        });
}

void RunFileVerification(TQorSBMainForm &mainForm, const TCheckServices &services, const QString &fileName)
{
    if (refusedCacheFile(services, fileName))
        return;
    TReportFileHeader header;
    // A file whose header cannot be read is rejected before the dialog opens.
    if (!ReadHeaderFromFile(fileName, header, true)) {
        MsgError(*services.prompt, BadFileMessage());
        return;
    }
    TQorSBVerificationTypeForm dialog(&mainForm);
    if (!dialog.Execute())
        return;
    // Type 1 verifies the whole file; type 0 opens the daily report window, in text mode depending
    // on the header's electronic copy version.
    if (dialog.GetVerificationType() == 1)
        VerifyFile(mainForm, services, fileName);
    else
        VerifyDailyReport(mainForm, services, fileName, DailyReportCheckedAsText(header.ECopyVersion), true);
}

QWidget *OpenReceiptCheck(TQorSBMainForm &mainForm, const TCheckServices &services, const QString &fileName,
                          int printoutNo)
{
    // FoundDocumentCheck throws on a bad file, or returns no value when no document has that
    // printout number.
    std::optional<TReceiptCheckInput> in;
    try {
        in = FoundDocumentCheck(fileName, printoutNo, TFormatSettings::system());
    } catch (const Exception &e) {
        MsgError(*services.prompt, e.message());
        return nullptr;
    }
    if (!in) {
        PromptMessage m;
        m.text = DocumentNotFoundMessage();
        m.caption = QStringLiteral("Inforamacja");
        m.type = TMsgDlgType::mtWarning;
        services.prompt->show(m);
        return nullptr;
    }
    TQorSBReceiptForm *form = newReceiptForm(mainForm, services);
    form->Load(*in);
    return form;
}

void InstallVerifyCommands(TQorSBMainForm &mainForm, TFPrinter &printer, IOperatorPrompt &prompt)
{
    // Checks use the main window's device link, so they exclude other operations that take it.
    const TCheckServices services{&printer, &prompt, &mainForm.DeviceLink()};
    // The hooks are copied, changed and set back, so hooks installed earlier are kept.
    TQorSBMainForm::THooks hooks = mainForm.hooks();
    hooks.newDocument = [services](TQorSBMainForm &form) {
        TQorSBNewDocumentForm dialog(&form);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Choice 0 opens a receipt check window; any other choice opens a daily report check
        // window.
        if (dialog.Choice() == 0)
            newReceiptForm(form, services);
        else
            newReportForm(form, services);
    };
    // The form goes back to the caller without being added to the main window; when loading fails
    // it is deleted here and nullptr is returned.
    hooks.openFile[TOpenKind::okReceiptCheck] = [services](QWidget *, const QString &fileName) -> QWidget * {
        auto *form = new TQorSBReceiptForm(services);
        if (!form->LoadFromFile(fileName)) {
            delete form;
            return nullptr;
        }
        return form;
    };
    hooks.openFile[TOpenKind::okDailyReportCheck] = [services](QWidget *, const QString &fileName) -> QWidget * {
        auto *form = new TQorSBReportForm(services);
        if (!form->LoadFromFile(fileName)) {
            delete form;
            return nullptr;
        }
        return form;
    };
    mainForm.setHooks(hooks);
}

} // namespace velmor::gui
