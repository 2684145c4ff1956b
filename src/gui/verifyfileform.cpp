/*
 * Shows a whole-file verification in progress. The dialog cannot be closed until ShowResult puts
 * the verdict in StateLB and enables OK.
 */
#include "verifyfileform.h"

#include "verificationtypeform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor::gui {

TQorSBVerifyFileForm::TQorSBVerifyFileForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QorSBVerifyFileForm"));
    setWindowTitle(QStringLiteral("Weryfikacja"));
    // The title bar's close button is removed; CustomizeWindowHint is needed for the hint to be
    // honoured.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
    auto *l = new QVBoxLayout(this);
    l->addWidget(MakeDialogHeader(
        this, QStringLiteral("Weryfikacja pliku"),
        QStringLiteral("Trwa weryfikacja pliku kopii elektronicznej. Może to potrwać kilka minut.")));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Status:"), this));
    StateLB = new QLabel(QStringLiteral("Trwa weryfikacja"), this);
    StateLB->setObjectName(QStringLiteral("StateLB"));
    row->addWidget(StateLB, 1);
    l->addLayout(row);
    OKBT = new QPushButton(QStringLiteral("OK"), this);
    OKBT->setObjectName(QStringLiteral("OKBT"));
    OKBT->setEnabled(false);
    // OK accepts; any other way of closing goes through reject below.
    connect(OKBT, &QPushButton::clicked, this, &QDialog::accept);
    l->addWidget(OKBT, 0, Qt::AlignRight);
}

void TQorSBVerifyFileForm::ShowResult(TCheckVerdict verdict)
{
    StateLB->setText(VerdictText(verdict));
    OKBT->setEnabled(true);
}

void TQorSBVerifyFileForm::reject()
{
    // Escape and other rejects are ignored until ShowResult has enabled OK, so the window stays
    // open while the check runs.
    if (OKBT->isEnabled())
        QDialog::reject();
}

} // namespace velmor::gui
