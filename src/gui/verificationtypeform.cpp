/*
 * Builds the "Weryfikacja" dialog: a header, two radio buttons for the kind of check, and OK and
 * Anuluj buttons. It also provides the header helper that other dialogs share. Execute runs the
 * dialog modally, and GetVerificationType then reads which radio button was left checked.
 */
#include "verificationtypeform.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmor::gui {

QWidget *MakeDialogHeader(QWidget *parent, const QString &caption, const QString &comment)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("Header"));
    auto *l = new QVBoxLayout(header);
    auto *title = new QLabel(caption, header);
    title->setObjectName(QStringLiteral("HeaderCaption"));
    // The caption uses the label's own font, made bold.
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    auto *text = new QLabel(comment, header);
    text->setObjectName(QStringLiteral("HeaderComment"));
    // The comment wraps to the dialog's width instead of widening it.
    text->setWordWrap(true);
    l->addWidget(title);
    l->addWidget(text);
    return header;
}

TQorSBVerificationTypeForm::TQorSBVerificationTypeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QorSBVerificationTypeForm"));
    setWindowTitle(QStringLiteral("Weryfikacja"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(MakeDialogHeader(this, QStringLiteral("Wybór weryfikacji"), QStringLiteral("Wybierz typ weryfikacji")));
    VerifyDailyReport = new QRadioButton(QStringLiteral("Raport dobowy"), this);
    VerifyDailyReport->setObjectName(QStringLiteral("VerifyDailyReport"));
    // The daily report is checked from the start, so OK without a choice gives type 0.
    VerifyDailyReport->setChecked(true);
    VerifyFile = new QRadioButton(QStringLiteral("Plik kopii elektronicznej"), this);
    VerifyFile->setObjectName(QStringLiteral("VerifyFile"));
    l->addWidget(VerifyDailyReport);
    l->addWidget(VerifyFile);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    // OK is the default button, so Enter accepts the dialog.
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Cancel"));
    // accept and reject end exec() with Accepted or Rejected, which Execute compares.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

bool TQorSBVerificationTypeForm::Execute()
{
    return exec() == QDialog::Accepted;
}

int TQorSBVerificationTypeForm::GetVerificationType() const
{
    // Both radio buttons share one parent and exclude each other, so any state other than
    // VerifyFile checked gives 0.
    return VerifyFile->isChecked() ? 1 : 0;
}

} // namespace velmor::gui
