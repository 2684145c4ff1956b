/*
 * Builds the data-format dialog from two radio buttons through BuildChoiceDialog, with the
 * printout checked at first. Execute runs it modally, and GetDataType reads the CSV button
 * afterwards.
 */
#include "selectinventorytypeform.h"

#include "selectprintmodeform.h"

#include <QRadioButton>

namespace velmor::gui {

TQorSBSelectInventoryTypeForms::TQorSBSelectInventoryTypeForms(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QorSBSelectInventoryTypeForms"));
    m_print = new QRadioButton(QStringLiteral("Wydruk"), this);
    m_print->setObjectName(QStringLiteral("PrintRB"));
    m_print->setChecked(true);
    m_csv = new QRadioButton(QStringLiteral("Plik CSV"), this);
    m_csv->setObjectName(QStringLiteral("CsvRB"));
    BuildChoiceDialog(this, QStringLiteral("Format danych"), QStringLiteral("Format danych"),
                      QStringLiteral("Wybierz format danych"), {m_print, m_csv});
}

bool TQorSBSelectInventoryTypeForms::Execute()
{
    return exec() == QDialog::Accepted;
}

bool TQorSBSelectInventoryTypeForms::GetDataType() const
{
    // The two buttons share one group box and exclude each other, so false means the printout.
    return m_csv->isChecked();
}

} // namespace velmor::gui
