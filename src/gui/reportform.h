/*
 * Declares the daily-report check window. The constructor fills the public widget pointers. Load
 * and Input move a TReportCheckInput in and out, and saving to and loading from files goes through
 * ISaveableForm.
 */
#pragma once
// "Weryfikacja Raportu Dobowego": a daily report typed in or taken from an archived
// electronic copy, checked by the connected printer.

#include "mainform.h"
#include "verifycommands.h"

#include <QWidget>
#include <array>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace velmor::gui {

class TQorSBReportForm : public QWidget, public ISaveableForm
{
    Q_OBJECT
public:
    TQorSBReportForm(const TCheckServices &services, QWidget *parent = nullptr);

    void Load(const TReportCheckInput &input);
    TReportCheckInput Input() const;
    bool LoadFromFile(const QString &fileName);
    // skDailyReport tells the saving code which kind of form this is.
    TSaveKind SaveKind() const override { return TSaveKind::skDailyReport; }
    void SaveToFile(const QString &fileName) override;
    void SpeedButton2Click();

    QLineEdit *IDNoEdit = nullptr;
    QLineEdit *ControlNoEdit = nullptr;
    QPushButton *SpeedButton2 = nullptr;
    QLabel *VerificationLabel = nullptr;
    QPlainTextEdit *PrintoutsEdit = nullptr;
    QWidget *ControlPanel1 = nullptr;
    QDateEdit *PrintoutDatePicker = nullptr;
    QTimeEdit *PrintoutTimePicker = nullptr;
    QLineEdit *PrintoutNoEdit = nullptr;
    QLineEdit *ReportNoEdit = nullptr;
    // Four columns of seven edits, with index 0 for letter A. Load and Input carry only SaleEdit
    // and SaleFEdit; the SaleTot columns pass only through saved files.
    std::array<QLineEdit *, 7> SaleEdit{}, SaleFEdit{}, SaleTotEdit{}, SaleTotFEdit{};
    QLineEdit *TotalEdit = nullptr;
    QLineEdit *RCPCountEdit = nullptr;
    QLineEdit *InvoiceCountEd = nullptr;
    QLineEdit *TotalFromBeginEd = nullptr;

private:
    void setTextMode(bool on);
    // All line edits of the form except the date and time pickers' own edits.
    QList<QLineEdit *> edits() const;

    TCheckServices m_services;
    bool m_textMode = false;
};

} // namespace velmor::gui
