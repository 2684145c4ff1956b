/*
 * Builds the "Nowy" dialog, in which two radio buttons choose between a receipt or invoice check
 * and a daily report check. "Otwórz" accepts the dialog and "Anuluj" rejects it; after exec the
 * caller reads the choice through Choice().
 */
#include "newdocumentform.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmor::gui {

TQorSBNewDocumentForm::TQorSBNewDocumentForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QorSBNewDocumentForm"));
    setWindowTitle(QStringLiteral("Nowy"));
    auto *l = new QVBoxLayout(this);
    ReceiptRB = new QRadioButton(QStringLiteral("Paragon lub faktura"), this);
    ReceiptRB->setObjectName(QStringLiteral("ReceiptRB"));
    // The receipt choice starts checked, so accepting without touching anything gives Choice() 0.
    ReceiptRB->setChecked(true);
    ReportRB = new QRadioButton(QStringLiteral("Raport dobowy"), this);
    ReportRB->setObjectName(QStringLiteral("ReportRB"));
    l->addWidget(ReceiptRB);
    l->addWidget(ReportRB);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *open = buttons->addButton(QStringLiteral("Otwórz"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("OpenBT"));
    open->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBT"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

int TQorSBNewDocumentForm::Choice() const
{
    // Only the report button is tested: the two radio buttons share a parent and are
    // auto-exclusive, so a report button that is not checked means the receipt choice.
    return ReportRB->isChecked() ? 1 : 0;
}

} // namespace velmor::gui
