#pragma once
// The settings dialog: how the device is reached, the communication log, the automatic
// download and the archive folder. It edits a copy of the configuration; "Ok" checks the
// link settings (refusing unusable ones with a message, nothing stored), then commits the
// copy and writes "config.xml" at once. Closing it otherwise leaves the configuration as it
// was; a port chosen in the list, and what its "Opcje" set, go to the printer driver at once
// (the driver's settings reach the file when the program ends).

#include "transport/portlist.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace velmor {
class IOperatorPrompt;
class TConfig;
struct TConfigSettings;
class TConnection;
class TLogger;
} // namespace velmor

namespace velmor::gui {

class TQorSBSettingsForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *kHelpKeyword = "Ustawienia";
    static constexpr const char *kNoCategory = "Należy wybrać kategorię opcji";

    // Folder picker: returns the chosen folder or an empty text.
    using TFolderPicker = std::function<QString(QWidget *parent, const QString &title, const QString &dir)>;

    TQorSBSettingsForm(TConfig &config, TConnection &connection, TLogger &log, IOperatorPrompt &prompt,
                       QWidget *parent = nullptr);
    ~TQorSBSettingsForm() override;

    // Fills the controls, shows the dialog modally and returns true when "Ok" closed it. In
    // every case the log follows LogEnabled afterwards.
    bool ShowConfig();
    // The controls from the configuration and the printer driver's port name.
    void FillControls();
    // Checks the controls and commits them; false (with the message shown) when refused.
    bool SaveConfig();

    void setFolderPicker(TFolderPicker picker) { m_pickFolder = std::move(picker); }
    void setHelpHandler(std::function<void(const QString &)> showHelp) { m_showHelp = std::move(showHelp); }
    // Where the port list looks for serial ports (the system's by default).
    void setPortRoots(const TPortRoots &roots) { m_portRoots = roots; }

    // The category list's entries and their pages' headers.
    static QStringList Categories();
    QString headerText() const;
    int currentPage() const;

public Q_SLOTS:
    void accept() override;

private:
    QWidget *createCommunicationPage();
    QWidget *createAutoDownloadPage();
    QWidget *createOptionsPage();
    QPushButton *folderButton(QLineEdit *edit, const QString &title);
    void selectCategory(int row);
    void selectPort();
    QString portNameOf(const QString &entry) const;
    void portChosen();
    void showPortOptions();
    void storeControls(TConfigSettings &settings) const;

    TConfig &m_config;
    TConnection &m_connection;
    TLogger &m_log;
    IOperatorPrompt &m_prompt;
    TFolderPicker m_pickFolder;
    std::function<void(const QString &)> m_showHelp;
    TPortRoots m_portRoots;

    QListWidget *m_categories = nullptr;
    QLabel *m_header = nullptr;
    QStackedWidget *m_pages = nullptr;

    QComboBox *m_port = nullptr;
    QPushButton *m_portOptions = nullptr;
    QCheckBox *m_bigPackets = nullptr;
    QRadioButton *m_serial = nullptr;
    QRadioButton *m_tcp = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_tcpPort = nullptr;
    QCheckBox *m_logEnabled = nullptr;
    QLineEdit *m_logFolder = nullptr;
    QLineEdit *m_timeout = nullptr;

    QCheckBox *m_autoDownload = nullptr;
    QSpinBox *m_interval = nullptr;
    QCheckBox *m_downloadAfter = nullptr;
    QTimeEdit *m_downloadAfterTime = nullptr;
    QCheckBox *m_closeAfterDownload = nullptr;
    QButtonGroup *m_deviceType = nullptr;
    QLineEdit *m_directory = nullptr;
    QCheckBox *m_closeIfNoData = nullptr;
    QCheckBox *m_k17 = nullptr;

    QLineEdit *m_saveDirectory = nullptr;
};

} // namespace velmor::gui
