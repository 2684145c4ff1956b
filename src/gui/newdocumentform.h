#pragma once
// "Nowy": an empty receipt check or daily report check window.

#include <QDialog>

class QRadioButton;

namespace velmor::gui {

class TQorSBNewDocumentForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQorSBNewDocumentForm(QWidget *parent = nullptr);
    // 0 "Paragon lub faktura", 1 "Raport dobowy".
    int Choice() const;

    QRadioButton *ReceiptRB = nullptr;
    QRadioButton *ReportRB = nullptr;
};

} // namespace velmor::gui
