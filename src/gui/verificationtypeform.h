#pragma once
// "Weryfikacja": the choice between checking a file's daily report and the whole file.

#include <QDialog>

class QRadioButton;

namespace velmor::gui {

class TQorSBVerificationTypeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQorSBVerificationTypeForm(QWidget *parent = nullptr);
    // True when closed with "OK".
    bool Execute();
    // 0 the daily report, 1 the file.
    int GetVerificationType() const;

    QRadioButton *VerifyDailyReport = nullptr;
    QRadioButton *VerifyFile = nullptr;
};

// The caption and comment of a wizard-like header at the top of a dialog.
QWidget *MakeDialogHeader(QWidget *parent, const QString &caption, const QString &comment);

} // namespace velmor::gui
