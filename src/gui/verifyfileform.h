#pragma once
// The window shown while a file is verified, and its verdict.

#include "verify/evcommands.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmor::gui {

class TQorSBVerifyFileForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQorSBVerifyFileForm(QWidget *parent = nullptr);
    // "Weryfikacja pozytywna!" or "Weryfikacja negatywna!"; a check the printer did not
    // decide stays "(niezweryfikowany)". Enables "OK".
    void ShowResult(TCheckVerdict verdict);

    QLabel *StateLB = nullptr;
    QPushButton *OKBT = nullptr;

protected:
    void reject() override; // no closing before the result is known
};

} // namespace velmor::gui
