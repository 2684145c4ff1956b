#pragma once
// Page "Pliki" of the document window: the file list, the preview of the chosen file and
// the card list.

#include <QWidget>

class QAction;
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
    // The file list's menu: "Weryfikacja pliku" and "Weryfikacja" (the daily report).
    QAction *fileCheckAction() const { return m_fileCheck; }
    QAction *dailyReportCheckAction() const { return m_dailyReportCheck; }
    QGroupBox *cardPanel() const { return m_cardPanel; }

Q_SIGNALS:
    void previewShown();
    // "Weryfikacja": the verification of the listed files.
    void verifyRequested();
    // The file list's menu: the whole file, or the daily report in record mode.
    void fileCheckRequested();
    void dailyReportCheckRequested();

private:
    void currentRowChanged();
    void loadPreview();
    void cardChosen(int index);
    void enableCommands(bool busy);

    TQorSBPrinoutsForm &m_form;
    TPrintoutsModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QGroupBox *m_cardPanel = nullptr;
    QComboBox *m_cards = nullptr;
    QPushButton *m_verify = nullptr;
    QAction *m_fileCheck = nullptr;
    QAction *m_dailyReportCheck = nullptr;
    QTimer *m_previewTimer = nullptr;
    int m_previewRequest = 0;
    int m_previewPending = 0;
    bool m_refreshing = false;
};

} // namespace velmor::gui
