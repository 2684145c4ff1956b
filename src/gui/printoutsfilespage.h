#pragma once
// Page "Pliki" of the document window: the file list, the preview of the chosen file and
// the card list.

#include <QWidget>

class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace velmor {
class TPrintoutsModel;
}

namespace velmor::gui {

class TQorSBPrinoutsForm;

class TPrintoutsFilesPage : public QWidget
{
    Q_OBJECT
public:
    explicit TPrintoutsFilesPage(TQorSBPrinoutsForm &form);

    // Shows the data set's rows, card list and current row (the data set is idle).
    void Refresh();
    void SetBusy(bool busy);
    // The preview's text and its lines for printing.
    QString previewText() const;
    // Whether the preview shows the current row's file (no read under way).
    bool previewReady() const { return m_previewPending == 0; }
    int currentRow() const;
    void setCurrentRow(int row);

    QTableView *grid() const { return m_grid; }
    TPrintoutsModel *model() const { return m_model; }
    QPlainTextEdit *preview() const { return m_preview; }
    QComboBox *cardList() const { return m_cards; }
    QPushButton *verifyButton() const { return m_verify; }
    QGroupBox *cardPanel() const { return m_cardPanel; }

Q_SIGNALS:
    void previewShown();
    // "Weryfikacja": the verification of the listed files.
    void verifyRequested();

private:
    void currentRowChanged();
    void loadPreview();
    void cardChosen(int index);

    TQorSBPrinoutsForm &m_form;
    TPrintoutsModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QGroupBox *m_cardPanel = nullptr;
    QComboBox *m_cards = nullptr;
    QPushButton *m_verify = nullptr;
    QTimer *m_previewTimer = nullptr;
    int m_previewRequest = 0;
    int m_previewPending = 0;
    bool m_refreshing = false;
};

} // namespace velmor::gui
