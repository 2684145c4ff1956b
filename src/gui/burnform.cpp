/*
 * The constructor builds the widgets first. It then fills the device list from the staging folder
 * and the drive list from the environment, and the drive list always ends with an image-file line.
 * Choosing a drive reads its media into the label. "Nagraj" turns the current choices into a burn
 * request, which runs as a device job on a worker thread; the job's status and progress signals
 * drive the label and the bar. While a job runs, Esc, "Anuluj" and closing the window cancel the
 * job instead of closing the dialog. A close asked for during a burn is carried out in burnEnded.
 */
#include "burnform.h"

#include "devicejob.h"
#include "mainform.h"

#include "burn/burnerrors.h"
#include "burn/discmaster.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace velmor::gui {

namespace {

// Shown as the edit text when the staging folder holds no device folder.
const char *const kNotFound = "(nie znaleziono)";

} // namespace

QString TQorSBBurnForm::ImageFileLineText()
{
    return QStringLiteral("Plik obrazu ISO…");
}

TQorSBBurnForm::TQorSBBurnForm(TBurnFormEnv env, QWidget *parent) : QDialog(parent), m_env(std::move(env))
{
    setObjectName(QStringLiteral("QorSBBurnForm"));
    setWindowTitle(QStringLiteral("Nagrywanie"));
    setProperty(kHelpKeywordProperty, QString::fromUtf8(kHelpKeyword));
    setWindowModality(Qt::ApplicationModal);
    buildWindow();
    // Runs after buildWindow, because both fill steps write into the widgets it creates.
    FormCreate();
}

TQorSBBurnForm::~TQorSBBurnForm() = default;

void TQorSBBurnForm::buildWindow()
{
    IDNoComboBox = new QComboBox(this);
    IDNoComboBox->setObjectName(QStringLiteral("IDNoComboBox"));
    DriveComboBox = new QComboBox(this);
    DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    MediaLabel = new QLabel(this);
    MediaLabel->setObjectName(QStringLiteral("MediaLabel"));
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    EjectCheckBox = new QCheckBox(QStringLiteral("Otwórz napęd po zakończeniu nagrywania"), this);
    EjectCheckBox->setObjectName(QStringLiteral("EjectCheckBox"));
    EjectCheckBox->setChecked(true);
    BurnBT = new QPushButton(QStringLiteral("Nagraj"), this);
    BurnBT->setObjectName(QStringLiteral("BurnBT"));
    CancelBT = new QPushButton(QStringLiteral("Anuluj"), this);
    CancelBT->setObjectName(QStringLiteral("CancelBT"));
    HelpBT = new QPushButton(QStringLiteral("Pomoc"), this);
    HelpBT->setObjectName(QStringLiteral("HelpBT"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Urządzenie fiskalne:"), IDNoComboBox);
    form->addRow(QStringLiteral("Napęd:"), DriveComboBox);
    form->addRow(QString(), MediaLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BurnBT);
    buttons->addWidget(CancelBT);
    buttons->addWidget(HelpBT);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(EjectCheckBox);
    layout->addWidget(StatusLabel);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(BurnBT, &QPushButton::clicked, this, &TQorSBBurnForm::BurnBTClick);
    connect(CancelBT, &QPushButton::clicked, this, &TQorSBBurnForm::reject);
    const auto help = [this] {
        if (m_env.ShowHelp)
            m_env.ShowHelp(QString::fromUtf8(kHelpKeyword));
    };
    connect(HelpBT, &QPushButton::clicked, this, help);
    // A modal dialog shadows the main window's F1.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, help);
    connect(DriveComboBox, &QComboBox::currentIndexChanged, this, &TQorSBBurnForm::DriveComboBoxChange);
}

void TQorSBBurnForm::FormCreate()
{
    fillDevices();
    fillDrives();
}

void TQorSBBurnForm::fillDevices()
{
    const QStringList devices = burn::ListStagingDevices(m_env.StagingFolder);
    // With no device folders the box gets no items, so its count stays 0. StartBurn then refuses
    // to start, and burnEnded keeps "Nagraj" disabled.
    if (devices.isEmpty()) {
        IDNoComboBox->setEditable(true);
        IDNoComboBox->setCurrentIndex(-1);
        IDNoComboBox->setEditText(QString::fromUtf8(kNotFound));
        IDNoComboBox->setEnabled(false);
        BurnBT->setEnabled(false);
        return;
    }
    IDNoComboBox->addItems(devices);
    // The all-devices entry is always the last item, and StartBurn tells it apart by its index,
    // not its text.
    IDNoComboBox->addItem(QString::fromLatin1(burn::kAllDevices));
    IDNoComboBox->setCurrentIndex(0);
}

void TQorSBBurnForm::fillDrives()
{
    // Without the blocker, the first addItem would make index 0 current and read a recorder before
    // the list is complete. The single DriveComboBoxChange call after unblock does that read once.
    QSignalBlocker block(DriveComboBox);
    try {
        for (const burn::TDriveLine &line : m_env.ListDrives())
            DriveComboBox->addItem(line.Text, line.UniqueId);
    } catch (const burn::ENoSupportedEnvironment &e) {
        // The image file is still there to write to: no box for a machine without recorders.
        MediaLabel->setText(e.message());
    } catch (const Exception &e) {
        // Any other listing error is shown, and the list still gets its image-file line below.
        showError(e.message());
    }
    // Its item data is an empty string. DriveComboBoxChange, BurnBTClick and StartBurn use that to
    // tell the file line from a recorder.
    DriveComboBox->addItem(ImageFileLineText(), QString());
    DriveComboBox->setCurrentIndex(0);
    block.unblock();
    DriveComboBoxChange();
}

void TQorSBBurnForm::DriveComboBoxChange()
{
    const QString address = DriveComboBox->currentData().toString();
    // Cleared first, so a failed read leaves behind no format data from the previously chosen
    // drive.
    m_format = burn::TDiscFormatData();
    if (address.isEmpty()) {
        // When the file line is the only entry, this keeps the ENoSupportedEnvironment text left
        // by fillDrives. Otherwise the label names the image file, e.g. with two recorders plus
        // the file line (count 3).
        if (DriveComboBox->count() > 1 || MediaLabel->text().isEmpty())
            MediaLabel->setText(QStringLiteral("Plik obrazu ISO"));
        return;
    }
    try {
        // The recorder is opened at the drive's unique id. A failure while opening it or reading
        // its media empties the label and shows the error.
        burn::TDiscRecorder recorder;
        recorder.Initialize(address);
        m_format.Initialize(recorder);
        QStringList media;
        m_format.GetMediaStrings(media);
        MediaLabel->setText(media.join(QStringLiteral(", ")));
    } catch (const Exception &e) {
        MediaLabel->clear();
        showError(e.message());
    }
}

void TQorSBBurnForm::BurnBTClick()
{
    QString imageFile;
    // Empty data means the image-file line, so the file is asked for first. An empty answer, or no
    // AskImageFile at all, starts nothing.
    if (DriveComboBox->currentData().toString().isEmpty()) {
        imageFile = m_env.AskImageFile ? m_env.AskImageFile(this) : QString();
        if (imageFile.isEmpty())
            return;
    }
    StartBurn(imageFile);
}

void TQorSBBurnForm::StartBurn(const QString &imageFile)
{
    // Stops a second start while a job runs, and stops a start when the device box has no entries.
    if (burning() || IDNoComboBox->count() == 0)
        return;
    // Both buttons stay off while the job runs. Esc still reaches reject, which cancels the job.
    BurnBT->setEnabled(false);
    CancelBT->setEnabled(false);
    ProgressBar->setValue(ProgressBar->minimum());
    StatusLabel->setText(QStringLiteral("Weryfikacja danych..."));
    // With the range 0..100 set in buildWindow this shows 50 until the worker's first progress
    // report.
    ProgressBar->setValue((ProgressBar->maximum() - ProgressBar->minimum()) / 2);

    burn::TBurnRequest request;
    request.StagingFolder = m_env.StagingFolder;
    // "Wszystkie" is the last entry; a device folder whose name merely contains the word
    // is burnt on its own.
    if (IDNoComboBox->currentIndex() != IDNoComboBox->count() - 1)
        request.Device = IDNoComboBox->currentText();
    request.DriveAddress = DriveComboBox->currentData().toString();
    request.ImageFile = imageFile;
    request.Eject = EjectCheckBox->isChecked();

    // The request is captured by value, so the worker never reads a widget.
    m_job = TDeviceJob::Start([request](TDeviceJob::TContext &context) {
        burn::TBurnCallbacks callbacks;
        callbacks.OnStatus = [&context](const QString &text) { context.status(text); };
        callbacks.OnProgress = [&context](qint64 position, qint64 maximum) { context.progress(position, maximum); };
        // Points at the token inside the job's context, which lives as long as the worker thread.
        // reject and closeEvent set it through m_job->Cancel().
        callbacks.Cancel = &context.cancel();
        try {
            burn::RunDiscBurn(request, callbacks);
        } catch (const EAbort &) {
            context.setCancelled();
        }
    });
    connect(m_job, &TDeviceJob::statusChanged, StatusLabel, &QLabel::setText);
    connect(m_job, &TDeviceJob::progressChanged, ProgressBar, [this](qint64 position, qint64 maximum) {
        // Guards against division by zero. E.g. position 300 of 1200 gives 0 + 100 * 300 / 1200 =
        // 25.
        if (maximum > 0)
            ProgressBar->setValue(int(ProgressBar->minimum() +
                                      (ProgressBar->maximum() - ProgressBar->minimum()) * position / maximum));
    });
    connect(m_job, &TDeviceJob::finished, this, &TQorSBBurnForm::burnEnded);
}

void TQorSBBurnForm::burnEnded()
{
    const TDeviceJob::TResult result = m_job->Result();
    // Cleared before close() below, so burning() is false and closeEvent lets the window close
    // instead of ignoring the request again.
    m_job.clear();
    // The last step runs however the burn ended.
    BurnBT->setEnabled(IDNoComboBox->count() > 0);
    CancelBT->setEnabled(true);
    StatusLabel->setText(QStringLiteral("Koniec"));
    ProgressBar->setValue(ProgressBar->maximum());
    CancelBT->setText(QStringLiteral("Koniec"));
    Q_EMIT burnFinished();
    // A close asked for during the burn happens now, and a failure message is then not shown.
    if (m_closeWhenDone) {
        close();
        return;
    }
    if (result.Outcome == TDeviceJob::TOutcome::Failed)
        showError(result.Message);
}

void TQorSBBurnForm::reject()
{
    // Esc while burning stops the burn, not the dialog.
    if (burning()) {
        // The dialog stays open, and burnEnded runs once the worker stops.
        m_job->Cancel();
        return;
    }
    QDialog::reject();
}

void TQorSBBurnForm::closeEvent(QCloseEvent *event)
{
    if (burning()) {
        // Remembered so that burnEnded closes the window once the cancelled job has finished.
        m_closeWhenDone = true;
        m_job->Cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TQorSBBurnForm::showError(const QString &text)
{
    // Without an injected handler, a plain warning box is used.
    if (m_env.ShowError)
        m_env.ShowError(this, text);
    else
        QMessageBox::warning(this, QStringLiteral("Błąd"), text);
}

} // namespace velmor::gui
