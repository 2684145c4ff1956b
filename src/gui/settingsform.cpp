/*
 * Shows and stores the program's connection, schedule and option settings in a dialog whose
 * category list switches a stack of pages. FillControls loads the controls from TConfig and the
 * driver's port name; picking a port or editing its options changes the driver at once. On "Ok"
 * SaveConfig checks the link settings, writes every control into a copy of the settings, sets the
 * port and serial options, then assigns the copy back and saves the file. ShowConfig runs that
 * order: fill, modal run, then apply the log setting.
 */
#include "settingsform.h"

#include "mainform.h"
#include "portpropform.h"

#include "common/datetime.h"
#include "common/logger.h"
#include "common/messages.h"
#include "config/config.h"
#include "document/connection.h"
#include "printer/fprinter.h"
#include "transport/hub.h"
#include "transport/linksettings.h"
#include "transport/portlist.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace velmor::gui {

namespace {

QCheckBox *checkBox(const QString &caption, const char *name)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLineEdit *lineEdit(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

TQorSBSettingsForm::TQorSBSettingsForm(TConfig &config, TConnection &connection, TLogger &log,
                                       IOperatorPrompt &prompt, QWidget *parent)
    : QDialog(parent), m_config(config), m_connection(connection), m_log(log), m_prompt(prompt),
      m_pickFolder([](QWidget *p, const QString &title, const QString &dir) {
          // The default folder picker; m_pickFolder is a callable member, so another picker can
          // stand in without changing the buttons.
          return QFileDialog::getExistingDirectory(p, title, dir);
      })
{
    setObjectName(QStringLiteral("QorSBSettingsForm"));
    setWindowTitle(QStringLiteral("Ustawienia"));
    setWindowModality(Qt::ApplicationModal);
    setProperty(kHelpKeywordProperty, QString::fromUtf8(kHelpKeyword));

    m_categories = new QListWidget;
    m_categories->setObjectName(QStringLiteral("categories"));
    // Rows map to stacked pages shifted by one, because page 0 is the blank page added first.
    m_categories->addItems(Categories());
    m_categories->setFixedWidth(140);
    m_header = new QLabel;
    m_header->setObjectName(QStringLiteral("header"));
    QFont bold = m_header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_header->setFont(bold);
    m_pages = new QStackedWidget;
    // Index 0 is what selectCategory shows when no row is selected.
    m_pages->addWidget(new QWidget); // nothing chosen yet
    m_pages->addWidget(createCommunicationPage());
    m_pages->addWidget(createAutoDownloadPage());
    m_pages->addWidget(createOptionsPage());

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Accept goes through the overridden accept, which keeps the dialog open when saving is
    // refused.
    connect(buttons, &QDialogButtonBox::accepted, this, &TQorSBSettingsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQorSBSettingsForm::reject);

    auto *right = new QVBoxLayout;
    right->addWidget(m_header);
    right->addWidget(m_pages, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_categories);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    connect(m_categories, &QListWidget::currentRowChanged, this, &TQorSBSettingsForm::selectCategory);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this]() {
        if (m_showHelp)
            m_showHelp(property(kHelpKeywordProperty).toString());
    });
}

TQorSBSettingsForm::~TQorSBSettingsForm() = default;

QStringList TQorSBSettingsForm::Categories()
{
    return {QStringLiteral("Komunikacja"), QStringLiteral("Harmonogram"), QStringLiteral("Opcje")};
}

QString TQorSBSettingsForm::headerText() const
{
    return m_header->text();
}

int TQorSBSettingsForm::currentPage() const
{
    return m_pages->currentIndex();
}

void TQorSBSettingsForm::selectCategory(int row)
{
    static const QStringList headers{QStringLiteral("Komunikacja"), QStringLiteral("Automatyczne pobieranie"),
                                     QStringLiteral("Opcje")};
    // Example: row 2 shows "Opcje" and page 3; row -1, after FillControls clears the list, shows
    // kNoCategory and the blank page.
    const bool chosen = row >= 0 && row < headers.size();
    m_header->setText(chosen ? headers.at(row) : QString::fromUtf8(kNoCategory));
    m_pages->setCurrentIndex(chosen ? row + 1 : 0);
}

QPushButton *TQorSBSettingsForm::folderButton(QLineEdit *edit, const QString &title)
{
    auto *button = new QPushButton(QStringLiteral("..."));
    // The button's name follows its edit's, for example "logFolderButton".
    button->setObjectName(edit->objectName() + QStringLiteral("Button"));
    connect(button, &QPushButton::clicked, this, [this, edit, title]() {
        const QString folder = m_pickFolder(this, title, edit->text());
        // A cancelled picker returns empty and leaves the edit unchanged.
        if (!folder.isEmpty())
            edit->setText(QDir::toNativeSeparators(folder));
    });
    return button;
}

QWidget *TQorSBSettingsForm::createCommunicationPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *portRow = new QHBoxLayout;
    m_port = new QComboBox;
    m_port->setObjectName(QStringLiteral("portList"));
    // A pseudo-terminal or a device path not in the list may be typed in.
    m_port->setEditable(true);
    // Typed text is not added as an item, so currentIndex stays -1 for it while currentText still
    // carries it to SaveConfig.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->setMinimumContentsLength(30);
    m_portOptions = new QPushButton(QStringLiteral("Opcje"));
    m_portOptions->setObjectName(QStringLiteral("portOptions"));
    portRow->addWidget(new QLabel(QStringLiteral("Port:")));
    portRow->addWidget(m_port, 1);
    portRow->addWidget(m_portOptions);
    layout->addLayout(portRow);
    // activated fires only on user choices, so filling the list in FillControls does not change
    // the driver.
    connect(m_port, &QComboBox::activated, this, &TQorSBSettingsForm::portChosen);
    connect(m_portOptions, &QPushButton::clicked, this, &TQorSBSettingsForm::showPortOptions);

    m_bigPackets = checkBox(QStringLiteral("Duże pakiety"), "bigPackets");
    layout->addWidget(m_bigPackets);

    auto *linkGroup = new QGroupBox;
    auto *linkLayout = new QFormLayout(linkGroup);
    m_serial = new QRadioButton(QStringLiteral("Port szeregowy"));
    m_serial->setObjectName(QStringLiteral("serialLink"));
    m_tcp = new QRadioButton(QStringLiteral("TCP/IP"));
    m_tcp->setObjectName(QStringLiteral("tcpLink"));
    auto *linkType = new QButtonGroup(linkGroup);
    linkType->addButton(m_serial);
    linkType->addButton(m_tcp);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(m_serial);
    typeRow->addWidget(m_tcp);
    typeRow->addStretch();
    m_host = lineEdit("tcpHost");
    m_tcpPort = lineEdit("tcpPort");
    linkLayout->addRow(typeRow);
    linkLayout->addRow(QStringLiteral("Host:"), m_host);
    linkLayout->addRow(QStringLiteral("Port:"), m_tcpPort);
    layout->addWidget(linkGroup);

    auto *logRow = new QHBoxLayout;
    m_logEnabled = checkBox(QStringLiteral("Logowanie"), "logEnabled");
    m_logFolder = lineEdit("logFolder");
    logRow->addWidget(m_logEnabled);
    logRow->addWidget(m_logFolder, 1);
    logRow->addWidget(folderButton(m_logFolder, QStringLiteral("Logowanie")));
    layout->addLayout(logRow);

    auto *timeoutRow = new QFormLayout;
    m_timeout = lineEdit("timeout");
    timeoutRow->addRow(QStringLiteral("Timeout"), m_timeout);
    layout->addLayout(timeoutRow);
    layout->addStretch();
    return page;
}

QWidget *TQorSBSettingsForm::createAutoDownloadPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *everyRow = new QHBoxLayout;
    m_autoDownload = checkBox(QStringLiteral("Pobieraj dane automatycznie co"), "autoDownload");
    m_interval = new QSpinBox;
    m_interval->setObjectName(QStringLiteral("autoDownloadInterval"));
    // The interval is kept between 10 and 999 seconds.
    m_interval->setRange(10, 999);
    m_interval->setValue(10);
    everyRow->addWidget(m_autoDownload);
    everyRow->addWidget(m_interval);
    everyRow->addWidget(new QLabel(QStringLiteral("sekund.")));
    everyRow->addStretch();
    layout->addLayout(everyRow);

    auto *afterRow = new QHBoxLayout;
    m_downloadAfter = checkBox(QStringLiteral("Odbieraj po godzinie:"), "downloadAfter");
    m_downloadAfterTime = new QTimeEdit;
    m_downloadAfterTime->setObjectName(QStringLiteral("downloadAfterTime"));
    m_downloadAfterTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    afterRow->addWidget(m_downloadAfter);
    afterRow->addWidget(m_downloadAfterTime);
    afterRow->addStretch();
    layout->addLayout(afterRow);

    m_closeAfterDownload = checkBox(QStringLiteral("Zamknij program po odebraniu danych"), "closeAfterDownload");
    layout->addWidget(m_closeAfterDownload);

    auto *deviceGroup = new QGroupBox(QStringLiteral("Urządzenie:"));
    auto *deviceLayout = new QHBoxLayout(deviceGroup);
    m_deviceType = new QButtonGroup(deviceGroup);
    const QStringList devices{QStringLiteral("Drukarka"), QStringLiteral("Kasa")};
    for (int i = 0; i < devices.size(); ++i) {
        auto *button = new QRadioButton(devices.at(i));
        button->setObjectName(QStringLiteral("deviceType%1").arg(i));
        // Button ids 0 and 1 are the DeviceType values stored in the config.
        m_deviceType->addButton(button, i);
        deviceLayout->addWidget(button);
    }
    deviceLayout->addStretch();
    layout->addWidget(deviceGroup);

    auto *folderRow = new QHBoxLayout;
    m_directory = lineEdit("directory");
    folderRow->addWidget(new QLabel(QStringLiteral("Folder:")));
    folderRow->addWidget(m_directory, 1);
    folderRow->addWidget(folderButton(m_directory, QStringLiteral("Folder:")));
    layout->addLayout(folderRow);

    m_closeIfNoData = checkBox(QStringLiteral("Zamknij gdy brak danych"), "closeIfNoData");
    m_k17 = checkBox(QStringLiteral("Tryb K17"), "k17Mode");
    layout->addWidget(m_closeIfNoData);
    layout->addWidget(m_k17);
    layout->addStretch();
    return page;
}

QWidget *TQorSBSettingsForm::createOptionsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    m_saveDirectory = lineEdit("saveDirectory");
    row->addWidget(new QLabel(QStringLiteral("Folder zapisu danych:")));
    row->addWidget(m_saveDirectory, 1);
    row->addWidget(folderButton(m_saveDirectory, QStringLiteral("Folder zapisu danych:")));
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

// ---- port list ----

void TQorSBSettingsForm::selectPort()
{
    const QString name = QString::fromLatin1(m_connection.printer().PortName()).trimmed();
    int index = -1;
    // A hub name matches only when the last list item is exactly the hub entry.
    if (name.toUpper().contains(kHubPortEntry.toUpper())) {
        if (m_port->count() > 0 && m_port->itemText(m_port->count() - 1) == kHubPortEntry)
            index = m_port->count() - 1;
    } else if (!name.isEmpty()) {
        // Entries carry the device in brackets, so the uppercased stored name is searched as
        // "(NAME)" within them.
        index = m_port->findText(QLatin1Char('(') + name.toUpper() + QLatin1Char(')'), Qt::MatchContains);
        // A name stored on Windows (COM3) stands for its fixed port (ttyS2).
        const QString device = QFileInfo(DevicePathFor(name, m_portRoots)).fileName();
        // The fallback applies only to names that are not paths and that DevicePathFor maps to a
        // device.
        if (index < 0 && !name.startsWith(QLatin1Char('/')) && !device.isEmpty())
            index = m_port->findText(QLatin1Char('(') + device + QLatin1Char(')'), Qt::MatchContains);
    }
    m_port->setCurrentIndex(index);
    // A device path typed earlier (a pseudo-terminal, an adapter outside the list) stays shown.
    if (index < 0)
        m_port->setEditText(name.startsWith(QLatin1Char('/')) ? name : QString());
    // "Opcje" needs a listed entry to configure.
    m_portOptions->setEnabled(index >= 0);
}

// The port name an entry gives the driver: the hub entry keeps a channel the hub dialog
// chose ("VXTCOMMHUB FARSO").
QString TQorSBSettingsForm::portNameOf(const QString &entry) const
{
    // The hub's channel lives only in the driver's current name, so switching back to the plain
    // entry would otherwise lose it.
    const QString name = PortNameOf(entry);
    const QString current = QString::fromLatin1(m_connection.printer().PortName()).trimmed();
    if (name == kHubPortEntry && IsHubPortName(current))
        return current;
    return name;
}

void TQorSBSettingsForm::portChosen()
{
    const bool chosen = m_port->currentIndex() >= 0;
    m_portOptions->setEnabled(chosen);
    // The choice goes to the driver at once, so "Opcje" sets up the port chosen.
    if (chosen)
        m_connection.printer().SetPortName(portNameOf(m_port->currentText()).toLatin1());
}

// The driver's connection settings: the hub's dialog for a hub port, else the serial line's.
// Both apply to the driver at once, as the port is opened next.
void TQorSBSettingsForm::showPortOptions()
{
    IPrinterConnection &printer = m_connection.printer();
    const QString port = QString::fromLatin1(printer.PortName()).trimmed();
    // The driver's current name, set by portChosen, decides which dialog opens.
    if (IsHubPortName(port)) {
        QPointer<TVXTCommHubPropForm> dialog = new TVXTCommHubPropForm(this);
        dialog->setSettings(printer.HubSettings());
        const bool ok = dialog->exec() == QDialog::Accepted;
        // The QPointer tells whether the dialog was deleted while exec ran; settings are applied
        // only on acceptance.
        if (dialog) {
            if (ok)
                printer.ApplyHubSettings(dialog->settings());
            delete dialog;
        }
        return;
    }
    QPointer<TSerialPortPropForm> dialog = new TSerialPortPropForm(port, this);
    dialog->setOptions(printer.SerialOptions());
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (dialog) {
        if (ok)
            printer.SetSerialOptions(dialog->options());
        delete dialog;
    }
}

// ---- filling and storing ----

void TQorSBSettingsForm::FillControls()
{
    // Each showing starts with no category selected and the blank page.
    m_categories->setCurrentRow(-1);
    m_categories->clearSelection();
    selectCategory(-1);

    m_port->clear();
    // The list is rebuilt from the current port roots each time, so a port added since the last
    // showing appears.
    m_port->addItems(PortListEntries(m_portRoots));
    selectPort();

    const TConfig &c = m_config;
    m_bigPackets->setChecked(c.BigPackets);
    (c.PortTypeID == 1 ? m_tcp : m_serial)->setChecked(true);
    m_host->setText(c.TCPHost);
    m_tcpPort->setText(QString::number(c.TCPPort));
    m_logEnabled->setChecked(c.LogEnabled);
    m_logFolder->setText(c.LogFolder);
    m_timeout->setText(QString::number(c.Timeout));

    m_autoDownload->setChecked(c.AutoDownload);
    m_interval->setValue(c.AutoDownloadInteval);
    m_downloadAfter->setChecked(c.DownloadAfterEnabled);
    // Only the time-of-day part of the stored value is shown.
    m_downloadAfterTime->setTime(TDateTime(c.DownloadAfterTime).time());
    m_closeAfterDownload->setChecked(c.CloseAfterDownload);
    // A stored value with no matching button leaves the check as it was.
    if (QAbstractButton *device = m_deviceType->button(c.DeviceType))
        device->setChecked(true);
    m_directory->setText(c.Directory);
    m_closeIfNoData->setChecked(c.CloseIfNoData);
    m_k17->setChecked(c.K17Mode);
    m_saveDirectory->setText(c.SaveDirectory);
}

void TQorSBSettingsForm::storeControls(TConfigSettings &s) const
{
    s.AutoDownload = m_autoDownload->isChecked();
    s.AutoDownloadInteval = m_interval->value();
    s.DownloadAfterEnabled = m_downloadAfter->isChecked();
    const QTime t = m_downloadAfterTime->time();
    // The date is fixed so the stored value differs only by time of day.
    s.DownloadAfterTime = TDateTime::encode(1899, 12, 30, t.hour(), t.minute(), t.second())->value();
    s.BigPackets = m_bigPackets->isChecked();
    s.CloseAfterDownload = m_closeAfterDownload->isChecked();
    s.CloseIfNoData = m_closeIfNoData->isChecked();
    // checkedId is -1 when no device is checked; that is stored as 0.
    s.DeviceType = qMax(0, m_deviceType->checkedId());
    s.Directory = m_directory->text();
    s.SaveDirectory = m_saveDirectory->text();
    s.K17Mode = m_k17->isChecked();
    s.PortTypeID = m_tcp->isChecked() ? 1 : 0;
    s.TCPHost = m_host->text().trimmed();
    // A port or timeout text that is not a number falls back to the defaults.
    s.TCPPort = NumberOrDefault(m_tcpPort->text(), kDefaultTcpPort);
    s.LogEnabled = m_logEnabled->isChecked();
    s.LogFolder = m_logFolder->text();
    s.Timeout = NumberOrDefault(m_timeout->text(), kDefaultTimeout);
}

bool TQorSBSettingsForm::SaveConfig()
{
    const QString portText = m_port->currentText().trimmed();
    // An empty port box gives an empty name, and then the stored and driver port stay as they
    // were.
    const QString portName = portText.isEmpty() ? QString() : portNameOf(portText);
    const QString refusal = CheckLinkSettings(
        {m_tcp->isChecked(), portName, m_host->text(), m_tcpPort->text(), m_timeout->text()});
    if (!refusal.isEmpty()) {
        // On a refusal the communication page is shown and false keeps the dialog open.
        m_categories->setCurrentRow(0);
        ShowError(m_prompt, refusal);
        return false;
    }
    // The controls are written into a copy so the serial options and port can be added before the
    // config changes in one assignment.
    TConfigSettings edited = m_config;
    storeControls(edited);
    // The chosen port goes into the file written now, not only at exit.
    IPrinterConnection &printer = m_connection.printer();
    if (!portName.isEmpty()) {
        printer.SetPortName(portName.toLatin1());
        edited.PortName = portName;
    }
    StoreSerialOptions(edited, printer.SerialOptions());
    // Only the TConfigSettings part of the config is replaced; the rest of TConfig is kept.
    static_cast<TConfigSettings &>(m_config) = edited;
    if (!m_config.Save())
        ShowError(m_prompt, QStringLiteral("Nie można zapisać pliku %1").arg(QDir::toNativeSeparators(
                                                                                m_config.ConfigFileName())));
    // A failed file write is reported, but the settings stay applied in memory and the dialog
    // still closes.
    return true;
}

void TQorSBSettingsForm::accept()
{
    if (SaveConfig())
        QDialog::accept();
}

bool TQorSBSettingsForm::ShowConfig()
{
    FillControls();
    QPointer<TQorSBSettingsForm> self(this);
    const bool confirmed = exec() == QDialog::Accepted;
    // Stops if the dialog was deleted during exec, before any member is touched.
    if (!self)
        return false;
    // The log setting is re-applied whether the dialog was accepted or cancelled.
    m_config.ApplyLogSetting(m_log);
    return confirmed;
}

} // namespace velmor::gui
