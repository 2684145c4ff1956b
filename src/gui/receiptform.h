#pragma once
// "Weryfikacja Paragonu / Faktury": a receipt or invoice typed in or taken from an archived
// electronic copy, checked by the connected printer.

#include "mainform.h"
#include "verifycommands.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;

namespace velmor::gui {

class TQorSBReceiptForm : public QWidget, public ISaveableForm
{
    Q_OBJECT
public:
    TQorSBReceiptForm(const TCheckServices &services, QWidget *parent = nullptr);

    // Text mode when the input says so, grid mode otherwise.
    void Load(const TReceiptCheckInput &input);
    // The window's fields as the check reads them.
    TReceiptCheckInput Input() const;
    bool LoadFromFile(const QString &fileName);
    TSaveKind SaveKind() const override { return TSaveKind::skReceipt; }
    void SaveToFile(const QString &fileName) override;

    void DocTypeCBChange();
    void ClearBTClick();
    void SpeedButton2Click();

    QLineEdit *IDNoEdit = nullptr;
    QLineEdit *ControlNoEdit = nullptr;
    QPushButton *SpeedButton2 = nullptr;
    QLabel *VerificationLabel = nullptr;
    QPlainTextEdit *PrintoutsEdit = nullptr;
    QWidget *Panel1 = nullptr;
    QDateEdit *PrintoutDatePicker = nullptr;
    QTimeEdit *PrintoutTimePicker = nullptr;
    QTableWidget *ItemsGrid = nullptr;
    QLineEdit *TotalEdit = nullptr;
    QLineEdit *VATEdit = nullptr;
    QComboBox *DocTypeCB = nullptr;
    QPushButton *ClearBT = nullptr;
    QLabel *HeaderLabel = nullptr;

private:
    void setTextMode(bool on);

    TCheckServices m_services;
    int FDocType = 1;
    bool m_textMode = false;
};

} // namespace velmor::gui
