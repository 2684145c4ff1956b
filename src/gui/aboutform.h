#pragma once
// The about box, created once at start and shown modally by "O programie".

#include <QDialog>

class QLabel;

namespace velmor::gui {

class TQorSBAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQorSBAboutForm(QWidget *parent = nullptr);
    QString headerText() const;

private:
    QLabel *m_header = nullptr;
};

} // namespace velmor::gui
