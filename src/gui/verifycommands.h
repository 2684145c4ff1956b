#pragma once
// The verification commands of the program: "Nowy" with the check windows it opens, the
// check windows opened from ".rcp"/".drp" files, and the entry points the document window
// calls ("Weryfikacja" on its "Pliki" page and the file list's menu, "Sprawdź" next to the
// search results).

#include "verify/checktext.h"

#include <QString>

class QLabel;
class QTime;
class QPushButton;
class QWidget;

namespace velmor {
class IOperatorPrompt;
class TFPrinter;
} // namespace velmor

namespace velmor::gui {

class TQorSBMainForm;

class TDeviceLinkLock;

// What the check windows need: the printer, the operator's boxes and the device link, which
// a check takes for its exchange (none: nothing else uses the printer).
struct TCheckServices
{
    TFPrinter *printer = nullptr;
    IOperatorPrompt *prompt = nullptr;
    TDeviceLinkLock *link = nullptr;
};

// Installs the "Nowy" hook and the ".rcp" and ".drp" openers on the main window.
void InstallVerifyCommands(TQorSBMainForm &mainForm, TFPrinter &printer, IOperatorPrompt &prompt);

// "Weryfikacja" for one electronic-copy file: refuses the cache file, asks for the kind,
// then verifies the file on a worker (showing the verify-file window) or opens the daily
// report check window filled from the file.
void RunFileVerification(TQorSBMainForm &mainForm, const TCheckServices &services, const QString &fileName);

// "Weryfikacja pliku": the whole file checked by the printer on a worker, the verify-file
// window showing the verdict. The cache file is refused as "Weryfikacja" refuses it.
void VerifyFile(TQorSBMainForm &mainForm, const TCheckServices &services, const QString &fileName);
// The daily report check window filled from the file's daily report, as text or as its
// record; empty for a data set that is not electronic copy. The cache file is refused.
void VerifyDailyReport(TQorSBMainForm &mainForm, const TCheckServices &services, const QString &fileName,
                       bool textMode, bool eCopy);

// "Sprawdź": the receipt check window filled from the document of that printout number.
QWidget *OpenReceiptCheck(TQorSBMainForm &mainForm, const TCheckServices &services, const QString &fileName,
                          int printoutNo);

// Runs a check on a worker: the label shows "(niezweryfikowany)" and the button is off
// until the printer's answer; a failure is shown in a box and leaves it not verified.
void StartTextCheck(QWidget *form, QLabel *label, QPushButton *button, const TCheckServices &services,
                    const TCheckRequest &request);
// The verdict in the label: green when confirmed, red when refused.
void ShowVerdict(QLabel *label, TCheckVerdict verdict);
// The time pickers in the check files: a fraction of a day, as date-times carry it.
double DayFraction(const QTime &time);
QTime TimeOfDayFraction(double value);

// The box for input that cannot be checked ("Błędne dane", warning icon).
void ShowBadInput(IOperatorPrompt &prompt, const QString &text);

} // namespace velmor::gui
