/*
 * Builds and drives the import wizard: nine pages whose choices feed one TImportChoices, and a run
 * page that starts the download on a worker job and reports its end. Page order is not fixed:
 * m_enabled holds which pages are on, ApplyLeaveRules changes it as each page is left, and nextId
 * walks to the first enabled page after the current one. TRulePage lets a page hold a rule for its
 * forward button, and refresh re-asks it when a control changes. Entering the run page calls
 * Execute, which takes the link lock, creates the document window, wires the job's status,
 * progress and end to this wizard, and RunEnded restores the buttons and closes if a close was
 * held back.
 */
#include "selectsourceform.h"

#include "devicejob.h"
#include "guiprompt.h"
#include "mainform.h"

#include "common/messages.h"
#include "config/config.h"
#include "document/connection.h"
#include "document/downloadflows.h"
#include "document/printoutsdata.h"
#include "transport/portlist.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <limits>

namespace velmor::gui {

namespace {

const QString kPageTitle = QStringLiteral("Import danych");

// A page whose forward button follows a rule of the wizard's.
class TRulePage : public QWizardPage
{
public:
    // Rule for the forward or finish button; a page that sets none is always complete.
    std::function<bool()> complete;
    bool isComplete() const override { return complete ? complete() : true; }
    // Re-asks the wizard to query isComplete, since Qt only does so on this signal.
    void refresh() { Q_EMIT completeChanged(); }
};

QRadioButton *addChoice(QButtonGroup *group, QVBoxLayout *layout, int id, const QString &caption,
                        const char *objectName)
{
    auto *button = new QRadioButton(caption);
    button->setObjectName(QString::fromLatin1(objectName));
    // The id is what checkedId returns later, and device(), data() and range() cast it straight to
    // their enums, so it must be the enum value.
    group->addButton(button, id);
    layout->addWidget(button);
    return button;
}

// File systems that hold no operator's data and would only clutter the drive box.
bool isPseudoFileSystem(const QByteArray &type)
{
    static const QList<QByteArray> pseudo{"proc",     "sysfs",     "devtmpfs", "devpts",  "tmpfs",   "cgroup",
                                          "cgroup2",  "securityfs", "pstore",  "debugfs", "tracefs", "configfs",
                                          "fusectl",  "mqueue",    "hugetlbfs", "bpf",    "autofs",  "efivarfs",
                                          "squashfs", "binfmt_misc", "nsfs"};
    // Exact, case-sensitive match on the type Qt reports, so an unlisted virtual type still shows
    // in the drive box.
    return pseudo.contains(type);
}

} // namespace

TQorSBSelectSourceForm::TQorSBSelectSourceForm(TImportServices services, QWidget *parent)
    : QWizard(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("QorSBSelectSourceForm"));
    setWindowTitle(QStringLiteral("Źródło danych"));
    setWindowModality(Qt::ApplicationModal);
    setProperty(kHelpKeywordProperty, QString::fromUtf8(kHelpKeyword));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setOption(QWizard::HaveFinishButtonOnEarlyPages, false);
    setButtonText(QWizard::BackButton, QStringLiteral("< &Wróć"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Dalej >"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Anuluj"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Koniec"));
    // Every page starts enabled, so nextId before any leave rule ran simply steps to the next
    // page.
    m_enabled.fill(true);
    createPages();
    // The device page is the one page every path starts from; ApplyLeaveRules only runs for pages
    // being left.
    setStartId(pgDeviceType);

    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 asks the program's help callback for the keyword stored as a property, and does nothing
    // if no callback was given.
    connect(help, &QShortcut::activated, this, [this]() {
        if (m_services.showHelp)
            m_services.showHelp(property(kHelpKeywordProperty).toString());
    });
    // Button text depends on the page after this one, so it is recomputed on every page change.
    connect(this, &QWizard::currentIdChanged, this, [this]() { updateButtons(); });
}

TQorSBSelectSourceForm::~TQorSBSelectSourceForm() = default;

// ---- pages ----

QWizardPage *TQorSBSelectSourceForm::addPage(TPage id, const QString &subtitle)
{
    // No complete rule is set here; pages that need one set it in their create function.
    auto *page = new TRulePage;
    page->setTitle(kPageTitle);
    page->setSubTitle(subtitle);
    page->setObjectName(QStringLiteral("page%1").arg(int(id)));
    // Registering under the TPage value makes currentId and page() use the same numbers as
    // m_enabled.
    setPage(id, page);
    return page;
}

void TQorSBSelectSourceForm::createPages()
{
    // Order does not matter for navigation, which goes by page id, but each page must exist before
    // StartUp and the enabling rules touch its controls.
    createDeviceTypePage();
    createDataTypePage();
    createPortPage();
    createCardFolderPage();
    createUniqueNoPage();
    createRangePage();
    createDatesPage();
    createNumbersPage();
    createRunPage();
}

void TQorSBSelectSourceForm::createDeviceTypePage()
{
    QWizardPage *page = addPage(pgDeviceType, QStringLiteral("Wybierz protokół transmisji."));
    auto *layout = new QVBoxLayout(page);
    m_deviceGroup = new QButtonGroup(page);
    addChoice(m_deviceGroup, layout, int(TImportDevice::Printer), QStringLiteral("Drukarka fiskalna (Morva, Tirs ...)"),
              "devicePrinter")
        ->setChecked(true);
    addChoice(m_deviceGroup, layout, int(TImportDevice::CashRegister),
              QStringLiteral("Kasa fiskalna (Korle, Vint, Pira, Corva Taxi E ...)"), "deviceCashRegister");
    addChoice(m_deviceGroup, layout, int(TImportDevice::Taximeter), QStringLiteral("Corva Taxi"), "deviceTaximeter");
    addChoice(m_deviceGroup, layout, int(TImportDevice::CardReader), QStringLiteral("Czytnik kart"), "deviceCardReader");
    // The first choice is checked so device() never sees checkedId -1.
    layout->addStretch();
}

void TQorSBSelectSourceForm::createDataTypePage()
{
    QWizardPage *page = addPage(pgDataType, QStringLiteral("Wybierz rodzaj danych"));
    auto *layout = new QVBoxLayout(page);
    m_dataGroup = new QButtonGroup(page);
    addChoice(m_dataGroup, layout, int(TImportData::ECopy), QStringLiteral("Kopia elektroniczna"), "dataECopy")
        ->setChecked(true);
    addChoice(m_dataGroup, layout, int(TImportData::FiscalMemory), QStringLiteral("Pamięć fiskalna"), "dataFiscalMemory");
    addChoice(m_dataGroup, layout, int(TImportData::Cache), QStringLiteral("Pamięć podręczna"), "dataCache");
    addChoice(m_dataGroup, layout, int(TImportData::InternalCopy), QStringLiteral("Kopia wewnętrzna"), "dataInternalCopy")
        ->setEnabled(false);
    layout->addStretch();
    // Choosing Cache makes the run page the next one, so the Next button may need to read
    // "&Wykonaj".
    connect(m_dataGroup, &QButtonGroup::idToggled, this, [this]() { updateButtons(); });
}

void TQorSBSelectSourceForm::createPortPage()
{
    QWizardPage *page = addPage(pgPort, QStringLiteral("Wybierz źródło danych"));
    auto *layout = new QHBoxLayout(page);
    m_portBox = new QComboBox;
    m_portBox->setObjectName(QStringLiteral("portBox"));
    m_portBox->setEditable(true);
    // "Brak" sits at index 0 ahead of the listed ports; the box is editable so a port outside the
    // list can be typed.
    m_portBox->addItem(QStringLiteral("Brak"));
    m_portBox->addItems(PortListEntries());
    auto *settings = new QPushButton(QStringLiteral("Ustawienia"));
    connect(settings, &QPushButton::clicked, this, [this]() {
        if (m_services.showSettings)
            m_services.showSettings();
    });
    layout->addWidget(m_portBox, 1);
    layout->addWidget(settings);
}

void TQorSBSelectSourceForm::createCardFolderPage()
{
    auto *page = static_cast<TRulePage *>(addPage(pgCardFolder, QStringLiteral("Wybierz źródło danych")));
    auto *layout = new QVBoxLayout(page);
    auto *dataGroup = new QGroupBox(QStringLiteral("Katalog Danych:"));
    auto *dataLayout = new QVBoxLayout(dataGroup);
    m_driveBox = new QComboBox;
    m_driveBox->setObjectName(QStringLiteral("driveBox"));
    // Each item shows the root path, plus the volume name in brackets when it has one, and keeps
    // the root path as item data for the folder model.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || isPseudoFileSystem(volume.fileSystemType()))
            continue;
        const QString name = volume.name();
        m_driveBox->addItem(name.isEmpty() ? volume.rootPath() : volume.rootPath() + QStringLiteral(" [") + name + ']',
                            volume.rootPath());
    }
    m_folderModel = new QFileSystemModel(this);
    // Only folders are listed; files and the . and .. entries are hidden.
    m_folderModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folderTree = new QTreeView;
    m_folderTree->setObjectName(QStringLiteral("folderTree"));
    m_folderTree->setModel(m_folderModel);
    m_folderTree->setHeaderHidden(true);
    // Column 0 holds the name; the size, type and date columns are hidden.
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        m_folderTree->hideColumn(column);
    dataLayout->addWidget(m_driveBox);
    dataLayout->addWidget(m_folderTree, 1);

    auto *deviceGroup = new QGroupBox(QStringLiteral("Urządzenie fiskalne:"));
    auto *deviceLayout = new QVBoxLayout(deviceGroup);
    m_deviceFolderBox = new QComboBox;
    m_deviceFolderBox->setObjectName(QStringLiteral("deviceFolderBox"));
    m_deviceFolderBox->setEditable(true);
    deviceLayout->addWidget(m_deviceFolderBox);
    layout->addWidget(dataGroup, 1);
    layout->addWidget(deviceGroup);

    // Forward is refused while the device-folder box is empty or still shows the kNotFound
    // placeholder that SetCardFolder puts in when nothing was found.
    page->complete = [this]() {
        const QString text = m_deviceFolderBox->currentText().trimmed();
        return !text.isEmpty() && text != QLatin1String(kNotFound);
    };
    connect(m_deviceFolderBox, &QComboBox::currentTextChanged, page, &TRulePage::refresh);
    // Changing the drive moves the tree to that volume's root and searches the root itself for
    // device folders.
    connect(m_driveBox, &QComboBox::currentIndexChanged, this, [this]() {
        const QString root = m_driveBox->currentData().toString();
        m_folderTree->setRootIndex(m_folderModel->setRootPath(root));
        SetCardFolder(root);
    });
    connect(m_folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // A click in the tree makes that folder the card folder and refills the
                // device-folder list from it.
                if (current.isValid())
                    SetCardFolder(m_folderModel->filePath(current));
            });
}

void TQorSBSelectSourceForm::createUniqueNoPage()
{
    auto *page = static_cast<TRulePage *>(addPage(pgUniqueNo, QStringLiteral("Wybierz numer unikatowy urządzenia")));
    auto *layout = new QVBoxLayout(page);
    auto *group = new QButtonGroup(page);
    m_currentNo = new QRadioButton(QStringLiteral("Aktualny"));
    m_currentNo->setObjectName(QStringLiteral("uniqueNoCurrent"));
    m_currentNo->setChecked(true);
    m_otherNo = new QRadioButton(QStringLiteral("Inny"));
    m_otherNo->setObjectName(QStringLiteral("uniqueNoOther"));
    group->addButton(m_currentNo);
    group->addButton(m_otherNo);
    m_uniqueNo = new QLineEdit;
    m_uniqueNo->setObjectName(QStringLiteral("uniqueNoEdit"));
    // The edit is off until "Inny" is checked, and the current number needs no text.
    m_uniqueNo->setMaxLength(13);
    m_uniqueNo->setEnabled(false);
    auto *other = new QHBoxLayout;
    other->addWidget(m_otherNo);
    other->addWidget(m_uniqueNo, 1);
    layout->addWidget(m_currentNo);
    layout->addLayout(other);
    layout->addStretch();

    // With "Aktualny" the page is always complete; with "Inny" UniqueNoTextAccepted decides on the
    // typed text.
    page->complete = [this]() { return !m_otherNo->isChecked() || UniqueNoTextAccepted(m_uniqueNo->text()); };
    connect(m_otherNo, &QRadioButton::toggled, m_uniqueNo, &QLineEdit::setEnabled);
    connect(m_otherNo, &QRadioButton::toggled, page, &TRulePage::refresh);
    // Any text change, programmatic ones included, checks "Inny", so typed text always counts as
    // the other number.
    connect(m_uniqueNo, &QLineEdit::textChanged, page, [this, page]() {
        m_otherNo->setChecked(true);
        page->refresh();
    });
}

void TQorSBSelectSourceForm::createRangePage()
{
    QWizardPage *page = addPage(pgRange, QStringLiteral("Wybierz zakres danych"));
    auto *layout = new QVBoxLayout(page);
    m_rangeGroup = new QButtonGroup(page);
    addChoice(m_rangeGroup, layout, irByDates, QStringLiteral("Wg dat"), "rangeByDates");
    addChoice(m_rangeGroup, layout, irByNumbers, QStringLiteral("Wg numerów raportów dobowych"), "rangeByNumbers");
    addChoice(m_rangeGroup, layout, irNewData, QStringLiteral("Nowe dane"), "rangeNewData");
    // "Wszystko" is the default and the fallback ApplyRangeRules uses when the current choice is
    // not allowed.
    addChoice(m_rangeGroup, layout, irAll, QStringLiteral("Wszystko"), "rangeAll")->setChecked(true);
    layout->addStretch();
    // idClicked fires only on user clicks, so a choice set by StartUp or the fallback does not
    // re-enter ApplyRangeRules.
    connect(m_rangeGroup, &QButtonGroup::idClicked, this, [this]() { ApplyRangeRules(); });
}

void TQorSBSelectSourceForm::createDatesPage()
{
    QWizardPage *page = addPage(pgDates, QStringLiteral("Wybierz zakres dat"));
    auto *layout = new QFormLayout(page);
    const auto makeDate = [](const char *name) {
        // Both dates start at today, so an untouched range covers one day.
        auto *edit = new QDateEdit(QDate::currentDate());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    m_fromDate = makeDate("fromDate");
    m_toDate = makeDate("toDate");
    layout->addRow(QStringLiteral("Daty raportów od:"), m_fromDate);
    layout->addRow(QStringLiteral("do:"), m_toDate);
}

void TQorSBSelectSourceForm::createNumbersPage()
{
    QWizardPage *page = addPage(pgNumbers, QStringLiteral("Wybierz zakres numerów raportów"));
    auto *layout = new QFormLayout(page);
    m_fromNo = new QLineEdit(QStringLiteral("0"));
    m_fromNo->setObjectName(QStringLiteral("fromNo"));
    // The range starts from 0 to MaxReportNumber, which covers every report until edited.
    m_toNo = new QLineEdit(QString::number(MaxReportNumber));
    m_toNo->setObjectName(QStringLiteral("toNo"));
    layout->addRow(QStringLiteral("Od:"), m_fromNo);
    layout->addRow(QStringLiteral("Do:"), m_toNo);
}

void TQorSBSelectSourceForm::createRunPage()
{
    auto *page = static_cast<TRulePage *>(addPage(pgRun, QStringLiteral("Importowanie ...")));
    auto *layout = new QVBoxLayout(page);
    auto *statusRow = new QHBoxLayout;
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setWordWrap(true);
    statusRow->addWidget(new QLabel(QStringLiteral("Status:")));
    statusRow->addWidget(m_status, 1);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // A fixed 0 to 100 until the first progress report; UpdateProgress resets the range each time.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addLayout(statusRow);
    layout->addWidget(m_progress);
    layout->addStretch();
    // Finish is enabled only after Execute started and the job is no longer running, including
    // when Execute failed before creating a job.
    page->complete = [this]() { return FExecuting && !Running(); };
}

// ---- choices and enabling rules ----

TImportDevice TQorSBSelectSourceForm::device() const
{
    // Valid only while a button is checked; the device, data and range groups each start with one
    // checked.
    return TImportDevice(m_deviceGroup->checkedId());
}

TImportData TQorSBSelectSourceForm::data() const
{
    return TImportData(m_dataGroup->checkedId());
}

TImportRange TQorSBSelectSourceForm::range() const
{
    return TImportRange(m_rangeGroup->checkedId());
}

int TQorSBSelectSourceForm::GetSourceIndex() const
{
    // Delegates to the velmor function of the same name for the current device and data pair.
    return velmor::GetSourceIndex(device(), data());
}

TImportChoices TQorSBSelectSourceForm::Choices() const
{
    TImportChoices c;
    c.Device = device();
    c.Data = data();
    c.Range = range();
    c.FromDate = m_fromDate->date();
    c.ToDate = m_toDate->date();
    c.FromNoText = m_fromNo->text();
    c.ToNoText = m_toNo->text();
    c.OtherUniqueNo = m_otherNo->isChecked();
    // Text is copied even with "Aktualny" checked; OtherUniqueNo tells the consumer whether to use
    // it.
    c.UniqueNo = m_uniqueNo->text();
    // Only the card reader reads a folder; a folder chosen there and left behind must not
    // become the device folder of a download from a device.
    if (c.Device == TImportDevice::CardReader) {
        const QString text = m_deviceFolderBox->currentText().trimmed();
        // A relative entry is taken under the card folder, for example "DEV1" with card folder
        // "/media/x" gives "/media/x/DEV1"; an absolute one is only cleaned.
        c.DeviceFolder = QDir::isAbsolutePath(text) ? QDir::cleanPath(text) : QDir(m_cardFolder).filePath(text);
    }
    return c;
}

void TQorSBSelectSourceForm::ApplyLeaveRules(int page, TEnabled &enabled) const
{
    switch (page) {
    case pgDeviceType:
        // Leaving the device page first turns back on every page an earlier device choice may have
        // turned off; the dates page is left to the range rule.
        for (int p : {pgDataType, pgCardFolder, pgUniqueNo, pgRange, pgNumbers})
            enabled[p] = true;
        // The port page is turned off for every device choice.
        enabled[pgPort] = false;
        switch (device()) {
        case TImportDevice::Printer:
        case TImportDevice::CashRegister:
            enabled[pgCardFolder] = false;
            break;
        case TImportDevice::Taximeter:
            // Taximeter example: pages 2 to 5 are off, so Next goes from the device page straight
            // to the range page.
            enabled[pgDataType] = enabled[pgCardFolder] = enabled[pgUniqueNo] = false;
            break;
        case TImportDevice::CardReader:
            enabled[pgDataType] = enabled[pgUniqueNo] = false;
            break;
        }
        break;
    case pgDataType:
        // Cache skips the unique number and all range pages; with the card folder also off it
        // leads straight to the run page.
        if (data() == TImportData::Cache)
            for (int p : {pgUniqueNo, pgRange, pgDates, pgNumbers})
                enabled[p] = false;
        break;
    case pgRange:
        // At most one of the two range pages is on; "Nowe dane" and "Wszystko" turn both off and
        // lead to the run page.
        enabled[pgDates] = range() == irByDates;
        enabled[pgNumbers] = range() == irByNumbers;
        break;
    default:
        break;
    }
}

int TQorSBSelectSourceForm::nextId() const
{
    const int current = currentId();
    // The run page is last and has no next; -1 ends the forward path in QWizard.
    if (current < pgDeviceType || current >= pgRun)
        return -1;
    // Works on a copy so this const query can look ahead with the current page's choices without
    // changing m_enabled; the rules are committed in validateCurrentPage.
    TEnabled enabled = m_enabled;
    ApplyLeaveRules(current, enabled);
    for (int p = current + 1; p <= pgRun; ++p)
        if (enabled[p])
            return p;
    return -1;
}

bool TQorSBSelectSourceForm::validateCurrentPage()
{
    // Commits the leave rules of the page being left so later nextId calls from the following
    // pages see them.
    ApplyLeaveRules(currentId(), m_enabled);
    return QWizard::validateCurrentPage();
}

void TQorSBSelectSourceForm::ApplyRangeRules()
{
    const TImportDevice dev = device();
    const TImportData dat = data();
    for (QAbstractButton *button : m_rangeGroup->buttons())
        button->setEnabled(RangeChoiceAllowed(dev, dat, TImportRange(m_rangeGroup->id(button))));
    if (!RangeChoiceAllowed(dev, dat, range()))
        m_rangeGroup->button(irAll)->setChecked(true);
    // Re-applied at once because the range can change here without leaving the page.
    ApplyLeaveRules(pgRange, m_enabled);
    updateButtons();
}

void TQorSBSelectSourceForm::updateButtons()
{
    // Called after choices that can move the run page to be next, so the label tracks nextId.
    setButtonText(QWizard::NextButton, nextId() == pgRun ? QStringLiteral("&Wykonaj") : QStringLiteral("&Dalej >"));
}

void TQorSBSelectSourceForm::initializePage(int id)
{
    // Qt's default initialization runs first; the run is started only after the page is set up.
    QWizard::initializePage(id);
    switch (id) {
    case pgCardFolder:
        // Searched each time the page is entered, so a volume mounted since the wizard opened is
        // found.
        selectCardDrive();
        break;
    case pgRange:
        // Device and data may have changed since the last visit, so the allowed range options are
        // recomputed on every entry.
        ApplyRangeRules();
        break;
    case pgRun:
        // Entering the run page starts the download; Execute ignores later entries.
        Execute();
        break;
    default:
        break;
    }
}

void TQorSBSelectSourceForm::selectCardDrive()
{
    for (int i = 0; i < m_driveBox->count(); ++i) {
        // Picks the first volume whose caption contains this marker; setCurrentIndex then reaches
        // SetCardFolder through the drive box's index signal.
        if (m_driveBox->itemText(i).contains(QLatin1String("TALECOPY"))) {
            m_driveBox->setCurrentIndex(i);
            return;
        }
    }
    // Without a marked volume the current drive is used, but only when no card folder was set yet,
    // so an earlier choice survives a return to the page.
    if (m_cardFolder.isEmpty() && m_driveBox->count() > 0)
        SetCardFolder(m_driveBox->currentData().toString());
}

void TQorSBSelectSourceForm::SetCardFolder(const QString &folder)
{
    m_cardFolder = folder;
    const QStringList found = FindCardDeviceFolders(folder);
    // The old entries are cleared first, so the list never mixes folders from two searches.
    m_deviceFolderBox->clear();
    if (found.isEmpty()) {
        m_deviceFolderBox->addItem(QString::fromLatin1(kNotFound));
    } else {
        m_deviceFolderBox->addItems(found);
        m_deviceFolderBox->setCurrentIndex(0);
    }
    // The rule of the card folder page reads the box, so it is re-asked after every refill.
    static_cast<TRulePage *>(page(pgCardFolder))->refresh();
}

// ---- start-up and closing ----

void TQorSBSelectSourceForm::showEvent(QShowEvent *event)
{
    QWizard::showEvent(event);
    // The start-up step is delayed so the wizard is on screen before it runs; both checks keep a
    // second show from running it twice.
    if (!m_startedUp)
        QTimer::singleShot(10, this, [this]() {
            if (!m_startedUp)
                StartUp();
        });
}

void TQorSBSelectSourceForm::StartUp()
{
    m_startedUp = true;
    // Ignored by the combo box when the stored name is not an item, then the editable text shows
    // it.
    m_portBox->setCurrentText(m_services.config.PortName);
    // The driver gets the port name PortNameOf derives from the box text, not the raw text.
    m_services.connection.printer().SetPortName(PortNameOf(m_portBox->currentText()).toLatin1());
    const int stored = m_services.config.ImportRangeType;
    // A stored value that is no button id leaves "Wszystko" checked.
    if (QAbstractButton *button = m_rangeGroup->button(stored))
        button->setChecked(true);
}

void TQorSBSelectSourceForm::done(int result)
{
    // Saved whether the wizard ends by finish, cancel or close, so the next import starts with the
    // same range.
    m_services.config.ImportRangeType = range();
    QWizard::done(result);
}

void TQorSBSelectSourceForm::reject()
{
    if (Running()) {
        requestCancel(); // Esc and "Anuluj" stop the download, not the wizard
        return;
    }
    QWizard::reject();
}

void TQorSBSelectSourceForm::closeEvent(QCloseEvent *event)
{
    if (Running()) {
        // The operator must see how the device was left: stop, then close at the end.
        requestCancel();
        m_closeWhenDone = true;
        event->ignore();
        return;
    }
    QWizard::closeEvent(event);
}

// ---- the run ----

bool TQorSBSelectSourceForm::Running() const
{
    // A QPointer, so a deleted job reads as not running.
    return m_job && m_job->Running();
}

IImportTarget *TQorSBSelectSourceForm::Target() const
{
    // The interface pointer is returned only while the window behind it still exists, as
    // m_targetWidget clears itself when that widget is destroyed.
    return m_targetWidget ? FQorSBPrinoutsForm : nullptr;
}

QString TQorSBSelectSourceForm::StatusText(const QString &text, int retryCount)
{
    // Example: "Odczyt" with 2 retries gives "Odczyt Ilość retransmisji: 2"; with 0 the text is
    // unchanged.
    return retryCount > 0 ? text + QStringLiteral(" Ilość retransmisji: ") + QString::number(retryCount) : text;
}

void TQorSBSelectSourceForm::Execute()
{
    // The run page may be initialized more than once; only the first entry starts a run.
    if (FExecuting)
        return;
    FExecuting = true;
    // Only Cancel is left during the run; RunEnded swaps in the finish button.
    setButtonLayout({QWizard::Stretch, QWizard::CancelButton});
    if (m_services.link && !m_services.link->TryTake()) {
        // m_notStarted is the message RunEnded shows when no job exists; it starts as "Brak okna
        // dokumentu".
        m_notStarted = TDeviceLinkLock::BusyMessage();
        RunEnded();
        return;
    }
    FQorSBPrinoutsForm = m_services.makeTarget ? m_services.makeTarget() : nullptr;
    if (!FQorSBPrinoutsForm) {
        // The lock taken above is given back when no document window could be created.
        if (m_services.link)
            m_services.link->Release();
        RunEnded();
        return;
    }
    m_targetWidget = FQorSBPrinoutsForm->Widget();
    TPrintoutsData &data = FQorSBPrinoutsForm->Data();
    const TImportChoices choices = Choices();
    // The cash-register flag is passed with the registration so the flows know the device kind.
    m_services.flows.RegisterOn(data, choices.Device == TImportDevice::CashRegister);
    if (auto *gui = dynamic_cast<TGuiPrompt *>(m_services.prompt))
        gui->setParentWindow(this);

    TConnection &connection = m_services.connection;
    const QByteArray portName = connection.printer().PortName();
    // The data set belongs to the worker until the job has finished; the callbacks reach the
    // job only while it runs.
    m_job = TDeviceJob::Start([&data, &connection, choices, portName](TDeviceJob::TContext &context) {
        // Status and progress go through the job's context so they reach this wizard as the job's
        // signals.
        data.OnUpdateStatus = [&context](const QString &, const QString &text, int retryCount) {
            context.status(StatusText(text, retryCount));
        };
        data.OnProgress = [&context](qint64 position, qint64 maximum) { context.progress(position, maximum); };
        struct TDetach
        {
            TPrintoutsData &data;
            ~TDetach()
            {
                data.OnUpdateStatus = nullptr;
                data.OnProgress = nullptr;
            }
        } detach{data};
        // The taximeter talks over the printer's link, which a cash register's run closes.
        if (choices.Device == TImportDevice::Taximeter)
            connection.OpenPort(portName, true);
        // RunImport gets a callback to open the port itself, told whether the printer or the cash
        // register is meant.
        RunImport(choices, data, [&](bool forPrinter) { connection.OpenPort(portName, forPrinter); });
    });
    TDownloadFlows &flows = m_services.flows;
    // Cancelling the job cancels the flows' token, which the download is expected to check.
    m_job->SetCancelHandler([&flows]() { flows.cancelToken().cancel(); });
    if (TDeviceLinkLock *link = m_services.link)
        connect(m_job, &TDeviceJob::finished, link, [link] { link->Release(); });
    connect(m_job, &TDeviceJob::statusChanged, this, &TQorSBSelectSourceForm::UpdateStatus);
    connect(m_job, &TDeviceJob::progressChanged, this, &TQorSBSelectSourceForm::UpdateProgress);
    connect(m_job, &TDeviceJob::finished, this, &TQorSBSelectSourceForm::RunEnded);
    // The document window receives a cancel callback; the copied QPointer makes it do nothing once
    // the job is gone.
    FQorSBPrinoutsForm->DownloadStarted([job = m_job]() {
        if (job)
            job->Cancel();
    });
}

void TQorSBSelectSourceForm::UpdateStatus(const QString &text)
{
    m_status->setText(text);
}

void TQorSBSelectSourceForm::UpdateProgress(qint64 position, qint64 maximum)
{
    if (maximum <= 0) {
        m_progress->setRange(0, 0); // unknown length: a busy bar
        return;
    }
    // Scales so the maximum fits an int: with maximum 5,000,000,000 the scale is 3, the range 0 to
    // 1,666,666,666, and position 2,500,000,000 shows 833,333,333; up to INT_MAX the scale is 1.
    const qint64 scale = maximum / std::numeric_limits<int>::max() + 1;
    m_progress->setRange(0, int(maximum / scale));
    // Position is clamped to 0..maximum before scaling, so a position beyond the maximum shows a
    // full bar.
    m_progress->setValue(int(qBound<qint64>(0, position, maximum) / scale));
}

void TQorSBSelectSourceForm::requestCancel()
{
    if (m_job)
        m_job->Cancel();
}

void TQorSBSelectSourceForm::RunEnded()
{
    TDeviceJob::TResult result;
    if (m_job)
        result = m_job->Result();
    else
        result = {TDeviceJob::TOutcome::Failed, m_notStarted};
    // A job that ended Ok still counts as failed if the flows were cancelled.
    const bool success = result.Outcome == TDeviceJob::TOutcome::Ok && !m_services.flows.Cancelled();
    if (auto *gui = dynamic_cast<TGuiPrompt *>(m_services.prompt))
        gui->setParentWindow(parentWidget());
    if (IImportTarget *target = Target())
        target->DownloadFinished(success);

    page(pgRun)->setSubTitle(QStringLiteral("Koniec") + QLatin1Char('.'));
    setButtonText(QWizard::FinishButton, QStringLiteral("&") + QStringLiteral("Koniec"));
    setButtonLayout({QWizard::Stretch, QWizard::FinishButton});
    // FExecuting is set and the job has ended, so the run page's rule now enables "&Koniec".
    static_cast<TRulePage *>(page(pgRun))->refresh();
    raise();
    activateWindow();
    // Listeners hear of the end before any error box blocks.
    Q_EMIT runFinished(success);
    if (result.Outcome == TDeviceJob::TOutcome::Failed && m_services.prompt)
        ShowError(*m_services.prompt, result.Message);
    if (m_closeWhenDone)
        close();
}

} // namespace velmor::gui
