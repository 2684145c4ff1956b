/*
 * Lays out the small choice dialogs used for reports. BuildChoiceDialog takes a dialog whose radio
 * buttons already exist and adds an optional bold header, a note, the buttons in one group box,
 * and OK and Anuluj buttons wired to accept and reject. TQorSBSelectPrintModeForm uses it for the
 * print range, with all documents checked at first.
 */
#include "selectprintmodeform.h"

#include "printoutsformhelp.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmor::gui {

void BuildChoiceDialog(QDialog *dialog, const QString &caption, const QString &header, const QString &comment,
                       const QList<QRadioButton *> &choices)
{
    dialog->setWindowTitle(caption);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    // An empty header adds no title label; the print-mode dialog passes none.
    if (!header.isEmpty()) {
        auto *title = new QLabel(header, dialog);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
    }
    auto *note = new QLabel(comment, dialog);
    layout->addWidget(note);
    auto *group = new QGroupBox(dialog);
    auto *groupLayout = new QVBoxLayout(group);
    // Adding a button to the group makes it a child of the group box, and radio buttons with the
    // same parent exclude each other.
    for (QRadioButton *choice : choices)
        groupLayout->addWidget(choice);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkBT"));
    // As the default button, OK is what the Enter key presses.
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBT"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Every dialog built here gets the same help topic.
    InstallDialogHelp(dialog, QStringLiteral("Generowanie raportów"));
}

TQorSBSelectPrintModeForm::TQorSBSelectPrintModeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QorSBSelectPrintModeForm"));
    m_current = new QRadioButton(QStringLiteral("Aktualny dokument"), this);
    m_current->setObjectName(QStringLiteral("CurrentRB"));
    m_all = new QRadioButton(QStringLiteral("Wszystkie dokumenty"), this);
    m_all->setObjectName(QStringLiteral("AllRB"));
    m_all->setChecked(true);
    BuildChoiceDialog(this, QStringLiteral("Wybór wydruku"), QString(), QStringLiteral("Wybór zakresu drukowania"),
                      {m_current, m_all});
}

bool TQorSBSelectPrintModeForm::GetPrintAll() const
{
    // False means only the current document.
    return m_all->isChecked();
}

} // namespace velmor::gui
