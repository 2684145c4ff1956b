#pragma once
// Page "Raport okresowy" of the document window: the range, the variant, "Filtruj" and the
// report built by the core, with "Zapisz".

#include "common/clock.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace velmor::gui {

class TQorSBPrinoutsForm;

class TPrintoutsReportPage : public QWidget
{
    Q_OBJECT
public:
    explicit TPrintoutsReportPage(TQorSBPrinoutsForm &form);

    void Refresh();
    void SetBusy(bool busy);
    // Shows a text made elsewhere (the search's receipt summary of a single file). A long
    // text goes into the view a slice per turn of the event loop, so that a periodic report
    // of megabytes does not freeze the window; reportText() has all of it at once.
    void ShowText(const QString &text);
    QString reportText() const { return m_text; }
    // True while slices of the text are still going into the view.
    bool filling() const { return m_filled < m_text.size(); }
    // The clock that ends a turn's slices (tests make every turn one slice).
    void setClock(TMsClock clock) { m_clock = std::move(clock); }

    // "Filtruj", also run when the variant changes.
    void FiltrBTClick();
    // "Zapisz" of the page.
    void SaveReportBTClick();

    QRadioButton *byNumbers() const { return m_byNumbers; }
    QRadioButton *byDates() const { return m_byDates; }
    QLineEdit *fromNo() const { return m_fromNo; }
    QLineEdit *toNo() const { return m_toNo; }
    QDateEdit *fromDate() const { return m_fromDate; }
    QDateEdit *toDate() const { return m_toDate; }
    QComboBox *viewType() const { return m_viewType; }
    QPushButton *filterButton() const { return m_filter; }
    QPushButton *saveButton() const { return m_save; }
    QPlainTextEdit *memo() const { return m_memo; }

Q_SIGNALS:
    void reportShown();

private:
    void updateSaveButton();
    void fillSlice();

    TQorSBPrinoutsForm &m_form;
    QRadioButton *m_byNumbers = nullptr;
    QRadioButton *m_byDates = nullptr;
    QLineEdit *m_fromNo = nullptr;
    QLineEdit *m_toNo = nullptr;
    QDateEdit *m_fromDate = nullptr;
    QDateEdit *m_toDate = nullptr;
    QComboBox *m_viewType = nullptr;
    QPushButton *m_filter = nullptr;
    QPushButton *m_save = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    bool m_refreshing = false;
    QString m_text;        // the report shown, whole
    qsizetype m_filled = 0; // characters of m_text already in the view
    QTimer *m_fillTimer = nullptr;
    TMsClock m_clock = SteadyClock();
};

} // namespace velmor::gui
