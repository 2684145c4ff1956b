#pragma once
// The import wizard: device type, data, device, range, then the run. Pages up to the range
// only collect choices; the run page creates the document window, registers the download
// flows on its data set and runs the download on a worker thread, showing status and
// progress. "Anuluj" and Esc stop the download (the flow asks first), not the wizard.

#include "devicelink.h"
#include "document/importchoice.h"
#include "importtarget.h"

#include <QPointer>
#include <QWizard>
#include <array>
#include <functional>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTreeView;
class QFileSystemModel;

namespace velmor {
class IOperatorPrompt;
class TConfig;
class TConnection;
class TDownloadFlows;
} // namespace velmor

namespace velmor::gui {

class TDeviceJob;

// What the wizard needs of the program; all of it outlives the wizard.
struct TImportServices
{
    TConfig &config;
    TConnection &connection;
    TDownloadFlows &flows;
    IOperatorPrompt *prompt = nullptr;         // errors; a TGuiPrompt shows its boxes over the wizard
    TImportTargetFactory makeTarget;           // the document window the run fills
    std::function<void(const QString &)> showHelp;
    std::function<void()> showSettings;        // "Ustawienia" of the port page
    TDeviceLinkLock *link = nullptr;           // taken for the download (none: not shared)
};

class TQorSBSelectSourceForm : public QWizard
{
    Q_OBJECT
public:
    enum TPage {
        pgDeviceType = 1,
        pgDataType,
        pgPort,
        pgCardFolder,
        pgUniqueNo,
        pgRange,
        pgDates,
        pgNumbers,
        pgRun,
    };

    static constexpr const char *kHelpKeyword = "Pobieranie danych";
    static constexpr const char *kNotFound = "(nie znaleziono)";

    TQorSBSelectSourceForm(TImportServices services, QWidget *parent = nullptr);
    ~TQorSBSelectSourceForm() override;

    int GetSourceIndex() const;
    TImportChoices Choices() const;
    bool PageEnabled(int page) const { return m_enabled.at(page); }
    int nextId() const override;
    bool validateCurrentPage() override;

    // The start-up step run 10 ms after the wizard is shown: port, driver port, range.
    void StartUp();
    bool StartedUp() const { return m_startedUp; }
    // The card reader page's folder: fills the device-folder box from it.
    void SetCardFolder(const QString &folder);

    bool Executing() const { return FExecuting; }
    bool Running() const;
    // The document window the run created (nullptr before the run or once it was closed).
    IImportTarget *Target() const;

    // The run page's status text as the handler shows it.
    static QString StatusText(const QString &text, int retryCount);

public Q_SLOTS:
    // While the download runs, Esc and "Anuluj" stop it (after the flow's question).
    void reject() override;

Q_SIGNALS:
    // The run has ended (its result shown, "&Koniec" enabled).
    void runFinished(bool success);

protected:
    void initializePage(int id) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    using TEnabled = std::array<bool, pgRun + 1>;

    void createPages();
    QWizardPage *addPage(TPage id, const QString &subtitle);
    void createDeviceTypePage();
    void createDataTypePage();
    void createPortPage();
    void createCardFolderPage();
    void createUniqueNoPage();
    void createRangePage();
    void createDatesPage();
    void createNumbersPage();
    void createRunPage();

    // The enabling rules of leaving a page (and of the range page's options).
    void ApplyLeaveRules(int page, TEnabled &enabled) const;
    void ApplyRangeRules();
    void updateButtons();
    TImportDevice device() const;
    TImportData data() const;
    TImportRange range() const;
    void selectCardDrive();

    void Execute();
    void UpdateStatus(const QString &text);
    void UpdateProgress(qint64 position, qint64 maximum);
    void RunEnded();
    void requestCancel();

    TImportServices m_services;
    TEnabled m_enabled{};
    bool m_startedUp = false;
    bool FExecuting = false;
    bool m_closeWhenDone = false;
    QString m_notStarted = QStringLiteral("Brak okna dokumentu"); // why a run did not start
    IImportTarget *FQorSBPrinoutsForm = nullptr;
    QPointer<QWidget> m_targetWidget;
    QPointer<TDeviceJob> m_job;

    QButtonGroup *m_deviceGroup = nullptr;
    QButtonGroup *m_dataGroup = nullptr;
    QButtonGroup *m_rangeGroup = nullptr;
    QRadioButton *m_otherNo = nullptr;
    QRadioButton *m_currentNo = nullptr;
    QLineEdit *m_uniqueNo = nullptr;
    QComboBox *m_portBox = nullptr;
    QComboBox *m_driveBox = nullptr;
    QTreeView *m_folderTree = nullptr;
    QFileSystemModel *m_folderModel = nullptr;
    QComboBox *m_deviceFolderBox = nullptr;
    QString m_cardFolder;
    QDateEdit *m_fromDate = nullptr;
    QDateEdit *m_toDate = nullptr;
    QLineEdit *m_fromNo = nullptr;
    QLineEdit *m_toNo = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace velmor::gui
