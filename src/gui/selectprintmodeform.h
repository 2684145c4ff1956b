#pragma once
// "Wybór wydruku": what the search page prints, the document shown or every one found.

#include <QDialog>

class QRadioButton;

namespace velmor::gui {

class TQorSBSelectPrintModeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQorSBSelectPrintModeForm(QWidget *parent);

    // True when "Wszystkie dokumenty" is chosen.
    bool GetPrintAll() const;

    QRadioButton *currentButton() const { return m_current; }
    QRadioButton *allButton() const { return m_all; }

private:
    QRadioButton *m_current = nullptr;
    QRadioButton *m_all = nullptr;
};

// The layout both choice dialogs share: an optional bold header, the comment, the choices
// and the buttons "OK" and "Anuluj".
void BuildChoiceDialog(QDialog *dialog, const QString &caption, const QString &header, const QString &comment,
                       const QList<QRadioButton *> &choices);

} // namespace velmor::gui
