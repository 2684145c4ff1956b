#pragma once
// "Format danych": how the inventory is given out, a printout or a CSV file.

#include <QDialog>

class QRadioButton;

namespace velmor::gui {

class TQorSBSelectInventoryTypeForms : public QDialog
{
    Q_OBJECT
public:
    explicit TQorSBSelectInventoryTypeForms(QWidget *parent);

    // Shows the dialog modally; true when "OK" closed it.
    bool Execute();
    // True when "Plik CSV" is chosen.
    bool GetDataType() const;

    QRadioButton *printButton() const { return m_print; }
    QRadioButton *csvButton() const { return m_csv; }

private:
    QRadioButton *m_print = nullptr;
    QRadioButton *m_csv = nullptr;
};

} // namespace velmor::gui
